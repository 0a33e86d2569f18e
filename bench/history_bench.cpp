// Loading a full history (1,000 entries of 5-50 KB, about 27 MB) from a file in the disk cache, and
// parsing the same bytes already in memory.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <random>
#include <string>

#include "files/capture_list.h"
#include "files/whole_file.h"

namespace {

class HistoryFile {
public:
    HistoryFile() {
        std::string pattern = (std::filesystem::temp_directory_path() / "tq740-bench-XXXXXX").string();
        folder_ = mkdtemp(pattern.data()) ? pattern : std::string();
        std::mt19937 random(740);
        std::uniform_int_distribution<int> size(5 * 1024, 50 * 1024);
        std::uniform_int_distribution<int> byte(0, 127);
        tq::CaptureList history;
        for (int i = 0; i < 1000; ++i) {
            tq::TStoredCapture capture;
            capture.RawData.resize(static_cast<size_t>(size(random)));
            for (uint8_t& b : capture.RawData) b = static_cast<uint8_t>(byte(random));
            capture.Header.RawLength = static_cast<int32_t>(capture.RawData.size());
            tq::AddToHistory(history, capture);
        }
        tq::SaveHistory(history, folder_);
        bytes_ = std::filesystem::file_size(folder_ / tq::kHistoryFileName);
    }
    ~HistoryFile() {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    const std::filesystem::path& Folder() const { return folder_; }
    size_t Bytes() const { return bytes_; }

private:
    std::filesystem::path folder_;
    size_t bytes_ = 0;
};

const HistoryFile& TheHistoryFile() {
    static HistoryFile file;
    return file;
}

void BM_LoadHistory(benchmark::State& state) {
    const HistoryFile& file = TheHistoryFile();
    tq::CaptureList history;
    for (auto _ : state) {
        tq::LoadHistory(history, file.Folder());
        benchmark::DoNotOptimize(history.Count());
    }
    if (history.Count() != 1000) state.SkipWithError("history did not load");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file.Bytes()));
}
BENCHMARK(BM_LoadHistory)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ParseHistoryInMemory(benchmark::State& state) {
    const HistoryFile& file = TheHistoryFile();
    std::optional<tq::FileContent> content = tq::ReadWholeFile(file.Folder() / tq::kHistoryFileName);
    for (auto _ : state) {
        auto entries = tq::ParseCaptureList(content->Bytes());
        benchmark::DoNotOptimize(entries.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file.Bytes()));
}
BENCHMARK(BM_ParseHistoryInMemory)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
