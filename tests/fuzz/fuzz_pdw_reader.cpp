// The .pdw reader on arbitrary bytes; a capture it accepts must survive a save and a second read,
// and its raw data a trip through the text form. The first byte chooses the input's shape: 0, the
// rest is a whole file as it is; 1, the rest follows the PDW signature (the header and raw data
// come from the input); 2, the same with the header's raw length set to what follows (so that runs
// spend their time in the raw records rather than in headers that state other lengths).
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "files/capture_file.h"
#include "files/text_capture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::span<const uint8_t> rest(data + 1, size - 1);
    std::vector<uint8_t> file;
    switch (data[0] % 3) {
        case 0:
            file.assign(rest.begin(), rest.end());
            break;
        default:
            file.assign(tq::PdwMagic.begin(), tq::PdwMagic.end());
            file.insert(file.end(), rest.begin(), rest.end());
            if (data[0] % 3 == 2 && file.size() >= tq::PdwMagic.size() + tq::kHeaderSize) {
                const int32_t length =
                    static_cast<int32_t>(file.size() - tq::PdwMagic.size() - tq::kHeaderSize);
                std::memcpy(file.data() + tq::PdwMagic.size() + tq::kHeaderSize - 4, &length, 4);
            }
            break;
    }
    tq::CaptureReadResult read = tq::ParsePdwBytes(file);
    if (!read.Ok()) {
        if (read.Status == tq::CaptureReadStatus::NotCapture && read.Reason.empty()) std::abort();
        return 0;
    }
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
    // The text form of what was read reads back to the same text (the start level as the text
    // form keeps it, 0 or 1; far from the text reader's stop near the largest capture).
    tq::TStoredCaptureHeader header = capture.Header;
    header.StartLevel = header.StartLevel != 0 ? 1 : 0;
    const std::string text = tq::CaptureText(header, capture.RawData);
    tq::CaptureReadResult fromText = tq::ParseCaptureText(text);
    if (!fromText.Ok() || fromText.Capture.Header.CcLine != capture.Header.CcLine) std::abort();
    if (capture.RawData.size() < 399000 &&
        tq::CaptureText(fromText.Capture.Header, fromText.Capture.RawData) != text)
        std::abort();
    return 0;
}
