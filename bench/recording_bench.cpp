// Opening a logic-analyser recording: a sigrok session of 3 s at 24 MHz with the CC line carrying
// dense PD traffic and an idle second line. Measured in the same run: the floor (only inflating
// the session's logic chunks), our conversion and decoding, and, when sigrok-cli is installed, its
// USB PD decoder on the same file.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "bench/dense_capture.h"
#include "capture/capture_record.h"
#include "interchange/recording_file.h"
#include "interchange/sigrok_session.h"
#include "tests/support/recording_writer.h"

namespace tq {

constexpr int64_t kRecordingTicks = 30'000'000;  // 3 s

// The dense capture's edges repeated over the whole recording, written once per run.
class BenchRecording {
public:
    BenchRecording() {
        std::string pattern = (std::filesystem::temp_directory_path() / "tq740-bench-XXXXXX").string();
        folder_ = mkdtemp(pattern.data()) ? pattern : std::string();
        TCaptureRecord dense = BuildCaptureRecord(DenseCapture(42));
        testing::RecordedLine cc{"CC1", dense.Header.StartLevel, {}};
        std::vector<int64_t> edges = testing::EdgesOfCapture(dense.EdgeTimes);
        if (edges.size() % 2 != 0) edges.pop_back();  // each repetition starts at the same level
        for (int64_t offset = 0; offset + dense.Duration() <= kRecordingTicks; offset += dense.Duration()) {
            for (int64_t edge : edges) cc.EdgeTicks.push_back(edge + offset);
            messagesPerCopy_ += dense.DecodeLists.Packets.size();
        }
        testing::SampledRecording sampled{24'000'000, kRecordingTicks, {cc, {"CC2", 1, {}}}};
        path_ = folder_ / "dense.sr";
        testing::WriteSigrokSession(path_, sampled);
    }
    ~BenchRecording() {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    const std::filesystem::path& Path() const { return path_; }
    size_t Messages() const { return messagesPerCopy_; }

private:
    std::filesystem::path folder_;
    std::filesystem::path path_;
    size_t messagesPerCopy_ = 0;
};

const BenchRecording& Recording() {
    static const BenchRecording recording;
    return recording;
}

void BM_InflateOnlyFloor(benchmark::State& state) {
    uint64_t bytes = 0;
    for (auto _ : state) bytes = InflateSigrokChunks(Recording().Path()).value_or(0);
    state.counters["MB"] = static_cast<double>(bytes) / 1e6;
}
BENCHMARK(BM_InflateOnlyFloor)->Unit(benchmark::kMillisecond)->Iterations(5);

// Inflating and collecting the level changes of the named line, without captures or decoding.
void BM_ReadChanges(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(ReadSigrokSession(Recording().Path(), "CC1").Ok);
}
BENCHMARK(BM_ReadChanges)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ConvertAndDecode(benchmark::State& state) {
    size_t messages = 0, parts = 0;
    for (auto _ : state) {
        RecordingOpenResult opened = OpenRecording(Recording().Path(), "CC1");
        messages = 0;
        for (const RecordingPart& part : opened.Parts) {
            messages += BuildCaptureRecord(part.Capture).DecodeLists.Packets.size();
        }
        parts = opened.Parts.size();
    }
    state.counters["messages"] = static_cast<double>(messages);
    state.counters["expected"] = static_cast<double>(Recording().Messages());
    state.counters["parts"] = static_cast<double>(parts);
}
BENCHMARK(BM_ConvertAndDecode)->Unit(benchmark::kMillisecond)->Iterations(5);

// The channel found by trying each line with the decoder, as a recording opened without --channel.
void BM_ConvertChoosingTheChannel(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(OpenRecording(Recording().Path()).Parts.size());
}
BENCHMARK(BM_ConvertChoosingTheChannel)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SigrokCliDecoder(benchmark::State& state) {
    if (std::system("command -v sigrok-cli >/dev/null 2>&1") != 0) {
        state.SkipWithError("sigrok-cli is not installed");
        return;
    }
    std::string command = "sigrok-cli -i '" + Recording().Path().string() +
                          "' -P usb_power_delivery:cc1=CC1 -A usb_power_delivery=type:src:snk 2>/dev/null";
    size_t lines = 0;
    for (auto _ : state) {
        std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
        lines = 0;
        char buffer[4096];
        while (pipe && std::fgets(buffer, sizeof buffer, pipe.get()) != nullptr) ++lines;
    }
    state.counters["messages"] = static_cast<double>(lines);
}
BENCHMARK(BM_SigrokCliDecoder)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace tq

// The recording is written before timing starts.
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    tq::Recording();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
