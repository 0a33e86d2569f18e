// Captures written for other tools, from a full capture of dense traffic (close to 200,000 edges,
// VBUS sampled): the pcapng file of its messages, the sigrok session of its samples and its value
// change dump. The floor the session is measured against: zlib (fastest level, one stream) on the same
// samples, without the archive around them.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "bench/dense_capture.h"
#include "capture/capture_record.h"
#include "interchange/pcapng_export.h"
#include "interchange/sigrok_writer.h"
#include "interchange/vcd_writer.h"

namespace tq {

const TCaptureRecord& Dense() {
    static const TCaptureRecord record = BuildCaptureRecord(DenseCapture(42));
    return record;
}

void BM_Pcapng(benchmark::State& state) {
    size_t bytes = 0;
    for (auto _ : state) bytes = CapturePcapng(Dense()).size();
    state.counters["edges"] = Dense().EdgeCount();
    state.counters["packets"] = static_cast<double>(Dense().DecodeLists.Packets.size());
    state.counters["kB"] = static_cast<double>(bytes) / 1e3;
}
BENCHMARK(BM_Pcapng)->Unit(benchmark::kMillisecond);

void BM_SigrokSession(benchmark::State& state) {
    size_t bytes = 0;
    for (auto _ : state) bytes = CaptureSigrokSession(Dense()).size();
    state.counters["samples"] = Dense().Duration();
    state.counters["kB"] = static_cast<double>(bytes) / 1e3;
}
BENCHMARK(BM_SigrokSession)->Unit(benchmark::kMillisecond);

// zlib deflating the session's samples (logic bytes, then VBUS floats for the same ticks), made once.
void BM_ZlibOnTheSameSamples(benchmark::State& state) {
    const TCaptureRecord& record = Dense();
    const auto ticks = static_cast<size_t>(record.Duration());
    std::vector<uint8_t> samples(ticks * (1 + sizeof(float)));
    FillLogicSamples(record, 0, std::span(samples.data(), ticks));
    for (size_t t = 0; t < ticks; ++t) {
        const size_t sample = std::min(t / kTicksPerVbusSample, record.VbusSamples.size() - 1);
        const float volts = static_cast<float>(record.VbusSamples[sample]) / 1000.0f;
        std::memcpy(samples.data() + ticks + t * sizeof(float), &volts, sizeof volts);
    }
    std::vector<uint8_t> out(compressBound(samples.size()));
    uLongf length = 0;
    for (auto _ : state) {
        length = out.size();
        compress2(out.data(), &length, samples.data(), samples.size(), Z_BEST_SPEED);
    }
    state.counters["MB"] = static_cast<double>(samples.size()) / 1e6;
    state.counters["kB"] = static_cast<double>(length) / 1e3;
}
BENCHMARK(BM_ZlibOnTheSameSamples)->Unit(benchmark::kMillisecond);

void BM_Vcd(benchmark::State& state) {
    size_t bytes = 0;
    for (auto _ : state) bytes = CaptureVcd(Dense()).size();
    state.counters["kB"] = static_cast<double>(bytes) / 1e3;
}
BENCHMARK(BM_Vcd)->Unit(benchmark::kMillisecond);

}  // namespace tq

BENCHMARK_MAIN();
