// The value change dump reader on arbitrary text: what it accepts must have ascending changes, and
// every capture made from a channel must stay within a capture's limits.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "capture/capture_record.h"
#include "interchange/recording_captures.h"
#include "interchange/vcd_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tq::RecordingReadResult read = tq::ParseVcd(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!read.Ok) return 0;
    const tq::LogicRecording& recording = read.Recording;
    if (recording.Rate < tq::kMinRecordingRate) std::abort();
    for (const tq::LogicChannel& channel : recording.Channels) {
        for (size_t i = 1; i < channel.Changes.size(); ++i) {
            if (channel.Changes[i] < channel.Changes[i - 1]) std::abort();
        }
        for (const tq::RecordingPart& part : tq::RecordingToCaptures(channel, recording.EndTick, "fuzz")) {
            tq::TCaptureRecord record = tq::BuildCaptureRecord(part.Capture);
            if (record.RawLength() > tq::kMaxRawLength || record.EdgeCount() > tq::kMaxEdgeTimes)
                std::abort();
        }
    }
    return 0;
}
