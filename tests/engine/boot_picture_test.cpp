/*
 * Tests the boot picture encoder: RGB565 pixel words, the run coding of pixels after a twelve-byte
 * head (width, height, a zero word), the split of the encoded bytes into block packets, the text
 * dump, and the checks made on a BMP file's head and pixel data. Words and Decode read the runs
 * back so each expectation can be written as plain words or pixels. BmpHead and BmpFile build
 * minimal BMP bytes field by field for the size and completeness checks.
 */
#include <gtest/gtest.h>

#include <vector>

#include "link/report_framing.h"
#include "maintenance/boot_picture.h"

namespace tq {
namespace {

// The runs after the head as (header word, pixel words) for reading the expectations plainly.
std::vector<uint16_t> Words(const EncodedBootPicture& p) {
    std::vector<uint16_t> words;
    // Starts at word 6 to skip the head's width, height and zero word (12 bytes); word i lies at
    // byte 2 * i.
    for (size_t i = 6; i < p.Words(); ++i) words.push_back(LoadU16(p.Bytes, 2 * i));
    return words;
}

// Expands the runs back into pixels (the instrument's reading).
std::vector<uint16_t> Decode(const EncodedBootPicture& p) {
    std::vector<uint16_t> pixels;
    const std::vector<uint16_t> w = Words(p);
    for (size_t i = 0; i < w.size();) {
        const uint16_t head = w[i++];
        // A set high bit marks a repeat run whose low 15 bits are the count and whose next word is
        // the pixel: 0x8003, A gives A A A. Otherwise the head word is the number of literal
        // pixels that follow.
        if (head & 0x8000) {
            pixels.insert(pixels.end(), head & 0x7FFF, w[i++]);
        } else {
            for (int k = 0; k < head; ++k) pixels.push_back(w[i++]);
        }
    }
    return pixels;
}

TEST(BootPicture, PixelWordIsRgb565) {
    EXPECT_EQ(PixelWord(0xFF, 0xFF, 0xFF), 0xFFFF);
    EXPECT_EQ(PixelWord(0xF8, 0, 0), 0xF800);
    EXPECT_EQ(PixelWord(0, 0xFC, 0), 0x07E0);
    // Only the top 5 bits of red and blue and the top 6 of green are kept, so 0x07 red and 0x03
    // green drop to zero while blue 0xFF gives 0x001F.
    EXPECT_EQ(PixelWord(0x07, 0x03, 0xFF), 0x001F);
}

struct RunCase {
    const char* Name;
    uint32_t Width, Height;
    std::vector<uint16_t> Pixels;
    std::vector<uint16_t> Runs;
};

TEST(BootPicture, RunsAsEncoded) {
    const uint16_t A = 0x1111, B = 0x2222, C = 0x3333;
    // Two equal pixels stay inside a literal run; three or more become a repeat run, and a literal
    // run starts again at the next different pixel.
    const RunCase cases[] = {
        {"one pixel", 1, 1, {A}, {1, A}},
        {"two equal then another stay literal", 3, 1, {A, A, B}, {3, A, A, B}},
        {"three equal repeat", 3, 1, {A, A, A}, {0x8003, A}},
        {"repeat then a different last pixel", 4, 1, {A, A, A, B}, {0x8003, A, 1, B}},
        {"literal then repeat then literal", 7, 1, {B, A, A, A, C, B, C}, {1, B, 0x8003, A, 3, C, B, C}},
        {"repeat into repeat", 6, 1, {A, A, A, B, B, B}, {0x8003, A, 0x8003, B}},
    };
    for (const RunCase& c : cases) {
        EncodedBootPicture p = EncodeBootPicture(c.Width, c.Height, c.Pixels);
        EXPECT_EQ(LoadU32(p.Bytes, 0), c.Width) << c.Name;
        EXPECT_EQ(LoadU32(p.Bytes, 4), c.Height) << c.Name;
        EXPECT_EQ(LoadU32(p.Bytes, 8), 0u) << c.Name;
        EXPECT_EQ(Words(p), c.Runs) << c.Name;
        EXPECT_EQ(Decode(p), c.Pixels) << c.Name;
    }
}

TEST(BootPicture, SingleColourFullScreenIsThreeRepeatRunsInOneBlock) {
    std::vector<uint16_t> pixels(240 * 400, 0xABCD);
    EncodedBootPicture p = EncodeBootPicture(240, 400, pixels);
    // 240 x 400 = 96000 pixels split as 32766 + 32766 + 30468, so a run holds at most 32766
    // pixels; the six run words plus the six head words give 12.
    EXPECT_EQ(Words(p), (std::vector<uint16_t>{0x8000 | 32766, 0xABCD, 0x8000 | 32766, 0xABCD, 0x8000 | 30468,
                                               0xABCD}));
    EXPECT_EQ(p.Words(), 12u);
    EXPECT_EQ(BootPictureBlockCount(p), 1u);
}

TEST(BootPicture, NoisyPicturesSplitLiteralRunsAndDecodeBack) {
    std::vector<uint16_t> pixels(240 * 400);
    // Neighbouring pixels differ by 7919 modulo 65521, never zero, so no repeat run can form and
    // every run is literal.
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint16_t>(i * 7919 % 65521);
    EncodedBootPicture p = EncodeBootPicture(240, 400, pixels);
    EXPECT_EQ(Decode(p), pixels);
    // Byte 12 is the first run's head word.
    EXPECT_EQ(LoadU16(p.Bytes, 12), 32766);  // the first literal run is as long as runs go
    EXPECT_GT(p.Bytes.size(), kBootPictureMaxBytes);
}

TEST(BootPicture, BlocksAndEndPacket) {
    // 65536 words: exactly 131072 bytes, 64 blocks; the last block is full.
    EncodedBootPicture p;
    p.Bytes.resize(kBootPictureMaxBytes);
    // Each 2048-byte block is filled with its own index, so any byte of block n reads n.
    for (size_t i = 0; i < p.Bytes.size(); ++i) p.Bytes[i] = static_cast<uint8_t>(i / 2048);
    ASSERT_EQ(BootPictureBlockCount(p), 64u);
    std::vector<uint8_t> last = BootPictureBlockPacket(p, 63);
    // A block packet is the block index as four bytes followed by its 2048 data bytes.
    ASSERT_EQ(last.size(), 2052u);
    EXPECT_EQ(LoadU32(last, 0), 63u);
    EXPECT_EQ(last[4], 63);
    EXPECT_EQ(last[2051], 63);
    EXPECT_EQ(BootPictureEndPacket(63), (std::vector<uint8_t>{63, 0}));
    // One word more needs a 65th block (and is too large to send).
    p.Bytes.resize(kBootPictureMaxBytes + 2);
    EXPECT_EQ(BootPictureBlockCount(p), 65u);
    // The refusal text carries the encoded size in bytes.
    EXPECT_EQ(BootPictureTooLargeText(p.Bytes.size(), 0), "文件压缩后太大:131074");
}

TEST(BootPicture, DumpHasOneLinePerWordHeadIncluded) {
    EncodedBootPicture p = EncodeBootPicture(1, 1, std::vector<uint16_t>{0xBEEF});
    EXPECT_EQ(BootPictureDump(p), "0x0001,\n0x0000,\n0x0001,\n0x0000,\n0x0000,\n0x0000,\n0x0001,\n0xBEEF,\n");
}

std::vector<uint8_t> BmpHead(int32_t width, int32_t height, uint32_t infoSize = 40) {
    // 54 zero bytes with the "BM" mark and little-endian info-head size, width and height at 14,
    // 18 and 22; depth and the other fields stay zero.
    std::vector<uint8_t> head(54, 0);
    head[0] = 'B';
    head[1] = 'M';
    auto put = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) head[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    put(14, infoSize);
    put(18, static_cast<uint32_t>(width));
    put(22, static_cast<uint32_t>(height));
    return head;
}

TEST(BootPicture, BmpSizeIsCheckedFromTheHead) {
    struct Case {
        std::vector<uint8_t> Head;
        bool Readable;
        bool Fits;
    };
    // A negative height still reads and fits; a zero or negative width, a zero height, a 20-byte
    // info head or a non-BMP mark does not read; 241 wide or 401 high reads but does not fit.
    const Case cases[] = {
        {BmpHead(240, 400), true, true},     {BmpHead(241, 400), true, false},
        {BmpHead(240, 401), true, false},    {BmpHead(240, -400), true, true},
        {BmpHead(1, 1), true, true},         {BmpHead(0, 10), false, false},
        {BmpHead(10, 0), false, false},      {BmpHead(-5, 10), false, false},
        {BmpHead(10, 10, 20), false, false}, {{'P', 'N', 'G', 0}, false, false},
    };
    for (const Case& c : cases) {
        std::optional<BmpSize> size = ReadBmpSize(c.Head);
        EXPECT_EQ(size.has_value(), c.Readable);
        if (size) {
            EXPECT_EQ(FitsBootScreen(*size), c.Fits) << size->Width << "x" << size->Height;
        }
    }
}

// A BMP file with a 40-byte information head, the pixel data right after it (or after a palette
// of 2^bits entries up to 8 bits), and `pixelBytes` bytes of pixel data.
std::vector<uint8_t> BmpFile(int32_t width, int32_t height, uint16_t bits, size_t pixelBytes,
                             uint32_t compression = 0, uint32_t imageSize = 0) {
    std::vector<uint8_t> file = BmpHead(width, height);
    auto put = [&](size_t at, uint32_t v, int n) {
        for (int i = 0; i < n; ++i) file[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    // Bit depths up to 8 carry 2^bits palette entries of four bytes, which moves the pixel data
    // offset stored at byte 10.
    const size_t palette = bits <= 8 ? (size_t{1} << bits) * 4 : 0;
    put(10, static_cast<uint32_t>(54 + palette), 4);
    put(26, 1, 2);
    put(28, bits, 2);
    put(30, compression, 4);
    put(34, imageSize, 4);
    file.resize(54 + palette + pixelBytes, 0x5A);
    return file;
}

TEST(BootPicture, PictureWhosePixelDataIsShorterThanItsHeadSaysIsRefused) {
    struct Case {
        std::vector<uint8_t> File;
        bool Complete;
    };
    const size_t full = 240 * 3 * 400;  // rows of 720 bytes need no padding
    std::vector<uint8_t> cut = BmpFile(240, 400, 24, full);
    // The head still promises 240 * 3 * 400 = 288000 bytes of pixels, but only 5000 bytes of file
    // are left.
    cut.resize(5000);
    const Case cases[] = {
        {BmpFile(240, 400, 24, full), true},
        {cut, false},
        {BmpFile(240, 400, 24, full - 1), false},
        {BmpFile(240, -400, 24, full), true},
        {BmpFile(1, 1, 24, 4), true},  // one pixel padded to four bytes
        {BmpFile(1, 1, 24, 3), false},
        {BmpFile(5, 2, 1, 8), true},  // 5 bits per row padded to 4 bytes, with a palette
        {BmpFile(5, 2, 1, 7), false},
        {BmpFile(10, 10, 16, 200, 3), true},
        {BmpFile(10, 10, 8, 40, 1, 40), true},  // run-length coded: the size its head states
        {BmpFile(10, 10, 8, 39, 1, 40), false},
        {BmpFile(10, 10, 8, 40, 1, 0), false},
        {BmpHead(10, 10), false},  // no depth, no pixel data
    };
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(BmpPixelDataComplete(cases[i].File), cases[i].Complete) << "case " << i;
}

}  // namespace
}  // namespace tq
