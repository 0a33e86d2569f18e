#include "link/trace_clock.h"

#include <fstream>
#include <string>

#if defined(__x86_64__)
#include <x86intrin.h>
#endif

namespace tq {

namespace {

// Whether the kernel keeps time with the time-stamp counter: it checks that the counter is
// constant-rate and synchronised across processors before it chooses it.
bool KernelTimesWithTheCounter() {
#if defined(__x86_64__)
    static const bool counter = [] {
        std::ifstream in("/sys/devices/system/clocksource/clocksource0/current_clocksource");
        std::string source;
        return static_cast<bool>(in >> source) && source == "tsc";
    }();
    return counter;
#else
    return false;
#endif
}

uint64_t ReadCounter() {
#if defined(__x86_64__)
    return __rdtsc();
#else
    return 0;
#endif
}

int64_t SteadyNanos(TraceClock::Steady::time_point t) {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
}

}  // namespace

TraceClock::TraceClock(Steady::time_point start, Source source)
    : counter_(source == Source::Best && KernelTimesWithTheCounter()), start_(start) {
    if (counter_) first_ = ReadPair();
}

// The counter and the steady clock read at (nearly) the same moment: the read of the clock between
// two reads of the counter, tried again when the thread was interrupted in between.
TraceClock::Pair TraceClock::ReadPair() {
    constexpr uint64_t kCloseTicks = 20000;  // a few microseconds
    Pair best;
    uint64_t bestSpread = UINT64_MAX;
    for (int attempt = 0; attempt < 5 && bestSpread > kCloseTicks; ++attempt) {
        const uint64_t before = ReadCounter();
        const int64_t nanos = SteadyNanos(Steady::now());
        const uint64_t after = ReadCounter();
        if (after - before < bestSpread) {
            bestSpread = after - before;
            best = {before + (after - before) / 2, nanos};
        }
    }
    return best;
}

uint64_t TraceClock::Stamp() const {
    return counter_ ? ReadCounter() : static_cast<uint64_t>(SteadyNanos(Steady::now()));
}

void TraceClock::Calibrate() {
    if (!counter_) return;
    const Pair now = ReadPair();
    if (now.Ticks > first_.Ticks && now.Nanos > first_.Nanos)
        nanosPerTick_ =
            static_cast<double>(now.Nanos - first_.Nanos) / static_cast<double>(now.Ticks - first_.Ticks);
}

uint64_t TraceClock::Micros(uint64_t stamp) const {
    const int64_t startNanos = SteadyNanos(start_);
    int64_t nanos = 0;
    if (counter_) {
        const double sinceFirst = stamp >= first_.Ticks
                                      ? static_cast<double>(stamp - first_.Ticks) * nanosPerTick_
                                      : -static_cast<double>(first_.Ticks - stamp) * nanosPerTick_;
        nanos = first_.Nanos + static_cast<int64_t>(sinceFirst);
    } else {
        nanos = static_cast<int64_t>(stamp);
    }
    return nanos > startNanos ? static_cast<uint64_t>(nanos - startNanos) / 1000 : 0;
}

}  // namespace tq
