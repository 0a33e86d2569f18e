#pragma once
// A capture as stored and exchanged: a 312-byte header followed by RawLength bytes of coded
// transitions and VBUS samples. The same bytes go into history, favourites and .pdw files.
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace tq {

inline constexpr int kMaxRawLength = 400000;
inline constexpr int kHeaderSize = 312;
inline constexpr int kNameSize = 289;

#pragma pack(push, 1)
struct TStoredCaptureHeader {
    int32_t CcLine = 0;        // 0 = CC1, 1 = CC2
    uint8_t StartLevel = 0;    // level of the first interval, 0 or 1
    char Name[kNameSize] = {}; // NUL-terminated GBK text
    uint8_t FormatByte = 0;    // 10 on every received capture; never read
    int32_t Year = 0;
    uint8_t Day = 0;
    uint8_t Month = 0;
    uint8_t Minute = 0;
    uint8_t Hour = 0;
    uint8_t Hundredths = 0;
    uint8_t Second = 0;
    uint8_t Reserved[3] = {};
    int32_t RawLength = 0;     // 0..400,000
};
#pragma pack(pop)
static_assert(sizeof(TStoredCaptureHeader) == kHeaderSize);

// The layout above is little-endian on disk; the program runs on little-endian hosts only.
static_assert(std::endian::native == std::endian::little);

std::array<uint8_t, kHeaderSize> HeaderBytes(const TStoredCaptureHeader& header);
TStoredCaptureHeader HeaderFromBytes(std::span<const uint8_t> bytes);  // needs kHeaderSize bytes

// The Name field as GBK bytes up to its first NUL, and as UTF-8 for the screen.
std::string NameBytes(const TStoredCaptureHeader& header);
std::string NameUtf8(const TStoredCaptureHeader& header);
// Stores GBK bytes into Name: at most maxBytes of them, the rest of the field NUL.
void SetNameBytes(TStoredCaptureHeader& header, std::string_view gbk, size_t maxBytes = kNameSize - 1);

struct TStoredCapture {
    TStoredCaptureHeader Header;
    std::vector<uint8_t> RawData;  // exactly Header.RawLength bytes

    // Header followed by the raw bytes, as files keep them.
    std::vector<uint8_t> Bytes() const;
};

}  // namespace tq
