// Decoding a full capture: ~200,000 edges of dense PD traffic (capabilities with six objects,
// requests, accepts, PS_RDY, GoodCRCs) built by the BMC encoder with jitter, as the instrument
// records it. Measures the expansion of the raw records, the decoder, and both as StoreCapture runs
// them; the straightforward expansion through ReadRawRecord is the reference for the fast path.
#include <benchmark/benchmark.h>

#include <vector>

#include "capture/capture_record.h"
#include "pd/bmc_encoder.h"
#include "pd/decoder.h"

namespace tq {
namespace {

std::vector<uint8_t> DenseCaptureRaw() {
    const EncodedMessage conversation[] = {
        {0, 0x61A1, {0x0A01912C, 0x0002D12C, 0x0003C12C, 0x0004B12C, 0x00064145, 0xC1A4213C}},
        {0, 0x0041, {}},
        {0, 0x1082, {0x5304B12C}},
        {0, 0x0241, {}},
        {0, 0x03A3, {}},
        {0, 0x0441, {}},
        {0, 0x05A6, {}},
        {0, 0x0641, {}},
        {1, 0x118F, {0xFF008001}},
        {0, 0x0841, {}},
    };
    CaptureBuilder builder(42, 1.5);
    builder.SetVbus(5000);
    builder.AddIdle(3000);
    for (int round = 0;; ++round) {
        for (const EncodedMessage& m : conversation) {
            if (builder.EdgeCount() + 700 > static_cast<size_t>(kMaxEdgeTimes)) return builder.RawData();
            builder.AddMessage(m);
            builder.AddIdle(300 + 97 * (round % 7));
        }
        if (round % 20 == 19) builder.AddReset(kHardReset);
    }
}

const std::vector<uint8_t>& Raw() {
    static const std::vector<uint8_t> raw = DenseCaptureRaw();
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

void BM_DecodeCapture(benchmark::State& state) {
    std::vector<int32_t> edges;
    std::vector<uint16_t> vbus;
    ExpandRawData(Raw(), edges, vbus);
    size_t packetCount = 0;
    for (auto _ : state) {
        TDecodeLists lists;
        DecodeCapture(edges, lists);
        benchmark::DoNotOptimize(lists.Packets.data());
        packetCount = lists.Packets.size();
    }
    Counters(state, edges.size(), packetCount);
}
BENCHMARK(BM_DecodeCapture)->Unit(benchmark::kMillisecond);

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
