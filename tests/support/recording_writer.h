#pragma once
// Writes logic-analyser recordings of CC lines for the tests and benchmarks: the edge times of a
// capture sampled at a given rate, stored as a sigrok session (.sr) or a value change dump (.vcd).
#include <zip.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace tq::testing {

// One recorded line: its level before the first edge and its edge times in ticks (0.1 us).
struct RecordedLine {
    std::string Name;
    int StartLevel = 0;
    std::vector<int64_t> EdgeTicks;
};

struct SampledRecording {
    uint64_t Rate = 24'000'000;
    int64_t DurationTicks = 0;
    std::vector<RecordedLine> Lines;  // line i is bit i of a sample
};

// Samples of one byte each (at most 8 lines): bit i is line i's level at sample time.
inline std::vector<uint8_t> SampleBytes(const SampledRecording& sampled) {
    uint64_t count = static_cast<uint64_t>(static_cast<unsigned __int128>(sampled.DurationTicks) *
                                           sampled.Rate / 10'000'000u);
    std::vector<uint8_t> samples(count);
    for (size_t bit = 0; bit < sampled.Lines.size(); ++bit) {
        const RecordedLine& line = sampled.Lines[bit];
        int level = line.StartLevel;
        size_t next = 0;
        for (uint64_t n = 0; n < count; ++n) {
            // Sample n is taken at n / Rate seconds; an edge at or before it has happened.
            auto tick10 = static_cast<unsigned __int128>(n) * 10'000'000u;
            while (next < line.EdgeTicks.size() &&
                   static_cast<unsigned __int128>(line.EdgeTicks[next]) * sampled.Rate <= tick10) {
                level ^= 1;
                ++next;
            }
            samples[n] |= static_cast<uint8_t>(level << bit);
        }
    }
    return samples;
}

inline std::string SigrokMetadata(const SampledRecording& sampled, int unitSize = 1) {
    std::string text = "[global]\nsigrok version=0.5.2\n\n[device 1]\ncapturefile=logic-1\n";
    text += "total probes=" + std::to_string(sampled.Lines.size()) + "\n";
    text += "samplerate=" + std::to_string(sampled.Rate / 1000) + " kHz\ntotal analog=0\n";
    for (size_t i = 0; i < sampled.Lines.size(); ++i) {
        text += "probe" + std::to_string(i + 1) + "=" + sampled.Lines[i].Name + "\n";
    }
    text += "unitsize=" + std::to_string(unitSize) + "\n";
    return text;
}

// Writes a zip of named members (the content is copied into the archive), each compressed with
// the given method.
inline bool WriteZip(const std::filesystem::path& path,
                     const std::vector<std::pair<std::string, std::string>>& members,
                     int32_t method = ZIP_CM_DEFAULT) {
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (archive == nullptr) return false;
    for (const auto& [name, content] : members) {
        // An empty member gets no buffer: libzip would not free one it never holds on to.
        void* copy = content.empty() ? nullptr : std::malloc(content.size());
        if (copy) std::memcpy(copy, content.data(), content.size());
        zip_source_t* source = zip_source_buffer(archive, copy, content.size(), copy ? 1 : 0);
        zip_int64_t index =
            source == nullptr ? -1 : zip_file_add(archive, name.c_str(), source, ZIP_FL_OVERWRITE);
        if (index < 0 || zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), method, 0) < 0) {
            if (index < 0) zip_source_free(source);
            zip_discard(archive);
            return false;
        }
    }
    return zip_close(archive) == 0;
}

// A session file: "version", "metadata" and the samples in chunks of chunkBytes.
inline bool WriteSigrokSession(const std::filesystem::path& path, const SampledRecording& sampled,
                               size_t chunkBytes = size_t{4} << 20, int32_t method = ZIP_CM_DEFAULT) {
    std::vector<uint8_t> samples = SampleBytes(sampled);
    std::vector<std::pair<std::string, std::string>> members = {{"version", "2"},
                                                                {"metadata", SigrokMetadata(sampled)}};
    for (size_t at = 0, n = 1; at < samples.size(); at += chunkBytes, ++n) {
        size_t length = std::min(chunkBytes, samples.size() - at);
        members.emplace_back("logic-1-" + std::to_string(n),
                             std::string(reinterpret_cast<const char*>(samples.data() + at), length));
    }
    return WriteZip(path, members, method);
}

// A dump with a 1 ns timescale; each line is a one-bit wire, ids '!', '"', ...
inline std::string VcdText(const SampledRecording& sampled, const std::string& timescale = "1ns") {
    std::string text = "$date today $end\n$timescale " + timescale + " $end\n$scope module probe $end\n";
    for (size_t i = 0; i < sampled.Lines.size(); ++i) {
        text += "$var wire 1 " + std::string(1, static_cast<char>('!' + i)) + " " + sampled.Lines[i].Name +
                " $end\n";
    }
    text += "$upscope $end\n$enddefinitions $end\n#0\n$dumpvars\n";
    for (size_t i = 0; i < sampled.Lines.size(); ++i) {
        text += std::to_string(sampled.Lines[i].StartLevel) + static_cast<char>('!' + i) + "\n";
    }
    text += "$end\n";
    // Merge the lines' edges in time order; 1 tick = 100 ns.
    std::vector<std::pair<int64_t, size_t>> edges;
    for (size_t i = 0; i < sampled.Lines.size(); ++i) {
        for (int64_t t : sampled.Lines[i].EdgeTicks) edges.emplace_back(t, i);
    }
    std::sort(edges.begin(), edges.end());
    std::vector<int> level;
    for (const RecordedLine& line : sampled.Lines) level.push_back(line.StartLevel);
    int64_t last = -1;
    for (auto [t, i] : edges) {
        if (t != last) text += "#" + std::to_string(t * 100) + "\n";
        last = t;
        level[i] ^= 1;
        text += std::to_string(level[i]) + static_cast<char>('!' + i) + "\n";
    }
    text += "#" + std::to_string(sampled.DurationTicks * 100) + "\n";
    return text;
}

inline void WriteVcd(const std::filesystem::path& path, const SampledRecording& sampled) {
    std::ofstream(path, std::ios::binary) << VcdText(sampled);
}

// The absolute edge ticks of a capture's edge times (element 0, the start, is not an edge; the last
// element ends the capture and is not an edge either).
inline std::vector<int64_t> EdgesOfCapture(const std::vector<int32_t>& edgeTimes, int64_t offset = 0) {
    std::vector<int64_t> edges;
    for (size_t i = 1; i + 1 < edgeTimes.size(); ++i) edges.push_back(edgeTimes[i] + offset);
    return edges;
}

}  // namespace tq::testing
