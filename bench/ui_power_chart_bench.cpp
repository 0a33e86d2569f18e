// Repainting the power chart: ten minutes of readings at 1,000 a second (600,000, the ring full)
// into a 1260 x 300 chart at each time window, the whole paint (decimation, axes, grid, traces,
// capture marks) into an image as the widget paints. Beside it the decimation alone, fast and
// plain. Aim: a repaint of the ten-minute window under 2 ms.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <cmath>
#include <memory>
#include <vector>

#include "link/power_chart.h"
#include "link/reading_columns.h"
#include "link/reading_history.h"
#include "link/ui/power_chart_painter.h"

namespace tq {
namespace {

// A charger stepping between 5, 9, 15 and 20 V every 30 s with ripple and a load that wanders,
// and a capture every 30 s.
const ReadingHistory& TenMinutes() {
    static const std::unique_ptr<ReadingHistory> history = [] {
        auto h = std::make_unique<ReadingHistory>();
        constexpr int32_t kLevels[] = {5000, 9000, 15000, 20000};
        for (int64_t t = 0; t < kReadingHistoryMs; ++t) {
            const int32_t level = kLevels[(t / 30000) % 4];
            const int32_t ripple = static_cast<int32_t>(40 * std::sin(static_cast<double>(t) * 0.7));
            const int32_t load = 1500 + static_cast<int32_t>(500 * std::sin(static_cast<double>(t) / 7000.0));
            h->AddAt(t, level + ripple, load + ripple / 4);
        }
        return h;
    }();
    return *history;
}

void BM_RepaintChart(benchmark::State& state) {
    const ReadingHistory& history = TenMinutes();
    PowerChartState chart;
    chart.SetWindowIndex(static_cast<int>(state.range(0)));
    QImage image(1260, 300, QImage::Format_RGB32);
    std::vector<ReadingColumn> columns;
    for (auto _ : state) {
        QPainter painter(&image);
        PaintPowerChart(painter, image.size(), history, chart, history.NewestTime() + 1, columns, 600);
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["readings"] = static_cast<double>(history.Size());
    state.counters["window_s"] = static_cast<double>(chart.SpanMs()) / 1000.0;
}
BENCHMARK(BM_RepaintChart)->DenseRange(0, 5)->Unit(benchmark::kMillisecond);

// The decimation of the ten-minute window to 1,204 columns: fast (1) and plain (0).
void BM_Decimate(benchmark::State& state) {
    const ReadingHistory& history = TenMinutes();
    std::vector<ReadingColumn> columns(1204);
    const bool fast = state.range(0) != 0;
    for (auto _ : state) {
        if (fast) {
            DecimateReadings(history, 0, kReadingHistoryMs, columns);
        } else {
            DecimateReadingsPlain(history, 0, kReadingHistoryMs, columns);
        }
        benchmark::DoNotOptimize(columns.data());
    }
}
BENCHMARK(BM_Decimate)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tq

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
