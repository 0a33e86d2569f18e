#pragma once
// The clock that stamps link trace records on the link's threads. Reading the processor's time-stamp
// counter costs about a third of reading the steady clock, and the link's threads pay for it on
// every report; so where the kernel itself keeps time with that counter (it then runs at a constant
// rate and in step on every processor), records are stamped with the counter and the trace's writer
// turns the counts into time against the steady clock. Elsewhere the stamps are steady-clock
// nanoseconds.
#include <chrono>
#include <cstdint>

namespace tq {

class TraceClock {
public:
    using Steady = std::chrono::steady_clock;
    enum class Source { Best, Steady };

    // Times are counted from `start`.
    explicit TraceClock(Steady::time_point start, Source source = Source::Best);

    // Any thread.
    uint64_t Stamp() const;

    // The reader of the stamps (one thread): takes the counter's rate from the time since the start,
    // for the stamps taken up to now. Nothing to do for steady-clock stamps.
    void Calibrate();
    // Microseconds since the start of a stamp taken before the last Calibrate (or shortly after).
    uint64_t Micros(uint64_t stamp) const;

    bool UsesCounter() const { return counter_; }

private:
    struct Pair {
        uint64_t Ticks = 0;
        int64_t Nanos = 0;  // steady clock, since its epoch
    };
    static Pair ReadPair();

    bool counter_;
    Steady::time_point start_;
    Pair first_;
    double nanosPerTick_ = 0;
};

}  // namespace tq
