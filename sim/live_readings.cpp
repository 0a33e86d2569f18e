/*
 * Produces each simulated meter reading from the bench port's state and VBUS output at a given
 * time, adds small noise from a seeded generator, and packs a reading into the 28-byte block. The
 * load drift persists between calls, so successive currents wander rather than jump. The counter
 * rises by one per reading, starting from 1.
 */
#include "sim/live_readings.h"

#include <algorithm>

namespace tq::sim {
namespace {

constexpr int kCcWithRdMv = 1680;  // Rp for 3 A against 5.1 kOhm
constexpr int kCcOpenMv = 3300;    // Rp with nothing attached
constexpr int kCcWithRaMv = 330;   // Rp against the cable's Ra
constexpr int kVconnMv = 4950;
constexpr int kDataLinesShortedMv = 600;  // a dedicated charging port
constexpr int kLoadDriftLimitMa = 40;
constexpr int kVbusPresentMv = 4000;
constexpr double kCableOhms = 0.04;  // the drop between the charger and the meter

void PutInt32(uint8_t* p, int32_t v) {
    const auto u = static_cast<uint32_t>(v);
    // Little-endian; negative values go out as two's complement.
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(u >> (8 * i));
}

}  // namespace

std::array<uint8_t, 28> LiveReadings::Payload() const {
    std::array<uint8_t, 28> p{};
    const int32_t words[7] = {Counter, DplusMv, DminusMv, VbusMv, CurrentMa, Cc1Mv, Cc2Mv};
    for (int i = 0; i < 7; ++i) PutInt32(p.data() + 4 * i, words[i]);
    return p;
}

int LiveReadingsModel::Wobble(int spread) {
    // The 32-bit draw divided by 2^32 is a fraction in [0, 1). Scaled by 2*spread+1 and truncated,
    // it lands on 0..2*spread; with spread 3, a fraction of 0.5 gives 3 - 3 = 0.
    const double unit = static_cast<double>(Random()) / 4294967296.0;
    return static_cast<int>(unit * (2 * spread + 1)) - spread;
}

LiveReadings LiveReadingsModel::Read(const BenchPort& port, SimMicros t) {
    const PortState state = port.StateAt(t);
    const int sourceMv = port.Vbus().Output(t);
    LiveReadings r;
    r.Counter = ++Count;

    // Each reading moves the drift by at most 8 mA and keeps it within ±40 mA.
    LoadDriftMa = std::clamp(LoadDriftMa + Wobble(8), -kLoadDriftLimitMa, kLoadDriftLimitMa);
    const bool powered = sourceMv >= kVbusPresentMv;
    r.CurrentMa = powered && state.LoadMa > 0 ? std::max(0, state.LoadMa + LoadDriftMa + Wobble(3)) : 0;
    // Milliamps times ohms gives millivolts: 3000 mA through 0.04 ohm drops 120 mV, so a 5000 mV
    // source reads about 4880.
    r.VbusMv =
        sourceMv > 0 ? std::max(0, sourceMv - static_cast<int>(r.CurrentMa * kCableOhms) + Wobble(3)) : 0;

    r.DplusMv = powered ? kDataLinesShortedMv + Wobble(4) : 0;
    r.DminusMv = powered ? kDataLinesShortedMv + Wobble(4) : 0;
    r.Cc1Mv = (state.RdAttached ? kCcWithRdMv : kCcOpenMv) + Wobble(5);
    r.Cc2Mv = (state.Vconn ? kVconnMv : kCcWithRaMv) + Wobble(5);
    return r;
}

}  // namespace tq::sim
