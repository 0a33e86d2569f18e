/*
 * Converts the packed capture header to and from raw bytes by plain memory copies, reads and
 * writes its fixed-size Name field, and joins the header and the raw data into one byte vector.
 */
#include "capture/stored_capture.h"

#include <algorithm>
#include <cstring>

#include "misc/text.h"

namespace tq {

std::array<uint8_t, kHeaderSize> HeaderBytes(const TStoredCaptureHeader& header) {
    std::array<uint8_t, kHeaderSize> bytes;
    std::memcpy(bytes.data(), &header, kHeaderSize);
    return bytes;
}

TStoredCaptureHeader HeaderFromBytes(std::span<const uint8_t> bytes) {
    TStoredCaptureHeader header;
    // A span shorter than kHeaderSize fills only the leading fields; the rest keep the header's
    // zero defaults.
    std::memcpy(&header, bytes.data(), std::min<size_t>(bytes.size(), kHeaderSize));
    return header;
}

std::string NameBytes(const TStoredCaptureHeader& header) {
    // strnlen stops at kNameSize, so a Name with no NUL yields all 289 bytes.
    return std::string(header.Name, strnlen(header.Name, kNameSize));
}

std::string NameUtf8(const TStoredCaptureHeader& header) { return GbkToUtf8(NameBytes(header)); }

void SetNameBytes(TStoredCaptureHeader& header, std::string_view gbk, size_t maxBytes) {
    std::memset(header.Name, 0, kNameSize);
    // Capping at kNameSize - 1 (288) leaves at least the last byte of the zeroed field as a
    // terminating NUL.
    size_t n = std::min({gbk.size(), maxBytes, static_cast<size_t>(kNameSize - 1)});
    std::memcpy(header.Name, gbk.data(), n);
}

std::vector<uint8_t> TStoredCapture::Bytes() const {
    std::vector<uint8_t> out(kHeaderSize + RawData.size());
    std::memcpy(out.data(), &Header, kHeaderSize);
    if (!RawData.empty()) std::memcpy(out.data() + kHeaderSize, RawData.data(), RawData.size());
    return out;
}

}  // namespace tq
