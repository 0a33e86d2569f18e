// The full decode beside the designed analysis tree over the dense capture: every packet decoded (as
// `tq740-cli decode --json` does) and one packet shown (as the pane does when a row is clicked: the
// packets before it are passed through for their chunks and capabilities, the last one decoded).
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/dense_capture.h"
#include "pd/analysis_tree.h"
#include "pd/decoder.h"
#include "pd/pd_full_decode.h"

namespace tq {
namespace {

const std::vector<TPdPacket>& Packets() {
    static const std::vector<TPdPacket> packets = [] {
        TStoredCapture capture = DenseCapture(42);
        std::vector<int32_t> edges;
        std::vector<uint16_t> vbus;
        ExpandRawData(capture.RawData, edges, vbus);
        TDecodeLists lists;
        DecodeCapture(edges, lists);
        return lists.Packets;
    }();
    return packets;
}

void Counters(benchmark::State& state, size_t packets) {
    state.counters["packets"] = static_cast<double>(packets);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * packets));
}

void BM_DesignedTreeOfEveryPacket(benchmark::State& state) {
    for (auto _ : state) {
        for (const TPdPacket& packet : Packets()) {
            TAnalysisTree tree = BuildAnalysisTree(packet);
            benchmark::DoNotOptimize(tree.Nodes.data());
        }
    }
    Counters(state, Packets().size());
}
BENCHMARK(BM_DesignedTreeOfEveryPacket)->Unit(benchmark::kMillisecond);

void BM_FullDecodeOfEveryPacket(benchmark::State& state) {
    for (auto _ : state) {
        std::vector<TPdDecode> decodes = DecodeAllPackets(Packets());
        benchmark::DoNotOptimize(decodes.data());
    }
    Counters(state, Packets().size());
}
BENCHMARK(BM_FullDecodeOfEveryPacket)->Unit(benchmark::kMillisecond);

void BM_DesignedTreeOfTheLastPacket(benchmark::State& state) {
    for (auto _ : state) {
        TAnalysisTree tree = BuildAnalysisTree(Packets().back());
        benchmark::DoNotOptimize(tree.Nodes.data());
    }
    Counters(state, 1);
}
BENCHMARK(BM_DesignedTreeOfTheLastPacket)->Unit(benchmark::kMicrosecond);

void BM_FullDecodeOfTheLastPacket(benchmark::State& state) {
    for (auto _ : state) {
        TPdDecode decode = DecodePacketAt(Packets(), Packets().size() - 1);
        benchmark::DoNotOptimize(decode.Fields.data());
    }
    Counters(state, 1);
}
BENCHMARK(BM_FullDecodeOfTheLastPacket)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tq

BENCHMARK_MAIN();
