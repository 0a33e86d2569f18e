#pragma once
// What the power chart shows, without windows: the time windows to choose from, the span on
// screen (following the newest readings, or held while paused), the value axes (scaled to the
// data or held), the reading under the cursor and the capture mark under a click.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "link/reading_columns.h"
#include "link/reading_history.h"

namespace tq {

inline constexpr std::array<int64_t, 6> kChartWindowsMs = {10000, 30000, 60000, 120000, 300000, 600000};
inline constexpr int kDefaultChartWindow = 2;  // one minute

// A value axis in thousandths (mV, mA, mW): from Low to High with a grid line every Step.
struct AxisRange {
    int32_t Low = 0;
    int32_t High = 1000;
    int32_t Step = 200;

    bool operator==(const AxisRange&) const = default;
};

// The smallest range of 1-2-5 steps (two to five of them) that holds [min, max]; a flat or
// narrow trace is shown at least minimumSpan high, centred.
AxisRange NiceRange(int32_t min, int32_t max, int32_t minimumSpan);
// The axis the columns' values of one quantity need, with room above and below the trace and
// never below zero for values that are all zero or more; the quantity's resting axis when no
// column holds data.
AxisRange DataRange(std::span<const ReadingColumn> columns, PowerQuantity quantity);
AxisRange RestingRange(PowerQuantity quantity);
// Decimals a label needs at this step ("5", "5.5", "5.25", "5.125" V).
int AxisDecimals(int32_t step);

// The grid of the time axis: a 1-2-5 step in ms giving four to ten lines over the span.
int64_t TimeGridStep(int64_t spanMs);

// "-12.3 s  5.012V  1.503A  7.5W": the reading's time before the right edge, and its values as the
// reading panels show them.
std::string CursorText(const TimedReading& reading, int64_t rightEdgeMs);

class PowerChartState {
public:
    int WindowIndex() const { return window_; }
    int64_t SpanMs() const { return kChartWindowsMs[static_cast<size_t>(window_)]; }
    void SetWindowIndex(int index);

    bool Paused() const { return paused_; }
    // Pausing holds the right edge where it is now; the readings go on being kept.
    void SetPaused(bool paused, int64_t nowMs);
    // The right edge: now, or where the pause held it.
    int64_t RightEdge(int64_t nowMs) const { return paused_ ? heldEdge_ : nowMs; }
    int64_t LeftEdge(int64_t nowMs) const { return RightEdge(nowMs) - SpanMs(); }

    bool Autoscale() const { return autoscale_; }
    // Turned off, the axes stay as they were last scaled.
    void SetAutoscale(bool on) { autoscale_ = on; }
    const AxisRange& Axis(PowerQuantity q) const { return axes_[static_cast<size_t>(q)]; }
    // With autoscale on, each axis is fitted to the columns shown.
    void FitAxes(std::span<const ReadingColumn> columns);

private:
    int window_ = kDefaultChartWindow;
    bool paused_ = false;
    int64_t heldEdge_ = 0;
    bool autoscale_ = true;
    std::array<AxisRange, kPowerQuantities> axes_ = {RestingRange(PowerQuantity::Vbus),
                                                     RestingRange(PowerQuantity::Current),
                                                     RestingRange(PowerQuantity::Power)};
};

// The x of a time in a chart `width` pixels wide showing [from, from + span).
double ChartX(int64_t timeMs, int64_t from, int64_t span, int width);

// The reading nearest to the time under pixel x (within the join gap); none where there is none.
std::optional<TimedReading> ReadingUnderCursor(const ReadingHistory& history, int64_t from, int64_t span,
                                               int width, int x);

// The capture mark drawn within `tolerance` pixels of x (the nearest one).
std::optional<CaptureMark> MarkUnderCursor(const ReadingHistory& history, int64_t from, int64_t span,
                                           int width, int x, int tolerance = 4);

}  // namespace tq
