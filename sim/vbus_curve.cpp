#include "sim/vbus_curve.h"

namespace tq::sim {

int VbusCurve::At(SimMicros t) const {
    if (Points.empty() || t <= Points.front().Time) return Points.empty() ? 0 : Points.front().Millivolts;
    for (size_t i = 1; i < Points.size(); ++i) {
        const Point& a = Points[i - 1];
        const Point& b = Points[i];
        if (t < b.Time) {
            const double f = static_cast<double>(t - a.Time) / static_cast<double>(b.Time - a.Time);
            return a.Millivolts + static_cast<int>(f * (b.Millivolts - a.Millivolts));
        }
    }
    return Points.back().Millivolts;
}

void VbusCurve::RampTo(SimMicros start, SimMicros end, int millivolts) {
    const int from = At(start);
    while (!Points.empty() && Points.back().Time > start) Points.pop_back();
    Points.push_back({start, from});
    Points.push_back({end > start ? end : start + 1, millivolts});
}

void VbusCurve::ForgetBefore(SimMicros t) {
    // Keep the last point at or before t: it is where the curve stands from then on.
    size_t keep = 0;
    while (keep + 1 < Points.size() && Points[keep + 1].Time <= t) ++keep;
    if (keep > 0) Points.erase(Points.begin(), Points.begin() + static_cast<std::ptrdiff_t>(keep));
}

void VbusCurve::Reset() {
    Points.clear();
}

}  // namespace tq::sim
