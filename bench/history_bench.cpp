// Loading a history from a file in the disk cache: a typical one (1,000 entries of 5-50 KB, about
// 27 MB), the same bytes parsed in memory, and a full-size one (1,000 entries of 400,000 bytes,
// about 400 MB) measured against a plain read of the same file in the same run. For the full size
// each case also reports the extra peak memory it took (measured in a child process, from its
// resident size before to its high-water mark after) as a ratio to the file's size.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>

#include "files/capture_list.h"
#include "files/whole_file.h"

namespace {

class HistoryFile {
public:
    HistoryFile(int smallest, int largest) {
        std::string pattern = (std::filesystem::temp_directory_path() / "tq740-bench-XXXXXX").string();
        folder_ = mkdtemp(pattern.data()) ? pattern : std::string();
        std::mt19937 random(740);
        std::uniform_int_distribution<int> size(smallest, largest);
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
    static HistoryFile file(5 * 1024, 50 * 1024);
    return file;
}

const HistoryFile& FullHistoryFile() {
    static HistoryFile file(400000, 400000);
    return file;
}

// A /proc/self/status value in kB.
long StatusKb(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const size_t length = std::strlen(field);
    while (std::getline(status, line)) {
        if (line.compare(0, length, field) == 0) return std::atol(line.c_str() + length);
    }
    return -1;
}

// The memory work() takes beyond what the process held before, in bytes, at its highest.
double ExtraPeakBytes(const std::function<void()>& work) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return -1;
    pid_t child = fork();
    if (child == 0) {
        long before = StatusKb("VmRSS:");
        work();
        long extra = (StatusKb("VmHWM:") - before) * 1024;
        ssize_t written = write(pipeEnds[1], &extra, sizeof extra);
        _exit(written == sizeof extra ? 0 : 1);
    }
    close(pipeEnds[1]);
    long extra = -1;
    if (read(pipeEnds[0], &extra, sizeof extra) != sizeof extra) extra = -1;
    close(pipeEnds[0]);
    waitpid(child, nullptr, 0);
    return static_cast<double>(extra);
}

void LoadFull(const HistoryFile& file) {
    tq::CaptureList history;
    tq::LoadHistory(history, file.Folder());
    benchmark::DoNotOptimize(history.Count());
}

void ReadFullPlainly(const HistoryFile& file) {
    std::optional<tq::FileContent> content = tq::ReadWholeFile(file.Folder() / tq::kHistoryFileName);
    benchmark::DoNotOptimize(content->Bytes().data());
}

double SecondsOf(const std::function<void()>& work) {
    auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_LoadFullHistory(benchmark::State& state) {
    const HistoryFile& file = FullHistoryFile();
    for (auto _ : state) LoadFull(file);
    state.counters["extra_peak_to_file"] =
        ExtraPeakBytes([&] { LoadFull(file); }) / static_cast<double>(file.Bytes());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file.Bytes()));
}
BENCHMARK(BM_LoadFullHistory)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_PlainReadOfFullHistory(benchmark::State& state) {
    const HistoryFile& file = FullHistoryFile();
    for (auto _ : state) ReadFullPlainly(file);
    state.counters["extra_peak_to_file"] =
        ExtraPeakBytes([&] { ReadFullPlainly(file); }) / static_cast<double>(file.Bytes());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file.Bytes()));
}
BENCHMARK(BM_PlainReadOfFullHistory)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// Both side by side in each iteration: the time ratio of loading to the plain read, and the extra
// peak memory of loading as a ratio to the file.
void BM_FullHistoryAgainstPlainRead(benchmark::State& state) {
    const HistoryFile& file = FullHistoryFile();
    double load = 0;
    double plain = 0;
    for (auto _ : state) {
        plain += SecondsOf([&] { ReadFullPlainly(file); });
        load += SecondsOf([&] { LoadFull(file); });
    }
    state.counters["time_ratio"] = load / plain;
    state.counters["extra_peak_to_file"] =
        ExtraPeakBytes([&] { LoadFull(file); }) / static_cast<double>(file.Bytes());
}
BENCHMARK(BM_FullHistoryAgainstPlainRead)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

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
