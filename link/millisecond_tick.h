#pragma once
// The program's millisecond tick: steady-clock milliseconds as a 32-bit count. It wraps after
// about 49.7 days, so every elapsed time is an unsigned difference of two ticks.
#include <chrono>
#include <cstdint>

namespace tq {

inline uint32_t MillisecondTick() {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

inline uint32_t TicksSince(uint32_t start) {
    return MillisecondTick() - start;
}

}  // namespace tq
