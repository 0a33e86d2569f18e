#include "interchange/sigrok_writer.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "capture/capture_record.h"
#include "interchange/recording_export.h"
#include "interchange/zip_writer.h"

namespace tq {

namespace {

// The logic channel has one probe; the analog channel is numbered after it.
constexpr int kAnalogIndex = 2;

std::string ProbeName(const TCaptureRecord& record) {
    return record.Header.CcLine == 1 ? "CC2" : "CC1";
}

// The analog channel covers the same time as the logic one, so that a viewer lines them up to the end:
// each VBUS sample holds for its millisecond, and the last one on to the recording's end (the
// instrument stops sampling VBUS a few milliseconds before the CC line). None without a sample.
int64_t AnalogTicks(const TCaptureRecord& record) {
    return record.VbusCount() > 0 ? RecordingTicks(record) : 0;
}

void FillAnalogSamples(const TCaptureRecord& record, int64_t from, std::span<float> out) {
    int64_t tick = from;
    size_t filled = 0;
    while (filled < out.size()) {
        const int64_t last = record.VbusCount() - 1;
        const int64_t sample = std::min(tick / kTicksPerVbusSample, last);
        const int64_t sampleEnd = sample == last ? INT64_MAX : (sample + 1) * kTicksPerVbusSample;
        const size_t count = static_cast<size_t>(
            std::min<int64_t>(static_cast<int64_t>(out.size() - filled), sampleEnd - tick));
        const float volts = static_cast<float>(record.VbusSamples[static_cast<size_t>(sample)]) / 1000.0f;
        std::fill_n(out.begin() + static_cast<std::ptrdiff_t>(filled), count, volts);
        filled += count;
        tick += static_cast<int64_t>(count);
    }
}

}  // namespace

std::string SessionMetadata(const TCaptureRecord& record) {
    std::string text = "[global]\nsigrok version=0.5.2\n\n[device 1]\ncapturefile=logic-1\ntotal probes=1\n";
    text += "samplerate=10 MHz\n";
    const bool analog = AnalogTicks(record) > 0;
    text += analog ? "total analog=1\n" : "total analog=0\n";
    text += "probe1=" + ProbeName(record) + "\n";
    if (analog) text += "analog" + std::to_string(kAnalogIndex) + "=VBUS\n";
    text += "unitsize=1\n";
    return text;
}

void FillLogicSamples(const TCaptureRecord& record, int64_t from, std::span<uint8_t> out) {
    const std::vector<int32_t>& edges = record.EdgeTimes;
    if (edges.size() < 2) {
        std::fill(out.begin(), out.end(), 0);
        return;
    }
    // Interval k runs from edge k to edge k + 1; find the one holding tick from.
    auto next = std::upper_bound(edges.begin(), edges.end(), from);
    int k = static_cast<int>(next - edges.begin()) - 1;
    int64_t tick = from;
    size_t filled = 0;
    while (filled < out.size()) {
        const int64_t end = k + 1 < record.EdgeCount() ? edges[static_cast<size_t>(k) + 1] : INT64_MAX;
        // Edge times that go back (a damaged capture) give an empty interval, never a negative one.
        const size_t count = static_cast<size_t>(
            std::clamp<int64_t>(end - tick, 0, static_cast<int64_t>(out.size() - filled)));
        std::memset(out.data() + filled, record.LevelOfInterval(std::max(k, 0)), count);
        filled += count;
        tick += static_cast<int64_t>(count);
        ++k;
    }
}

std::string CaptureSigrokSession(const TCaptureRecord& record) {
    ZipWriter zip;
    const TStoredCaptureHeader& h = record.Header;
    zip.SetTime(h.Year, h.Month, h.Day, h.Hour, h.Minute, h.Second);
    zip.Add("version", std::string_view("2"));
    zip.Add("metadata", SessionMetadata(record));
    const int64_t samples = RecordingTicks(record);
    std::vector<uint8_t> logic(static_cast<size_t>(std::min<int64_t>(samples, kSessionChunkSamples)));
    int chunk = 1;
    for (int64_t from = 0; from < samples; from += static_cast<int64_t>(logic.size()), ++chunk) {
        const auto count = static_cast<size_t>(std::min<int64_t>(samples - from, int64_t(logic.size())));
        FillLogicSamples(record, from, std::span(logic.data(), count));
        zip.AddRuns("logic-1-" + std::to_string(chunk), std::span<const uint8_t>(logic.data(), count), 1);
    }
    const int64_t analogSamples = AnalogTicks(record);
    std::vector<float> analog(static_cast<size_t>(std::min<int64_t>(analogSamples, kSessionChunkSamples)));
    chunk = 1;
    for (int64_t from = 0; from < analogSamples; from += static_cast<int64_t>(analog.size()), ++chunk) {
        const auto count =
            static_cast<size_t>(std::min<int64_t>(analogSamples - from, int64_t(analog.size())));
        FillAnalogSamples(record, from, std::span(analog.data(), count));
        zip.AddRuns("analog-1-" + std::to_string(kAnalogIndex) + "-" + std::to_string(chunk),
                    std::span(reinterpret_cast<const uint8_t*>(analog.data()), count * sizeof(float)),
                    sizeof(float));
    }
    return zip.Finish();
}

}  // namespace tq
