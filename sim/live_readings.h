#pragma once
// What the instrument's meters read on the bench at a moment: VBUS from the port's curve, the
// load's current wandering a little around its level, D+/D- of a charger that shorts them, and the
// CC pins as the sink's Rd and the cable's VCONN leave them.
#include <array>
#include <cstdint>
#include <random>

#include "sim/bench_port.h"

namespace tq::sim {

struct LiveReadings {
    int32_t Counter = 0;  // the host does not use it; the instrument counts its readings
    int32_t DplusMv = 0;
    int32_t DminusMv = 0;
    int32_t VbusMv = 0;
    int32_t CurrentMa = 0;
    int32_t Cc1Mv = 0;
    int32_t Cc2Mv = 0;

    // The 28-byte payload of the live-readings block.
    std::array<uint8_t, 28> Payload() const;
};

class LiveReadingsModel {
public:
    explicit LiveReadingsModel(uint32_t seed) : Random(seed) {}
    LiveReadings Read(const BenchPort& port, SimMicros t);

private:
    // A uniformly drawn integer in [-spread, spread].
    int Wobble(int spread);

    std::mt19937 Random;
    int32_t Count = 0;
    int LoadDriftMa = 0;  // slow random walk of the load
};

}  // namespace tq::sim
