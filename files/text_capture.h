#pragma once
// The text form of a capture: "N=PDW", C=<CC line>, P=<start level>, then one T=<µs> line per
// interval and one V=<volts> line per VBUS sample, in the order of the raw stream; CR LF lines.
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "capture/stored_capture.h"
#include "files/capture_file.h"

namespace tq {

inline constexpr const char* kTextCaptureMark = "N=PDW";
// The reader stops once more than this many raw bytes were made, so that one more record still
// fits into 400,000 bytes.
inline constexpr int kTextCaptureStopAfter = 399996;

// The text of a capture ("T=0.0" and "V=0.00" with a point as decimal separator). A damaged record
// cut off at the end of the raw bytes gives no line.
std::string CaptureText(const TStoredCaptureHeader& header, std::span<const uint8_t> rawData);

// Writes CaptureText to path, replacing an existing file only once the new one is complete.
bool ExportCaptureText(const TStoredCaptureHeader& header, std::span<const uint8_t> rawData,
                       const std::filesystem::path& path);
inline bool ExportCaptureText(const TStoredCapture& capture, const std::filesystem::path& path) {
    return ExportCaptureText(capture.Header, capture.RawData, path);
}

// Reads the text form from memory. The first line must be exactly "N=PDW" (else NotValid); after
// it only lines starting with T, V, C or P count, the number being read from the third character
// on. A number that does not read is a ReadError. The capture is named "No name"; its date, time
// and FormatByte stay 0. Message is left empty.
CaptureReadResult ParseCaptureText(std::string_view text);

}  // namespace tq
