// Opening logic-analyser recordings. Two sigrok sessions at 24 MHz with the CC line on the first
// channel and an idle second line: "dense", 3 s of dense PD traffic, and "sparse", 8 s (192 MB of
// samples) with one negotiation at the start, as a recording of a plug-in is; and one shaped like a
// real analyser's recording (RealShapedRecording: 4 MHz, 32 probes, 48 members of 4 MB). Measured in the same
// run: the floor (only inflating the session's logic chunks), our reading, conversion and decoding,
// and, when sigrok-cli is installed, its USB PD decoder on the same file (wall time, the process
// as a whole).
//
// BM_CliPeakMemory runs `tq740-cli decode` as a child process on two large recordings and reports
// its peak memory: a session of 64 channels that all change on every sample (1 GB of samples,
// about 2 MB on disk) and a value change dump of about 1 GB with 64 toggling signals, each opened
// as the window does (the channel found by the decoder) and for one named channel.
//
//   recording_bench [benchmark flags] [FOLDER]   FOLDER keeps the recordings (for timing the
//                                                command-line tools on them); a temporary one otherwise
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <zip.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/dense_capture.h"
#include "capture/capture_record.h"
#include "interchange/recording_file.h"
#include "interchange/sigrok_session.h"
#include "tests/support/encoded_negotiation.h"
#include "tests/support/recording_writer.h"

extern char** environ;

