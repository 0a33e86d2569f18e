/*
 * Works out the chart's axes and cursor hits from plain numbers. NiceRange snaps a value axis to
 * 1-2-5 steps, DataRange pads the data's extent and keeps non-negative data off negative values,
 * and PowerChartState holds the window, the pause edge and the axes it refits while autoscale is
 * on. The time grid uses the same step search. The cursor functions map a pixel to a time and pick
 * the nearest reading or capture mark inside the shown span.
 */
#include "link/power_chart.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "link/live_reading_values.h"
#include "misc/number_text.h"

namespace tq {

namespace {

// The 1-2-5 steps from 1 to 10^9 (thousandths or milliseconds).
template <typename Fits>
int64_t FirstNiceStep(Fits fits) {
    // Tries 1, 2, 5, 10, 20, 50 ... in rising order and returns the first that fits, so the
    // smallest fitting step wins; 10^9 when none does.
    for (int64_t decade = 1; decade <= 1000000000; decade *= 10) {
        for (int64_t m : {1, 2, 5}) {
            if (fits(m * decade)) return m * decade;
        }
    }
    return 1000000000;
}

// Rounds towards minus infinity even for negative v, where integer division rounds towards zero:
// FloorTo(-150, 100) has q = -1, -100 > -150, so -200.
int64_t FloorTo(int64_t v, int64_t step) {
    const int64_t q = v / step;
    return (q * step > v ? q - 1 : q) * step;
}

// CeilTo(150, 100): q = 1 and 100 < 150, so 200; for -150, q = -1 and -100 is kept.
int64_t CeilTo(int64_t v, int64_t step) {
    const int64_t q = v / step;
    return (q * step < v ? q + 1 : q) * step;
}

}  // namespace

AxisRange NiceRange(int32_t min, int32_t max, int32_t minimumSpan) {
    int64_t low = std::min(min, max);
    int64_t high = std::max(min, max);
    // Example: min 4990, max 5010, minimumSpan 100 gives centre 5000, low 4950 and high 5050; step
    // 20 needs 4940 to 5060 (six steps), step 50 fits, so {4950, 5050, 50}.
    if (high - low < minimumSpan) {
        const int64_t centre = low + (high - low) / 2;
        low = centre - minimumSpan / 2;
        high = low + minimumSpan;
    }
    constexpr int kMostSteps = 5;
    const int64_t step =
        FirstNiceStep([&](int64_t s) { return CeilTo(high, s) - FloorTo(low, s) <= kMostSteps * s; });
    low = FloorTo(low, step);
    high = CeilTo(high, step);
    // Rounding outward can pass the int32 range, so the ends are clamped before narrowing.
    constexpr int64_t kMost = std::numeric_limits<int32_t>::max();
    return {static_cast<int32_t>(std::clamp(low, -kMost, kMost)),
            static_cast<int32_t>(std::clamp(high, -kMost, kMost)), static_cast<int32_t>(step)};
}

AxisRange RestingRange(PowerQuantity quantity) {
    switch (quantity) {
        case PowerQuantity::Vbus:
            return {0, 5000, 1000};
        case PowerQuantity::Current:
            return {0, 1000, 200};
        case PowerQuantity::Power:
            return {0, 5000, 1000};
    }
    // Reached only for a value outside the enum: the AxisRange defaults.
    return {};
}

AxisRange DataRange(std::span<const ReadingColumn> columns, PowerQuantity quantity) {
    const size_t q = static_cast<size_t>(quantity);
    int32_t low = std::numeric_limits<int32_t>::max();
    int32_t high = std::numeric_limits<int32_t>::min();
    for (const ReadingColumn& c : columns) {
        if (!c.HasData) continue;
        low = std::min(low, c.Values[q].Min);
        high = std::max(high, c.Values[q].Max);
    }
    // No column had data, so low is still above high.
    if (low > high) return RestingRange(quantity);
    // 100 mV, 50 mA, 100 mW: noise below that is not blown up to the full height.
    constexpr std::array<int32_t, kPowerQuantities> kMinimumSpans = {100, 50, 100};
    // A tenth of the span above and below, so a trace never runs along the frame; values that are
    // all zero or more (VBUS always, current and power unless they flow back) keep the axis at or
    // above zero, so a detached charger's 0 V is not drawn above a "-0.05" label.
    const int64_t pad = std::max<int64_t>(int64_t{high} - low, kMinimumSpans[q]) / 10;
    // Example: 4900 to 5100 mV gives pad 20 and NiceRange(4880, 5120, 100); step 50 needs six
    // steps, step 100 fits, so {4800, 5200, 100}.
    const int64_t paddedLow = low >= 0 ? std::max<int64_t>(0, low - pad) : low - pad;
    const int64_t paddedHigh = high + pad;
    constexpr int64_t kMost = std::numeric_limits<int32_t>::max();
    AxisRange range = NiceRange(static_cast<int32_t>(std::max(paddedLow, -kMost)),
                                static_cast<int32_t>(std::min(paddedHigh, kMost)), kMinimumSpans[q]);
    // NiceRange can still reach below zero: 0 to 10 mA pads to 0..15, is widened to -18..32 by the
    // minimum span and becomes {-20, 40, 20}; it is shifted to 0..60, keeping its height.
    if (low >= 0 && range.Low < 0) {
        range.High -= range.Low;
        range.Low = 0;
    }
    return range;
}

int AxisDecimals(int32_t step) {
    int decimals = 0;
    // Counts which of 1000, 100, 10 fail to divide the step: 250 is no multiple of 1000 or 100 but
    // is of 10, so two decimals.
    for (int32_t unit = 1000; decimals < 3 && step % unit != 0; unit /= 10) ++decimals;
    return decimals;
}

int64_t TimeGridStep(int64_t spanMs) {
    // The smallest 1-2-5 step with at most ten intervals: a 60000 ms span would need twelve at
    // 5000, so it gets 10000 (six).
    return FirstNiceStep([&](int64_t s) { return spanMs <= 10 * s; });
}

std::string CursorText(const TimedReading& reading, int64_t rightEdgeMs) {
    // Only VBUS volts and amps are set; the power text follows from them in ReadingPanelTexts, and
    // only the first three panels are used.
    LiveReadingValues values;
    values.VbusMillivolts = reading.Millivolts;
    values.VbusMilliamps = reading.Milliamps;
    const std::array<std::string, 7> panels = ReadingPanelTexts(values);
    return FormatScaled(reading.TimeMs - rightEdgeMs, 3, 3) + " s  " + panels[0] + "  " + panels[1] + "  " +
           panels[2];
}

void PowerChartState::SetWindowIndex(int index) {
    // An index out of range is clamped to the first or last window.
    window_ = std::clamp(index, 0, static_cast<int>(kChartWindowsMs.size()) - 1);
}

void PowerChartState::SetPaused(bool paused, int64_t nowMs) {
    // Only the change into pause takes the edge, so pausing while paused keeps the held one.
    if (paused && !paused_) heldEdge_ = nowMs;
    paused_ = paused;
}

void PowerChartState::FitAxes(std::span<const ReadingColumn> columns) {
    if (!autoscale_) return;
    for (int q = 0; q < kPowerQuantities; ++q)
        axes_[static_cast<size_t>(q)] = DataRange(columns, static_cast<PowerQuantity>(q));
}

double ChartX(int64_t timeMs, int64_t from, int64_t span, int width) {
    // Example: span 60000 and width 600 put a time 30000 ms after from at x = 300.
    return static_cast<double>(timeMs - from) * width / static_cast<double>(span);
}

std::optional<TimedReading> ReadingUnderCursor(const ReadingHistory& history, int64_t from, int64_t span,
                                               int width, int x) {
    if (width <= 0 || span <= 0 || history.Empty()) return std::nullopt;
    // The middle of the pixel's column.
    const int64_t t = from + (2 * static_cast<int64_t>(x) + 1) * span / (2 * static_cast<int64_t>(width));
    const size_t after = history.LowerBound(t);
    std::optional<size_t> best;
    // Since times rise, only the first reading at or after t and the one before it can be nearest.
    for (size_t i : {after, after - 1}) {
        if (i >= history.Size()) continue;  // also after - 1 when after is 0
        const int64_t time = history.TimeAt(i);
        if (time < from || time >= from + span || std::llabs(time - t) > kReadingJoinGapMs) continue;
        // On equal distance the reading at or after t, checked first, is kept.
        if (!best || std::llabs(time - t) < std::llabs(history.TimeAt(*best) - t)) best = i;
    }
    if (!best) return std::nullopt;
    return history.At(*best);
}

std::optional<CaptureMark> MarkUnderCursor(const ReadingHistory& history, int64_t from, int64_t span,
                                           int width, int x, int tolerance) {
    std::optional<CaptureMark> best;
    // Distances are from the pixel's centre x + 0.5 and may reach tolerance + 0.5; with <= a later
    // mark at the same distance replaces an earlier one.
    double bestDistance = tolerance + 0.5;
    for (const CaptureMark& mark : history.Marks()) {
        if (mark.TimeMs < from || mark.TimeMs >= from + span) continue;
        const double distance = std::abs(ChartX(mark.TimeMs, from, span, width) - (x + 0.5));
        if (distance <= bestDistance) {
            best = mark;
            bestDistance = distance;
        }
    }
    return best;
}

}  // namespace tq
