/*
 * Turns pixel words into the instrument's run-length encoded boot picture and checks a BMP file's
 * head and pixel data before decoding. It also cuts the encoded bytes into the fixed-size packets
 * of the block and end commands. EncodeBootPicture writes the 12-byte head, then alternates
 * between literal and repeat runs through RunWriter, which stores every word little-endian.
 * BootPictureBlockCount and BootPictureBlockPacket both split at 2048 bytes (1024 words), so a
 * sender sends indexes 0 to count-1 and then the end packet with the last index. The remaining
 * functions return user-facing texts in the chosen language.
 */
#include "maintenance/boot_picture.h"

#include <algorithm>
#include <cstdio>

#include "link/report_framing.h"

namespace tq {
namespace {

// Appends 16-bit words, low byte first, to a byte vector it does not own; the vector must outlive
// the writer.
class RunWriter {
public:
    explicit RunWriter(std::vector<uint8_t>& bytes) : bytes_(bytes) {}
    void Word(uint16_t word) {
        bytes_.push_back(static_cast<uint8_t>(word));
        bytes_.push_back(static_cast<uint8_t>(word >> 8));
    }
    // A literal run is its length word, top bit clear because runs stay within kLongestRun,
    // followed by each pixel.
    void Literal(std::span<const uint16_t> run) {
        Word(static_cast<uint16_t>(run.size()));
        for (uint16_t pixel : run) Word(pixel);
    }
    // A repeat run is the count with the top bit set as a flag, then the single pixel value; 5
    // pixels of 0xFFFF become 0x8005, 0xFFFF.
    void Repeat(uint16_t value, uint32_t count) {
        Word(static_cast<uint16_t>(0x8000 | count));
        Word(value);
    }

private:
    std::vector<uint8_t>& bytes_;
};

void AddU32(std::vector<uint8_t>& bytes, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

}  // namespace

EncodedBootPicture EncodeBootPicture(uint32_t width, uint32_t height, std::span<const uint16_t> pixels) {
    EncodedBootPicture picture;
    std::vector<uint8_t>& out = picture.Bytes;
    AddU32(out, width);
    AddU32(out, height);
    AddU32(out, 0);
    // Only width x height pixels are encoded: a shorter span shortens the picture and extra pixels
    // are ignored. With no pixels, only the 12-byte head is returned.
    const size_t n = std::min<size_t>(size_t{width} * height, pixels.size());
    if (n == 0) return picture;
    RunWriter writer(out);
    const std::span<const uint16_t> p = pixels.first(n);

    // Scans once, in one of two modes. Take A B C C C D: at the first C the next three match, so
    // the literal A B is written (2, A, B). A repeat of C then grows to 3. The last pixel D
    // differs, giving 0x8003, C, then the literal 1, D.
    bool literal = true;
    size_t runStart = 0;  // literal mode: the run is p[runStart .. runStart + count)
    uint32_t count = 0;
    uint16_t value = 0;  // repeat mode: the run's value
    for (size_t k = 0; k < n; ++k) {
        const bool last = k == n - 1;
        if (literal) {
            // A repeat starts only where at least three equal pixels begin; shorter repetitions
            // stay inside the literal run.
            const bool threeEqual = k + 2 < n && p[k] == p[k + 1] && p[k] == p[k + 2];
            if (threeEqual || last || count == kLongestRun) {
                // The last pixel joins the pending literal before it is written.
                if (last) ++count;
                const bool full = count == kLongestRun;
                if (count > 0) writer.Literal(p.subspan(runStart, count));
                if (last) break;
                // When the literal ended only because it reached kLongestRun, a new literal starts
                // at k with p[k] already counted; otherwise a repeat of p[k] starts.
                if (!full) literal = false;
                runStart = k;
                value = p[k];
                count = 1;
            } else {
                ++count;
            }
        } else {
            // The repeat grows while pixels match and stops at kLongestRun, which keeps the count
            // below the 0x8000 flag.
            if (p[k] == value && !last && count != kLongestRun) {
                ++count;
            } else if (last) {
                if (p[k] == value) {
                    writer.Repeat(value, count + 1);
                } else {
                    writer.Repeat(value, count);
                    writer.Literal(p.subspan(k, 1));
                }
                break;
            } else {
                writer.Repeat(value, count);
                // k is not the last pixel here, so p[k + 1] exists. If it equals p[k], a new
                // repeat starts (even for just two pixels); otherwise a literal starts.
                literal = !(p[k] == p[k + 1]);
                runStart = k;
                value = p[k];
                count = 1;
            }
        }
    }
    return picture;
}

std::optional<BmpSize> ReadBmpSize(std::span<const uint8_t> file) {
    // 26 bytes cover the 14-byte file head and the width and height of either head kind.
    if (file.size() < 26 || file[0] != 'B' || file[1] != 'M') return std::nullopt;
    const uint32_t infoSize = LoadU32(file, 14);
    BmpSize size;
    if (infoSize == 12) {  // the old core head: 16-bit width and height
        size.Width = LoadU16(file, 18);
        size.Height = LoadU16(file, 20);
    } else if (infoSize >= 40) {
        const int32_t width = LoadI32(file, 18);
        const int32_t height = LoadI32(file, 22);  // negative: rows stored top-down
        // INT32_MIN is rejected because its negation does not fit an int32.
        if (width <= 0 || height == 0 || height == INT32_MIN) return std::nullopt;
        size.Width = static_cast<uint32_t>(width);
        size.Height = static_cast<uint32_t>(height < 0 ? -height : height);
    } else {
        return std::nullopt;
    }
    // Catches a zero width or height in the 12-byte head.
    if (size.Width == 0 || size.Height == 0) return std::nullopt;
    return size;
}

// Both limits are inclusive: 240 x 400 fits, 241 x 1 does not.
bool FitsBootScreen(const BmpSize& size) {
    return size.Width <= kBootPictureMaxWidth && size.Height <= kBootPictureMaxHeight;
}

bool BmpPixelDataComplete(std::span<const uint8_t> file) {
    std::optional<BmpSize> size = ReadBmpSize(file);
    if (!size) return false;
    const uint32_t infoSize = LoadU32(file, 14);
    const uint64_t pixelOffset = LoadU32(file, 10);
    uint32_t bitsPerPixel = 0;
    uint32_t compression = 0;  // 0: rows as they are; 3, 6: the same with colour masks
    uint32_t imageSize = 0;
    if (infoSize == 12) {
        bitsPerPixel = LoadU16(file, 24);
    } else {
        // The longer head's depth, compression and image size lie at offsets 28 to 37.
        if (file.size() < 38) return false;
        bitsPerPixel = LoadU16(file, 28);
        compression = LoadU32(file, 30);
        imageSize = LoadU32(file, 34);
    }
    uint64_t needed = 0;
    if (compression == 0 || compression == 3 || compression == 6) {
        if (bitsPerPixel == 0 || bitsPerPixel > 32) return false;
        // Each row is padded to a multiple of four bytes. Width 3 at 24 bits is 72 bits, so (72 +
        // 31) / 32 x 4 = 12 bytes. Width 240 at 16 bits is 480 bytes, times 400 rows = 192000.
        const uint64_t rowBytes = (uint64_t{size->Width} * bitsPerPixel + 31) / 32 * 4;
        needed = rowBytes * size->Height;
    } else {
        if (imageSize == 0) return false;  // a compressed picture must state how much it holds
        needed = imageSize;
    }
    // The pixel data must start after both heads and end inside the file; 64-bit sums keep a huge
    // offset from wrapping.
    return pixelOffset >= 14 + uint64_t{infoSize} && pixelOffset + needed <= file.size();
}

size_t BootPictureBlockCount(const EncodedBootPicture& picture) {
    // 1024 words make one 2048-byte block, so 3000 words give (3000 + 1023) / 1024 = 3 blocks.
    return (picture.Words() + 1023) / 1024;
}

std::vector<uint8_t> BootPictureBlockPacket(const EncodedBootPicture& picture, uint32_t index) {
    std::vector<uint8_t> packet;
    packet.reserve(4 + kBootPictureBlockBytes);
    AddU32(packet, index);
    // Both ends are clamped to the encoded size, so an index past the end gives a packet of zeros.
    const size_t begin = std::min(picture.Bytes.size(), size_t{index} * kBootPictureBlockBytes);
    const size_t end = std::min(picture.Bytes.size(), begin + kBootPictureBlockBytes);
    packet.insert(packet.end(), picture.Bytes.begin() + static_cast<std::ptrdiff_t>(begin),
                  picture.Bytes.begin() + static_cast<std::ptrdiff_t>(end));
    // Every packet is padded to 2052 bytes, the length cmdBootPictureBlock has in the command
    // table.
    packet.resize(4 + kBootPictureBlockBytes, 0);
    return packet;
}

std::vector<uint8_t> BootPictureEndPacket(uint32_t lastIndex) {
    // Low byte first; indexes above 65535 lose their upper bits.
    return {static_cast<uint8_t>(lastIndex), static_cast<uint8_t>(lastIndex >> 8)};
}

std::string BootPictureDump(const EncodedBootPicture& picture) {
    std::string text;
    // Each line "0xHHHH,\n" is exactly 8 characters.
    text.reserve(picture.Words() * 8);
    char line[16];
    for (size_t i = 0; i < picture.Words(); ++i) {
        std::snprintf(line, sizeof line, "0x%04X,\n", LoadU16(picture.Bytes, 2 * i));
        text += line;
    }
    return text;
}

std::string BootPictureQuestionText(int language) {
    return PickText(
        "开机画面制作方法:\n\n用画图软件制作一个BMP图片文件,分辨率不超过240(宽) X 400(高),"
        "如果图片内容太复杂,压缩后还是放不下,可以适当再减小图片尺寸. \n\n是否继续?",
        "開機畫面製作方法:\n\n用畫圖軟件製作一個BMP圖片文件,分辨率不超過240(寬) X 400(高),"
        "如果圖片內容太複雜,壓縮後還是放不下,可以適當再減小圖片尺寸. \n\n是否繼續?",
        "How to make a boot picture:\n\nMake a BMP picture file with a paint program, at most 240 (W) X 400 "
        "(H) "
        "pixels. If the picture is too complex to fit after compression, make it smaller.\n\nContinue?",
        language);
}

std::string BootPictureNotConnectedText(int language) {
    return PickText("仪器未连接!", "儀器未連", "Device disconnected", language);
}

std::string BootPictureWrongSizeText(int language) {
    return PickText("图片大小不对,分辨率不超过240(宽) X 400(高)", "圖片大小不對,分辨率不超過240 X 400",
                    "Size of picture is wrong,Resolution not exceeding 240(W) X 400(H)", language);
}

std::string BootPictureTooLargeText(size_t bytes, int language) {
    // The byte count is appended after the chosen text in every language.
    return PickText("文件压缩后太大:", "文件壓縮後太大:", "File is too large:", language) +
           std::to_string(bytes);
}

}  // namespace tq
