// Rendering WaveBitmap with ten full captureSlots: each ~200,000 edges of dense PD traffic built by the BMC
// encoder with jitter and decoded as StoreCapture does, at zoom items 0, 6, 15 and 29 and at the
// start, the middle and the end of the captures. 1260 x 591 is the main window's client size (four
// bands on the picture); 1260 x 1600 shows all ten. The straightforward walk over every interval
// and item (no bisection, no jumps) is the reference for the fast one.
#include <benchmark/benchmark.h>

#include <QApplication>

#include <memory>
#include <vector>

#include "bench/dense_capture.h"
#include "capture/capture_intake.h"
#include "capture/capture_slots.h"
#include "capture/ui/wave_bitmap.h"
#include "capture/waveform_walk.h"

namespace tq {
namespace {

const CaptureSlots& TenFullSlots() {
    static const std::unique_ptr<CaptureSlots> full = [] {
        auto s = std::make_unique<CaptureSlots>();
        for (uint32_t i = 0; i < kSlotCount; ++i)
            TakeCapture(*s, DenseCapture(100 + i), CaptureAcceptance{.ValidWaveOnly = false});
        return s;
    }();
    return *full;
}

constexpr int kZoomItems[] = {0, 6, 15, 29};

// Arguments: zoom item, scroll place (0 start, 1 middle, 2 end), height.
void BM_RenderWaveform(benchmark::State& state) {
    const CaptureSlots& captureSlots = TenFullSlots();
    const int zoomItem = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(2));
    const int32_t zoom = ZoomOfItem(zoomItem);
    const int64_t content = LongestCaptureDuration(captureSlots) / zoom;
    const int64_t places[] = {0, content / 2, std::max<int64_t>(0, content - 1260 / 2)};
    WaveViewState view;
    view.ZoomItem = zoomItem;
    view.Position = places[state.range(1)];
    view.MeasureMode = true;
    view.MarkerA = static_cast<int32_t>(view.Position * zoom + 3000);
    WaveDisplaySettings settings;
    WaveBitmap bitmap;
    bitmap.Resize(QSize(1260, height));
    for (auto _ : state) {
        bitmap.Render(captureSlots, view, settings);
        benchmark::DoNotOptimize(bitmap.Image().constBits());
    }
    state.counters["edges"] = static_cast<double>(captureSlots[0].EdgeCount());
    state.counters["bits"] = static_cast<double>(captureSlots[0].DecodeLists.Bits.size());
    state.counters["packets"] = static_cast<double>(captureSlots[0].DecodeLists.Packets.size());
}
BENCHMARK(BM_RenderWaveform)
    ->ArgsProduct({{0, 6, 15, 29}, {0, 1, 2}, {591}})
    ->ArgsProduct({{0, 6, 15, 29}, {1}, {1600}})
    ->Unit(benchmark::kMillisecond);

// The walk over one band's intervals alone: with bisection and jumps, and one by one.
void BM_WalkLevels(benchmark::State& state) {
    const CaptureSlots& captureSlots = TenFullSlots();
    const std::span<const int32_t> edges(captureSlots[0].EdgeTimes);
    const int32_t zoom = ZoomOfItem(static_cast<int>(state.range(0)));
    const bool fast = state.range(1) != 0;
    const int64_t position = edges.back() / zoom / 2;
    const bool ascending = fast && EdgesAscend(edges);  // a render remembers it per capture
    for (auto _ : state) {
        int64_t sum = 0;
        WalkLevels(edges, ascending, 1260, position, zoom, [&](const LevelSpan& s) { sum += s.X1; });
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_WalkLevels)->ArgsProduct({{0, 6, 15, 29}, {1, 0}})->Unit(benchmark::kMicrosecond);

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
