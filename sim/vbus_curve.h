#pragma once
// VBUS of the bench over simulated time: slew-limited ramps between points, held after the last
// one, each ramp ending in a short damped ring around its target (the supply's control loop), and a
// little output noise. The live readings and the captures both read it, so they always agree.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace tq::sim {

using SimMicros = int64_t;  // simulated time in microseconds since the instrument powered up

class VbusCurve {
public:
    // Millivolts at time t, without the noise.
    int At(SimMicros t) const;
    // What a meter sees at t: the curve plus the supply's noise (a few millivolts, the same at the
    // same moment for every reader).
    int Output(SimMicros t) const;
    // Holds the value reached at start, then ramps linearly to millivolts at end (end >= start).
    // ringMv: the first swing of the ring past the target after the ramp (signed), 0 for none.
    // Points later than start are dropped: the newest plan wins.
    void RampTo(SimMicros start, SimMicros end, int millivolts, int ringMv = 0);
    // How long after a ramp's end its ring (first swing ringMv) stays within withinMv of the target.
    static SimMicros RingWithin(int ringMv, int withinMv);
    // Forgets points that no reading or capture can ask for any more.
    void ForgetBefore(SimMicros t);
    // Forgets everything; the noise counts its time from origin (the power-up), so that the same
    // story told later reads the same.
    void Reset(SimMicros origin = 0);

private:
    struct Point {
        SimMicros Time;
        int Millivolts;
        int RingMv = 0;
    };
    std::vector<Point> Points;
    SimMicros NoiseOrigin = 0;
};

// A value that changes in steps at given times (the sink's Rd, VCONN, the load).
template <typename T>
class StepTimeline {
public:
    explicit StepTimeline(T initial) : Initial(initial) {}

    T At(SimMicros t) const {
        T value = Initial;
        for (const auto& step : Steps) {
            if (step.Time > t) break;
            value = step.Value;
        }
        return value;
    }
    // From t on the value is v; later steps are dropped.
    void Set(SimMicros t, T v) {
        while (!Steps.empty() && Steps.back().Time > t) Steps.pop_back();
        Steps.push_back({t, v});
    }
    // The value planned after every step.
    T Last() const { return Steps.empty() ? Initial : Steps.back().Value; }
    void ForgetBefore(SimMicros t) {
        size_t keep = 0;
        while (keep + 1 < Steps.size() && Steps[keep + 1].Time <= t) ++keep;
        if (keep > 0) {
            Initial = Steps[keep - 1].Value;
            Steps.erase(Steps.begin(), Steps.begin() + static_cast<std::ptrdiff_t>(keep));
        }
    }
    void Reset(T initial) {
        Initial = initial;
        Steps.clear();
    }

private:
    struct Step {
        SimMicros Time;
        T Value;
    };
    T Initial;
    std::vector<Step> Steps;
};

}  // namespace tq::sim
