// The value change dump reader on arbitrary text: read whole and read in small blocks (the first
// byte picks their size), as a file is, it must come to the same result: a dump torn at any byte
// reads the same. What it accepts must have ascending changes, and every capture made from a
// channel must stay within a capture's limits.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "capture/capture_record.h"
#include "interchange/recording_captures.h"
#include "interchange/vcd_reader.h"

namespace {

// The changes of each channel, taken block by block as a reader's caller takes them.
struct Collected {
    std::vector<std::vector<int64_t>> Changes;
    bool Take(std::vector<tq::LogicChannel>& channels) {
        Changes.resize(channels.size());
        for (size_t k = 0; k < channels.size(); ++k) {
            Changes[k].insert(Changes[k].end(), channels[k].Changes.begin(), channels[k].Changes.end());
            channels[k].Changes.clear();
        }
        return true;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const size_t block = data[0] % 32 + 1;
    std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    tq::RecordingReadResult whole = tq::ParseVcd(text);
    Collected collected;
    tq::RecordingReadResult blocks = tq::ParseVcdInBlocks(
        text, block, {},
        [&collected](std::vector<tq::LogicChannel>& channels) { return collected.Take(channels); });
    if (whole.Ok != blocks.Ok || whole.Message != blocks.Message) std::abort();
    if (!whole.Ok) return 0;
    collected.Take(blocks.Recording.Channels);
    const tq::LogicRecording& recording = whole.Recording;
    if (recording.Rate < tq::kMinRecordingRate || blocks.Recording.EndTick != recording.EndTick) std::abort();
    for (size_t k = 0; k < recording.Channels.size(); ++k) {
        const tq::LogicChannel& channel = recording.Channels[k];
        if (channel.Changes != collected.Changes[k] ||
            channel.InitialLevel != blocks.Recording.Channels[k].InitialLevel) {
            std::abort();
        }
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
