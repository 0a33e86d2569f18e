#pragma once
// The instrument's boot-screen picture: a BMP of at most 240 x 400 pixels made into RGB565 pixel
// words, run-length encoded behind a 12-byte head, and sent in 2048-byte blocks.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "misc/text.h"

namespace tq {

inline constexpr uint32_t kBootPictureMaxWidth = 240;
inline constexpr uint32_t kBootPictureMaxHeight = 400;
inline constexpr size_t kBootPictureMaxBytes = 131072;
inline constexpr size_t kBootPictureBlockBytes = 2048;
inline constexpr uint16_t kLongestRun = 32766;

// RGB565 with red in the top five bits.
inline uint16_t PixelWord(uint8_t r, uint8_t g, uint8_t b) {
    return static_cast<uint16_t>((r & 0xF8) << 8 | (g & 0xFC) << 3 | b >> 3);
}

// The encoded picture: width, height, a zero word, then literal runs (L, L pixels) and repeat runs
// (0x8000 | R, one pixel) covering the pixels row by row from the top.
struct EncodedBootPicture {
    std::vector<uint8_t> Bytes;
    size_t Words() const { return Bytes.size() / 2; }
};

// Encodes width x height pixel words (row order, top row first).
EncodedBootPicture EncodeBootPicture(uint32_t width, uint32_t height, std::span<const uint16_t> pixels);

// The picture's size as a BMP file's head states it (before any pixel is read); nothing when the
// bytes do not start with a BMP head the program knows (file head "BM" and an information head of
// at least 12 bytes with a non-zero size).
struct BmpSize {
    uint32_t Width = 0;
    uint32_t Height = 0;
};
std::optional<BmpSize> ReadBmpSize(std::span<const uint8_t> file);
bool FitsBootScreen(const BmpSize& size);
// Whether the file holds all the pixel data its head promises: from the pixel data offset, the
// rows of the stated width and depth, each padded to four bytes, times the height; for a
// compressed picture the image size its head states. A picture cut short would otherwise be read
// with made-up pixels and sent to the instrument as if whole.
bool BmpPixelDataComplete(std::span<const uint8_t> file);

// The number of blocks: (words + 1023) / 1024.
size_t BootPictureBlockCount(const EncodedBootPicture& picture);
// cmdBootPictureBlock: the block index, then the 2048 bytes from index x 2048 (zero past the end).
std::vector<uint8_t> BootPictureBlockPacket(const EncodedBootPicture& picture, uint32_t index);
// cmdBootPictureEnd: the low 16 bits of the last block index sent.
std::vector<uint8_t> BootPictureEndPacket(uint32_t lastIndex);
// The diagnostic dump: one line per word, "0x" and four upper-case hex digits and ",".
std::string BootPictureDump(const EncodedBootPicture& picture);

std::string BootPictureQuestionText(int language = CurrentLanguage);
std::string BootPictureNotConnectedText(int language = CurrentLanguage);
std::string BootPictureWrongSizeText(int language = CurrentLanguage);
// "文件压缩后太大:" followed by the size in bytes.
std::string BootPictureTooLargeText(size_t bytes, int language = CurrentLanguage);

}  // namespace tq
