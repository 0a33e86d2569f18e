#include "checker/vbus_measurement.h"

namespace tq {
namespace {

// Samples k with tick 10,000 * k in [from, to).
struct SampleRange {
    size_t First = 0;
    size_t End = 0;
    bool Empty() const { return First >= End; }
};

SampleRange Samples(std::span<const uint16_t> vbus, int32_t from, int32_t to) {
    const size_t first = VbusSampleFrom(from);
    return {first, std::max(first, std::min(vbus.size(), VbusSampleFrom(to)))};
}

int32_t TickOf(size_t sample) {
    return static_cast<int32_t>(sample) * limits::kTicksPerMilli;
}

// The upper limit VBUS may reach while it moves: vSrcValid above the higher of the two voltages.
int ValidHigh(const TVbusTarget& target) {
    const int top = std::max(target.RequestMv, target.PreviousMv);
    return top + top * limits::kSrcNewTolerancePercent / 100 + limits::kSrcValidMarginMv;
}

void MeasureExtremes(std::span<const uint16_t> vbus, SampleRange all, TVbusMeasurement& m) {
    size_t lowest = all.First, highest = all.First;
    for (size_t s = all.First; s < all.End; ++s) {
        if (vbus[s] > vbus[highest]) highest = s;
        if (vbus[s] < vbus[lowest]) lowest = s;
    }
    m.MinMv = vbus[lowest], m.MinTick = TickOf(lowest);
    m.MaxMv = vbus[highest], m.MaxTick = TickOf(highest);
    m.LastMv = vbus[all.End - 1];
}

void MeasureSteady(std::span<const uint16_t> vbus, SampleRange steady, TVbusMeasurement& m) {
    if (steady.Empty()) return;
    int64_t sum = 0;
    int low = vbus[steady.First], high = low;
    for (size_t s = steady.First; s < steady.End; ++s) {
        sum += vbus[s];
        low = std::min<int>(low, vbus[s]);
        high = std::max<int>(high, vbus[s]);
    }
    m.MeanMv = static_cast<int>(sum / static_cast<int64_t>(steady.End - steady.First));
    m.RippleMv = high - low;
    m.DriftMv = vbus[steady.End - 1] - vbus[steady.First];
}

}  // namespace

int VbusBeforeTransition(std::span<const uint16_t> vbus, int32_t acceptEnd) {
    const auto sample = static_cast<size_t>(std::max(acceptEnd, 0) / limits::kTicksPerMilli);
    return sample < vbus.size() && vbus[sample] > 0 ? vbus[sample] : 5000;
}

std::optional<int32_t> TVbusMeasurement::SettleTicks() const {
    if (!Settle) return std::nullopt;
    return *Settle - TransitionStart;
}

std::optional<int32_t> TVbusMeasurement::SettleAfterPsRdy() const {
    if (!Settle) return std::nullopt;
    return std::max(0, *Settle - PsRdyTick);
}

TVbusMeasurement MeasureVbus(std::span<const uint16_t> vbus, const TVbusWindow& window,
                             const TVbusTarget& target) {
    TVbusMeasurement m;
    m.TransitionStart = TransitionStartTick(window.AcceptEnd);
    m.PsRdyTick = window.PsRdyTick;
    m.Band = VbusBandOf(target.RequestMv, target.Programmable);
    m.ValidHighMv = ValidHigh(target);
    const SampleRange all = Samples(vbus, window.AcceptEnd, window.End);
    if (all.Empty()) return m;
    m.Recorded = true;
    const SampleRange beforePsRdy = Samples(vbus, window.AcceptEnd, window.PsRdyTick);
    if (!beforePsRdy.Empty()) m.AtPsRdyMv = vbus[beforePsRdy.End - 1];

    // Settled from the first sample after which VBUS stays inside the band.
    size_t settled = all.End;
    while (settled > all.First && m.Band.Holds(vbus[settled - 1])) --settled;
    if (settled < all.End) m.Settle = TickOf(settled);

    // The steady part: the later half of the window after PS_RDY, and no earlier than the settling.
    // The supply's ring right after PS_RDY is part of the transition, not ripple.
    const SampleRange afterPsRdy = Samples(vbus, window.PsRdyTick, window.End);
    const size_t half = afterPsRdy.First + (afterPsRdy.End - afterPsRdy.First) / 2;
    MeasureSteady(vbus, {std::max(half, settled < all.End ? settled : half), afterPsRdy.End}, m);
    MeasureExtremes(vbus, all, m);
    return m;
}

}  // namespace tq
