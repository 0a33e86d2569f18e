// The session reader on arbitrary bytes, two ways. Input starting like a zip archive ("PK") is a
// whole session file, read as the program opens one: the archive, its members, the chunks inflated
// on the worker threads, the channel picked and cut into captures. Other input is metadata up to
// the first NUL and logic data after it, fed to the sample-change collector in pieces. Changes
// must never go back in time and must lie inside the recording, and every capture made from a
// channel must stay within a capture's limits.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string_view>

#include "capture/capture_record.h"
#include "interchange/channel_picker.h"
#include "interchange/recording_captures.h"
#include "interchange/sigrok_session.h"

namespace {

void CheckParts(const std::vector<tq::RecordingPart>& parts) {
    for (const tq::RecordingPart& part : parts) {
        const tq::TStoredCapture& capture = part.Capture;
        if (capture.RawData.size() > static_cast<size_t>(tq::kMaxRawLength) ||
            capture.Header.RawLength != static_cast<int32_t>(capture.RawData.size())) {
            std::abort();
        }
        tq::TCaptureRecord record = tq::BuildCaptureRecord(capture);
        if (record.EdgeCount() > tq::kMaxEdgeTimes || record.Duration() < 0) std::abort();
    }
}

void CheckChanges(const tq::LogicChannel& channel, int64_t endTick) {
    for (size_t i = 0; i < channel.Changes.size(); ++i) {
        if (channel.Changes[i] > endTick || (i > 0 && channel.Changes[i] < channel.Changes[i - 1]))
            std::abort();
    }
}

// A whole session file, opened as the program opens one; the picker keeps few changes so that
// small inputs reach the cut too.
void ReadWholeSession(std::span<const uint8_t> bytes) {
    tq::ChannelPicker picker("fuzz", 5'000);
    int64_t lastChange = -1;
    tq::RecordingReadResult read =
        tq::ReadSigrokSessionBytes(bytes, {}, [&](std::vector<tq::LogicChannel>& channels) {
            for (const tq::LogicChannel& channel : channels) {
                for (int64_t change : channel.Changes) lastChange = std::max(lastChange, change);
            }
            return picker.Take(channels);
        });
    if (!read.Ok) return;
    if (lastChange > read.Recording.EndTick) std::abort();
    CheckParts(picker.Finish(read.Recording.Channels, read.Recording.EndTick).Parts);
}

void FeedCollector(std::string_view input, const uint8_t* data, size_t size) {
    size_t split = input.find('\0');
    if (split == std::string_view::npos) split = size;
    tq::SigrokMetadataResult parsed = tq::ParseSigrokMetadata(input.substr(0, split));
    if (!parsed.Metadata) return;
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
        CheckChanges(channel, endTick);
        CheckParts(tq::RecordingToCaptures(channel, endTick, "fuzz"));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    if (input.starts_with("PK")) {
        ReadWholeSession({data, size});
    } else {
        FeedCollector(input, data, size);
    }
    return 0;
}
