#include "sim/vbus_curve.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace tq::sim {
namespace {

// The ring of a supply's loop: a 4 ms period, damped with 1.5 ms, so it is gone 15 ms after the ramp.
constexpr double kRingPeriodMicros = 4000;
constexpr double kRingDecayMicros = 1500;
constexpr SimMicros kRingLength = 15000;
constexpr double kRingPeak = 0.5767;  // the damped sine's first maximum
constexpr int kNoiseMv = 6;           // +- this much, a new value every 100 us

// The ring's share of the first swing after dt (the sine's first peak is scaled to 1).
double Ring(SimMicros dt) {
    constexpr double kPi = 3.14159265358979323846;
    const double x = static_cast<double>(dt);
    return std::exp(-x / kRingDecayMicros) * std::sin(2 * kPi * x / kRingPeriodMicros) / kRingPeak;
}

}  // namespace

SimMicros VbusCurve::RingWithin(int ringMv, int withinMv) {
    // The damped sine never leaves its envelope, |ringMv| e^(-t / decay) / peak.
    const double ratio = std::abs(ringMv) / (kRingPeak * std::max(withinMv, 1));
    return ratio <= 1 ? 0 : static_cast<SimMicros>(std::ceil(kRingDecayMicros * std::log(ratio)));
}

int VbusCurve::At(SimMicros t) const {
    if (Points.empty() || t <= Points.front().Time) return Points.empty() ? 0 : Points.front().Millivolts;
    for (size_t i = 1; i < Points.size(); ++i) {
        const Point& a = Points[i - 1];
        const Point& b = Points[i];
        if (t < b.Time) {
            const double f = static_cast<double>(t - a.Time) / static_cast<double>(b.Time - a.Time);
            int mv = a.Millivolts + static_cast<int>(f * (b.Millivolts - a.Millivolts));
            if (a.RingMv != 0 && t - a.Time < kRingLength)
                mv += static_cast<int>(a.RingMv * Ring(t - a.Time));
            return mv;
        }
    }
    const Point& last = Points.back();
    if (last.RingMv != 0 && t - last.Time < kRingLength)
        return last.Millivolts + static_cast<int>(last.RingMv * Ring(t - last.Time));
    return last.Millivolts;
}

int VbusCurve::Output(SimMicros t) const {
    const int mv = At(t);
    if (mv <= 0) return mv;
    // A hash of the 100 us slot: deterministic, so captures and readings of one moment agree.
    auto slot = static_cast<uint64_t>((t - NoiseOrigin) / 100) * 0x9E3779B97F4A7C15ull;
    slot ^= slot >> 29;
    const int noise = static_cast<int>(slot % (2 * kNoiseMv + 1)) - kNoiseMv;
    return mv + noise;
}

void VbusCurve::RampTo(SimMicros start, SimMicros end, int millivolts, int ringMv) {
    const int from = At(start);
    while (!Points.empty() && Points.back().Time > start) Points.pop_back();
    Points.push_back({start, from});
    Points.push_back({end > start ? end : start + 1, millivolts, ringMv});
}

void VbusCurve::ForgetBefore(SimMicros t) {
    // Keep the last point at or before t: it is where the curve stands from then on.
    size_t keep = 0;
    while (keep + 1 < Points.size() && Points[keep + 1].Time <= t) ++keep;
    if (keep > 0) Points.erase(Points.begin(), Points.begin() + static_cast<std::ptrdiff_t>(keep));
}

void VbusCurve::Reset(SimMicros origin) {
    Points.clear();
    NoiseOrigin = origin;
}

}  // namespace tq::sim
