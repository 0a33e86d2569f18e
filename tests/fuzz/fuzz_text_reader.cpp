// The text-form reader on arbitrary bytes. What it accepts is exported and read again: the raw
// bytes, the CC line and the start level must come back unchanged.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "files/text_capture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tq::CaptureReadResult read =
        tq::ParseCaptureText(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!read.Ok()) return 0;
    const tq::TStoredCapture& capture = read.Capture;
    if (capture.RawData.size() > static_cast<size_t>(tq::kMaxRawLength) ||
        capture.RawData.size() != static_cast<size_t>(capture.Header.RawLength)) {
        std::abort();
    }
    tq::CaptureReadResult again = tq::ParseCaptureText(tq::CaptureText(capture.Header, capture.RawData));
    if (!again.Ok() || again.Capture.RawData != capture.RawData ||
        again.Capture.Header.CcLine != capture.Header.CcLine ||
        again.Capture.Header.StartLevel != capture.Header.StartLevel) {
        std::abort();
    }
    return 0;
}
