// Decoding a full capture: ~200,000 edges of dense PD traffic (capabilities with six objects,
// requests, accepts, PS_RDY, GoodCRCs) built by the BMC encoder with jitter, as the instrument
// records it. Measures the expansion of the raw records, the decoder, and both as StoreCapture runs
// them; the straightforward expansion through ReadRawRecord is the reference for the fast path.
// The decoder runs with and without its second reading, and on the same traffic with every tenth
// message from a skewed fast transmitter recorded at 4 MHz, which only the second reading finds.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/dense_capture.h"
#include "capture/capture_record.h"
#include "pd/decoder.h"

namespace tq {
namespace {

const std::vector<uint8_t>& Raw() {
    static const std::vector<uint8_t> raw = DenseCapture(42).RawData;
    return raw;
}

const std::vector<uint8_t>& RawEveryTenthSkewed() {
    static const std::vector<uint8_t> raw = DenseCapture(42, 10).RawData;
    return raw;
}

void Counters(benchmark::State& state, size_t edges, size_t packets) {
    state.counters["edges"] = static_cast<double>(edges);
    state.counters["packets"] = static_cast<double>(packets);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * edges));
}

// As StoreCapture does it: a new record's vectors and lists every time.
void BM_ExpandAndDecode(benchmark::State& state) {
    size_t edgeCount = 0, packetCount = 0;
    for (auto _ : state) {
        std::vector<int32_t> edges;
        std::vector<uint16_t> vbus;
        TDecodeLists lists;
        ExpandRawData(Raw(), edges, vbus);
        DecodeCapture(edges, lists);
        benchmark::DoNotOptimize(lists.Packets.data());
        edgeCount = edges.size();
        packetCount = lists.Packets.size();
    }
    Counters(state, edgeCount, packetCount);
}
BENCHMARK(BM_ExpandAndDecode)->Unit(benchmark::kMillisecond);

void BM_ExpandRawData(benchmark::State& state) {
    size_t edgeCount = 0;
    for (auto _ : state) {
        std::vector<int32_t> edges;
        std::vector<uint16_t> vbus;
        ExpandRawData(Raw(), edges, vbus);
        benchmark::DoNotOptimize(edges.data());
        edgeCount = edges.size();
    }
    Counters(state, edgeCount, 0);
}
BENCHMARK(BM_ExpandRawData)->Unit(benchmark::kMillisecond);

// The plain reference: every record through ReadRawRecord, vectors grown as they go.
void BM_ExpandRawDataPlain(benchmark::State& state) {
    const std::vector<uint8_t>& raw = Raw();
    size_t edgeCount = 0;
    for (auto _ : state) {
        std::vector<int32_t> edges{0};
        std::vector<uint16_t> vbus;
        uint32_t now = 0;
        for (size_t pos = 0; pos < raw.size() && edges.size() < static_cast<size_t>(kMaxEdgeTimes);) {
            const RawRecord r = ReadRawRecord(raw, pos);
            if (r.Kind == RawRecordKind::Truncated) break;
            if (r.Kind == RawRecordKind::Interval) {
                now += r.Value;
                edges.push_back(static_cast<int32_t>(now));
            } else if (vbus.size() < static_cast<size_t>(kMaxVbusSamples)) {
                vbus.push_back(static_cast<uint16_t>(r.Value * 10));
            }
            pos += r.Length;
        }
        benchmark::DoNotOptimize(edges.data());
        edgeCount = edges.size();
    }
    Counters(state, edgeCount, 0);
}
BENCHMARK(BM_ExpandRawDataPlain)->Unit(benchmark::kMillisecond);

void DecodeCaptureOf(benchmark::State& state, const std::vector<uint8_t>& raw, TBitRecovery recovery) {
    std::vector<int32_t> edges;
    std::vector<uint16_t> vbus;
    ExpandRawData(raw, edges, vbus);
    size_t packetCount = 0, recovered = 0;
    for (auto _ : state) {
        TDecodeLists lists;
        DecodeCapture(edges, lists, recovery);
        benchmark::DoNotOptimize(lists.Packets.data());
        packetCount = lists.Packets.size();
        recovered = 0;
        for (const TPdPacket& p : lists.Packets) recovered += p.Recovered;
    }
    Counters(state, edges.size(), packetCount);
    state.counters["recovered"] = static_cast<double>(recovered);
}

void BM_DecodeCapture(benchmark::State& state) {
    DecodeCaptureOf(state, Raw(), TBitRecovery::On);
}
BENCHMARK(BM_DecodeCapture)->Unit(benchmark::kMillisecond);

// The fixed windows alone: what the second reading's look over the capture costs where it finds nothing.
void BM_DecodeCaptureFixedWindowsOnly(benchmark::State& state) {
    DecodeCaptureOf(state, Raw(), TBitRecovery::Off);
}
BENCHMARK(BM_DecodeCaptureFixedWindowsOnly)->Unit(benchmark::kMillisecond);

// Every tenth message read again: what recovery costs.
void BM_DecodeCaptureEveryTenthRecovered(benchmark::State& state) {
    DecodeCaptureOf(state, RawEveryTenthSkewed(), TBitRecovery::On);
}
BENCHMARK(BM_DecodeCaptureEveryTenthRecovered)->Unit(benchmark::kMillisecond);

void BM_DecodeCaptureEveryTenthFixedWindowsOnly(benchmark::State& state) {
    DecodeCaptureOf(state, RawEveryTenthSkewed(), TBitRecovery::Off);
}
BENCHMARK(BM_DecodeCaptureEveryTenthFixedWindowsOnly)->Unit(benchmark::kMillisecond);

// The decoder into lists that keep their storage from the previous capture.
void BM_DecodeCaptureReusedLists(benchmark::State& state) {
    std::vector<int32_t> edges;
    std::vector<uint16_t> vbus;
    ExpandRawData(Raw(), edges, vbus);
    TDecodeLists lists;
    for (auto _ : state) {
        DecodeCapture(edges, lists);
        benchmark::DoNotOptimize(lists.Packets.data());
    }
    Counters(state, edges.size(), lists.Packets.size());
}
BENCHMARK(BM_DecodeCaptureReusedLists)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tq

BENCHMARK_MAIN();
