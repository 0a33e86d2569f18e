// The .pdw reader on arbitrary bytes; a capture it accepts must survive a save and a second read.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>

#include "files/capture_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tq::CaptureReadResult read = tq::ParsePdwBytes(std::span(data, size));
    if (!read.Ok()) return 0;
    const tq::TStoredCapture& capture = read.Capture;
    if (capture.Header.RawLength < 0 || capture.Header.RawLength > tq::kMaxRawLength ||
        capture.RawData.size() != static_cast<size_t>(capture.Header.RawLength)) {
        std::abort();
    }
    std::vector<uint8_t> saved = tq::PdwFileBytes(capture.Header, capture.RawData);
    tq::CaptureReadResult again = tq::ParsePdwBytes(saved);
    if (!again.Ok() || again.Shortened || again.Capture.RawData != capture.RawData ||
        std::memcmp(&again.Capture.Header, &capture.Header, tq::kHeaderSize) != 0) {
        std::abort();
    }
    return 0;
}
