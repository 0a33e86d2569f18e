#pragma once
// Records a planned exchange as the instrument does: the CC line BMC-coded with a little jitter,
// VBUS sampled every millisecond from the bench's curve.
#include <cstdint>
#include <vector>

#include "sim/bench_port.h"
#include "sim/vbus_curve.h"

namespace tq::sim {

// Edge jitter of the recorded line, in ticks of 0.1 us.
inline constexpr double kCaptureJitterTicks = 1.5;

// The coded records (RawData) of the capture from ex.Start to end: the messages at their planned
// times, VBUS from the curve. Deterministic for a given seed.
std::vector<uint8_t> RecordExchange(const PlannedExchange& ex, SimMicros end, const VbusCurve& vbus,
                                    uint32_t seed);

}  // namespace tq::sim
