// The session metadata reader and the sample-change collector on arbitrary bytes: the text up to the
// first NUL is the metadata, the rest the logic data, fed in pieces. Changes must never go back in time and
// must lie inside the recording, and every capture made from a channel must stay within a capture's limits.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "capture/capture_record.h"
#include "interchange/recording_captures.h"
#include "interchange/sigrok_session.h"

namespace {

void CheckCaptures(const tq::LogicChannel& channel, int64_t endTick) {
    for (const tq::RecordingPart& part : tq::RecordingToCaptures(channel, endTick, "fuzz")) {
        const tq::TStoredCapture& capture = part.Capture;
        if (capture.RawData.size() > static_cast<size_t>(tq::kMaxRawLength) ||
            capture.Header.RawLength != static_cast<int32_t>(capture.RawData.size())) {
            std::abort();
        }
        tq::TCaptureRecord record = tq::BuildCaptureRecord(capture);
        if (record.EdgeCount() > tq::kMaxEdgeTimes || record.Duration() < 0) std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    size_t split = input.find('\0');
    if (split == std::string_view::npos) split = size;
    tq::SigrokMetadataResult parsed = tq::ParseSigrokMetadata(input.substr(0, split));
    if (!parsed.Metadata) return 0;
    const tq::SigrokMetadata& metadata = *parsed.Metadata;
    if (metadata.UnitSize < 1 || metadata.UnitSize > 8 || metadata.SampleRate == 0) std::abort();
    tq::SampleChangeCollector collector(metadata.UnitSize, metadata.Probes, metadata.SampleRate);
    std::basic_string_view<uint8_t> samples(data + std::min(split + 1, size),
                                            size - std::min(split + 1, size));
    for (size_t at = 0, piece = 1; at < samples.size(); at += piece, piece = piece * 3 % 17 + 1) {
        collector.Feed({samples.data() + at, std::min(piece, samples.size() - at)});
    }
    int64_t endTick = tq::RecordingUnitsToTicks(collector.SampleCount(), metadata.SampleRate);
    for (const tq::LogicChannel& channel : collector.TakeChannels()) {
        for (size_t i = 0; i < channel.Changes.size(); ++i) {
            if (channel.Changes[i] > endTick || (i > 0 && channel.Changes[i] < channel.Changes[i - 1])) {
                std::abort();
            }
        }
        CheckCaptures(channel, endTick);
    }
    return 0;
}
