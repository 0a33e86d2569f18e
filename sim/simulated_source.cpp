#include "sim/simulated_source.h"

#include "sim/pd_messages.h"

namespace tq::sim {
namespace {

int Bits(uint32_t value, int lowBit, int width) {
    return static_cast<int>((value >> lowBit) & ((1u << width) - 1u));
}

}  // namespace

SimulatedSource::SimulatedSource()
    : Pdos{FixedPdo(5000, 3000, true), FixedPdo(9000, 3000, false), FixedPdo(15000, 3000, false),
           FixedPdo(20000, 3250, false), PpsApdo(3300, 21000, 3000)} {}

RequestDecision SimulatedSource::Evaluate(uint32_t rdo) const {
    RequestDecision d;
    const int position = Bits(rdo, 28, 3);
    if (position < 1 || position > static_cast<int>(Pdos.size())) {
        d.Reason = "no object at position " + std::to_string(position);
        return d;
    }
    const uint32_t pdo = Pdos[static_cast<size_t>(position - 1)];
    Contract c;
    c.Explicit = true;
    c.ObjectPosition = position;
    if ((pdo >> 30) == 3) {  // programmable supply: the request is read as a programmable one
        const int mv = Bits(rdo, 9, 11) * 20;
        const int ma = Bits(rdo, 0, 7) * 50;
        const int minMv = Bits(pdo, 8, 8) * 100;
        const int maxMv = Bits(pdo, 17, 8) * 100;
        const int maxMa = Bits(pdo, 0, 7) * 50;
        if (mv < minMv || mv > maxMv) {
            d.Reason = "PPS voltage " + std::to_string(mv) + " mV out of range";
            return d;
        }
        if (ma > maxMa) {
            d.Reason = "PPS current " + std::to_string(ma) + " mA above " + std::to_string(maxMa) + " mA";
            return d;
        }
        c.Pps = true;
        c.VoltageMv = mv;
        c.CurrentMa = ma;
    } else {
        const int operatingMa = Bits(rdo, 10, 10) * 10;
        const int maxOperatingMa = Bits(rdo, 0, 10) * 10;
        const int offeredMa = Bits(pdo, 0, 10) * 10;
        if (operatingMa > offeredMa || maxOperatingMa > offeredMa) {
            d.Reason =
                "current " + std::to_string(operatingMa) + " mA above " + std::to_string(offeredMa) + " mA";
            return d;
        }
        c.VoltageMv = Bits(pdo, 10, 10) * 50;
        c.CurrentMa = operatingMa;
    }
    d.Accepted = true;
    d.NewContract = c;
    d.Reason = "accepted";
    return d;
}

}  // namespace tq::sim