namespace tq {

namespace {

std::filesystem::path g_folder;
bool g_keep = false;

constexpr uint64_t kRate = 24'000'000;

std::filesystem::path DenseRecording(size_t* messages = nullptr) {
    static size_t messagesPerCopy = 0;
    static const std::filesystem::path path = [] {
        constexpr int64_t kTicks = 30'000'000;  // 3 s
        TCaptureRecord dense = BuildCaptureRecord(DenseCapture(42));
        testing::RecordedLine cc{"CC1", dense.Header.StartLevel, {}};
        std::vector<int64_t> edges = testing::EdgesOfCapture(dense.EdgeTimes);
        if (edges.size() % 2 != 0) edges.pop_back();  // each repetition starts at the same level
        for (int64_t offset = 0; offset + dense.Duration() <= kTicks; offset += dense.Duration()) {
            for (int64_t edge : edges) cc.EdgeTicks.push_back(edge + offset);
            messagesPerCopy += dense.DecodeLists.Packets.size();
        }
        std::filesystem::path file = g_folder / "dense.sr";
        testing::WriteSigrokSession(file, {kRate, kTicks, {cc, {"CC2", 1, {}}}});
        return file;
    }();
    if (messages != nullptr) *messages = messagesPerCopy;
    return path;
}

std::filesystem::path SparseRecording(size_t* messages = nullptr) {
    static size_t messageCount = 0;
    static const std::filesystem::path path = [] {
        constexpr int64_t kTicks = 80'000'000;  // 8 s
        CaptureBuilder builder(3, 1.0);
        builder.AddIdle(5000);
        for (const EncodedMessage& m : testing::kEncodedNegotiation) {
            builder.AddMessage(m);
            builder.AddIdle(600);
        }
        builder.AddIdle(5000);
        TCaptureRecord record = BuildCaptureRecord(builder.Stored(0));
        messageCount = record.DecodeLists.Packets.size();
        testing::RecordedLine cc{"CC1", record.Header.StartLevel,
                                 testing::EdgesOfCapture(record.EdgeTimes, 2'000'000)};
        std::filesystem::path file = g_folder / "sparse.sr";
        testing::WriteSigrokSession(file, {kRate, kTicks, {cc, {"CC2", 1, {}}}});
        return file;
    }();
    if (messages != nullptr) *messages = messageCount;
    return path;
}

// The unconnected probes 3..32 of a real analyser float: they pick up noise and toggle at random,
// some often and some seldom. Here probes 3..5 toggle with a chance of 1 in 4 per sample, the next
// three 1 in 8, and so on down to 1 in 2048 for probes 30..32, so that the samples hold about as
// little redundancy as a real recording's and deflate and inflate about as slowly.
void AddFloatingProbes(std::vector<uint32_t>& units) {
    std::mt19937_64 random(8);
    std::vector<uint32_t> toggles(units.size(), 0);
    for (int bit = 2; bit < 32; ++bit) {
        std::geometric_distribution<size_t> run(1.0 / static_cast<double>(size_t{1} << (2 + (bit - 2) / 3)));
        for (size_t u = run(random); u < units.size(); u += 1 + run(random)) toggles[u] ^= 1u << bit;
    }
    uint32_t floating = 0x5A5A5A58u;
    for (size_t u = 0; u < units.size(); ++u) {
        floating ^= toggles[u];
        units[u] |= floating;
    }
}

// Shaped like a real recording of a charger and a laptop: a 4 MHz analyser with 32 probes (unit
// size 4), 48 members of 4 MB (12.6 s), the CC line on probe 1 with a negotiation every second, the
// other CC line on probe 2 idle, and the other probes floating (AddFloatingProbes), so that the
// members compress and inflate about as a real recording's do.
std::filesystem::path RealShapedRecording(size_t* messages = nullptr) {
    static size_t messageCount = 0;
    static const std::filesystem::path path = [] {
        constexpr uint64_t kRealRate = 4'000'000;
        constexpr size_t kMemberBytes = size_t{4} << 20;
        constexpr size_t kMembers = 48;
        constexpr size_t kUnits = kMembers * kMemberBytes / 4;
        std::vector<uint32_t> units(kUnits, 0);
        CaptureBuilder builder(9, BmcLine{305'000.0, 2.0, 1.0, 0.0});
        builder.AddIdle(5'000'000);
        const int64_t seconds = static_cast<int64_t>(kUnits / kRealRate);
        for (int64_t second = 0; second + 1 < seconds; ++second) {
            for (const EncodedMessage& m : testing::kEncodedNegotiation) {
                builder.AddMessage(m);
                builder.AddIdle(600);
            }
            builder.AddIdle(static_cast<int32_t>(10'000'000 - (builder.Now() % 10'000'000)));
        }
        const TCaptureRecord record = BuildCaptureRecord(builder.Stored(0));
        messageCount = record.DecodeLists.Packets.size();
        // Probe 1: the level between one edge and the next, on the analyser's sample grid.
        const std::vector<int64_t> edges = testing::EdgesOfCapture(record.EdgeTimes);
        int level = record.Header.StartLevel;
        size_t from = 0;
        for (size_t e = 0; e <= edges.size(); ++e) {
            const size_t to =
                e < edges.size() ? static_cast<size_t>(edges[e] * kRealRate / 10'000'000) : kUnits;
            for (size_t u = from; u < std::min(to, kUnits); ++u) units[u] |= static_cast<uint32_t>(level);
            from = std::min(to, kUnits);
            level ^= 1;
        }
        AddFloatingProbes(units);
        std::string probes;
        for (int p = 1; p <= 32; ++p) {
            probes += "probe" + std::to_string(p) + "=" +
                      (p <= 2 ? "CC" + std::to_string(p) : "D" + std::to_string(p - 1)) + "\n";
        }
        std::vector<std::pair<std::string, std::string>> members = {
            {"version", "2"},
            {"metadata",
             "[global]\nsigrok version=0.5.2\n\n[device 1]\ndriver=fx2lafw\ncapturefile=logic-1\n"
             "total probes=32\nsamplerate=4 MHz\ntotal analog=0\n" +
                 probes + "unitsize=4\n"}};
        const auto* bytes = reinterpret_cast<const char*>(units.data());
        for (size_t m = 0; m < kMembers; ++m) {
            members.emplace_back("logic-1-" + std::to_string(m + 1),
                                 std::string(bytes + m * kMemberBytes, kMemberBytes));
        }
        std::filesystem::path file = g_folder / "real-shaped.sr";
        testing::WriteZip(file, members);
        return file;
    }();
    if (messages != nullptr) *messages = messageCount;
    return path;
}

std::filesystem::path RecordingOf(int which, size_t* messages = nullptr) {
    if (which == 2) return RealShapedRecording(messages);
    return which == 0 ? DenseRecording(messages) : SparseRecording(messages);
}

const char* NameOf(int which) {
    return which == 0 ? "dense" : which == 1 ? "sparse" : "real-shaped 4 MHz x 32 probes";
}

// 64 channels, every one changing on every sample: 128 M samples of 8 bytes in 4 MB chunks that
// all hold the same alternating pattern.
std::filesystem::path Busy64Session() {
    static const std::filesystem::path path = [] {
        std::filesystem::path file = g_folder / "busy64.sr";
        std::string probes;
        for (int p = 1; p <= 64; ++p)
            probes += "probe" + std::to_string(p) + "=D" + std::to_string(p - 1) + "\n";
        static const std::string metadata =
            "[device 1]\ncapturefile=logic-1\nsamplerate=24 MHz\ntotal probes=64\n" + probes + "unitsize=8\n";
        static std::string chunk(size_t{4} << 20, '\0');
        for (size_t i = 8; i < chunk.size(); i += 16) std::memset(chunk.data() + i, 0xFF, 8);
        int error = 0;
        zip_t* archive = zip_open(file.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
        auto add = [archive](const std::string& name, const std::string& content) {
            zip_source_t* source = zip_source_buffer(archive, content.data(), content.size(), 0);
            zip_file_add(archive, name.c_str(), source, ZIP_FL_OVERWRITE);
        };
        static const std::string version = "2";
        add("version", version);
        add("metadata", metadata);
        for (int n = 1; n <= 256; ++n) add("logic-1-" + std::to_string(n), chunk);
        zip_close(archive);
        return file;
    }();
    return path;
}

// About 1 GB: 64 one-bit signals that all toggle at every step of 10 ns.
std::filesystem::path BigDump() {
    static const std::filesystem::path path = [] {
        std::filesystem::path file = g_folder / "big.vcd";
        std::ofstream out(file, std::ios::binary);
        out << "$timescale 1ns $end\n$scope module la $end\n";
        std::string ids[64];
        for (int i = 0; i < 64; ++i) {
            ids[i] = std::string(1, static_cast<char>('!' + i));
            out << "$var wire 1 " << ids[i] << " D" << i << " $end\n";
        }
        out << "$upscope $end\n$enddefinitions $end\n";
        std::string step[2];
        for (int level = 0; level < 2; ++level) {
            for (int i = 0; i < 64; ++i) step[level] += std::to_string(level) + ids[i] + "\n";
        }
        for (uint64_t n = 0; n < 5'000'000; ++n) out << '#' << n * 10 << '\n' << step[n % 2];
        return file;
    }();
    return path;
}

struct ChildRun {
    double PeakMb = 0;
    int Status = -1;
};

ChildRun RunChild(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    ChildRun run;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        struct rusage usage {};
        if (wait4(pid, &status, 0, &usage) == pid) {
            run.PeakMb = static_cast<double>(usage.ru_maxrss) / 1024.0;
            run.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
    }
    posix_spawn_file_actions_destroy(&actions);
    return run;
}

}  // namespace

void BM_InflateOnlyFloor(benchmark::State& state) {
    const std::filesystem::path path = RecordingOf(static_cast<int>(state.range(0)));
    uint64_t bytes = 0;
    for (auto _ : state) bytes = InflateSigrokChunks(path).value_or(0);
    state.counters["MB"] = static_cast<double>(bytes) / 1e6;
    state.SetLabel(NameOf(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_InflateOnlyFloor)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->UseRealTime();

// Inflating and collecting the level changes of the named line, without captures or decoding.
void BM_ReadChanges(benchmark::State& state) {
    const std::filesystem::path path = RecordingOf(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(ReadSigrokSession(path, "CC1").Ok);
    state.SetLabel(NameOf(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_ReadChanges)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->UseRealTime();

// The whole opening of the named line and the decoding of every part: what sigrok-cli is held against.
void BM_ConvertAndDecode(benchmark::State& state) {
    size_t expected = 0;
    const std::filesystem::path path = RecordingOf(static_cast<int>(state.range(0)), &expected);
    size_t messages = 0, parts = 0;
    for (auto _ : state) {
        RecordingOpenResult opened = OpenRecording(path, "CC1");
        messages = 0;
        for (const RecordingPart& part : opened.Parts) {
            messages += BuildCaptureRecord(part.Capture).DecodeLists.Packets.size();
        }
        parts = opened.Parts.size();
    }
    state.counters["messages"] = static_cast<double>(messages);
    state.counters["expected"] = static_cast<double>(expected);
    state.counters["parts"] = static_cast<double>(parts);
    state.SetLabel(NameOf(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_ConvertAndDecode)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->UseRealTime();

// The channel found by trying each line with the decoder, as a recording opened without --channel.
void BM_ConvertChoosingTheChannel(benchmark::State& state) {
    const std::filesystem::path path = RecordingOf(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(OpenRecording(path).Parts.size());
    state.SetLabel(NameOf(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_ConvertChoosingTheChannel)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

void BM_SigrokCliDecoder(benchmark::State& state) {
    if (std::system("command -v sigrok-cli >/dev/null 2>&1") != 0) {
        state.SkipWithError("sigrok-cli is not installed");
        return;
    }
    const std::filesystem::path path = RecordingOf(static_cast<int>(state.range(0)));
    std::string command = "sigrok-cli -i '" + path.string() +
                          "' -P usb_power_delivery:cc1=CC1 -A usb_power_delivery=type:src:snk 2>/dev/null";
    size_t lines = 0;
    for (auto _ : state) {
        std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
        lines = 0;
        char buffer[4096];
        while (pipe && std::fgets(buffer, sizeof buffer, pipe.get()) != nullptr) ++lines;
    }
    state.counters["messages"] = static_cast<double>(lines);
    state.SetLabel(NameOf(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_SigrokCliDecoder)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

// Peak memory of `tq740-cli decode` on the large recordings: 0/1 the 64-channel session without
// and with a channel named, 2/3 the 1 GB dump the same way.
void BM_CliPeakMemory(benchmark::State& state) {
    const int which = static_cast<int>(state.range(0));
    const std::filesystem::path path = which < 2 ? Busy64Session() : BigDump();
    std::vector<std::string> args = {TQ740_CLI_PATH, "decode", path.string()};
    if (which % 2 == 1) args.insert(args.end(), {"--channel", "D7"});
    ChildRun run;
    for (auto _ : state) run = RunChild(args);
    state.counters["peak_MB"] = run.PeakMb;
    state.counters["exit"] = run.Status;
    state.counters["file_MB"] = static_cast<double>(std::filesystem::file_size(path)) / 1e6;
    state.SetLabel(std::string(which < 2 ? "64-channel session" : "1 GB dump") +
                   (which % 2 == 1 ? ", --channel D7" : ", channel found"));
}
BENCHMARK(BM_CliPeakMemory)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace tq

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (argc > 1) {
        tq::g_folder = argv[1];
        tq::g_keep = true;
        std::filesystem::create_directories(tq::g_folder);
    } else {
        std::string pattern = (std::filesystem::temp_directory_path() / "tq740-bench-XXXXXX").string();
        tq::g_folder = mkdtemp(pattern.data()) ? pattern : std::string(".");
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (!tq::g_keep) {
        std::error_code ignored;
        std::filesystem::remove_all(tq::g_folder, ignored);
    }
    return 0;
}
