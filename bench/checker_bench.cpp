// The protocol checker on a full capture of dense PD traffic (~200,000 edges, bench/dense_capture.h),
// as it runs on every capture that arrives: aim well under a millisecond. The dense capture's GoodCRCs
// do not match their messages' IDs, so it also measures a report with many findings.
#include <benchmark/benchmark.h>

#include "bench/dense_capture.h"
#include "capture/capture_record.h"
#include "checker/checker.h"
#include "pd/capture_analysis.h"

namespace tq {
namespace {

const TCaptureRecord& Dense() {
    static const TCaptureRecord record = BuildCaptureRecord(DenseCapture(42));
    return record;
}

void BM_CheckDenseCapture(benchmark::State& state) {
    const TCaptureRecord& record = Dense();
    size_t findings = 0;
    for (auto _ : state) {
        TCheckReport report = CheckCapture(record);
        benchmark::DoNotOptimize(report.Findings.data());
        findings = report.Findings.size();
    }
    state.counters["edges"] = static_cast<double>(record.EdgeCount());
    state.counters["packets"] = static_cast<double>(record.DecodeLists.Packets.size());
    state.counters["findings"] = static_cast<double>(findings);
}
BENCHMARK(BM_CheckDenseCapture)->Unit(benchmark::kMicrosecond);

// The capture's analysis (delivery, sessions, contracts), made once as the capture enters a slot and
// read by the checker and every view: it should cost no more than the checker's run.
void BM_AnalyseDenseCapture(benchmark::State& state) {
    const TCaptureRecord& record = Dense();
    for (auto _ : state) {
        TCaptureAnalysis analysis = AnalyseCapture(record.DecodeLists.Packets, record.Duration());
        benchmark::DoNotOptimize(analysis.Packets.data());
    }
    state.counters["packets"] = static_cast<double>(record.DecodeLists.Packets.size());
}
BENCHMARK(BM_AnalyseDenseCapture)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tq

BENCHMARK_MAIN();
