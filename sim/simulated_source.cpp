#include "sim/simulated_source.h"

#include "pd/power_objects.h"
#include "sim/pd_messages.h"

namespace tq::sim {

SimulatedSource::SimulatedSource(const SourceFaults& faults)
    : Pdos{FixedPdo(5000, 3000, true), FixedPdo(9000, 3000, false), FixedPdo(15000, 3000, false),
           FixedPdo(20000, 3250, false), PpsApdo(3300, 21000, 3000)},
      Fault(faults) {}

RequestDecision SimulatedSource::Evaluate(uint32_t rdo) const {
    RequestDecision d = Judge(rdo);
    const int position = RdoObjectPosition(rdo);
    if (d.Accepted || !Fault.AcceptBeyondOffer || position < 1 || position > static_cast<int>(Pdos.size())) {
        return d;
    }
    // The faulty charger takes the request as it stands.
    const uint32_t pdo = Pdos[static_cast<size_t>(position - 1)];
    d.Accepted = true;
    d.NewContract.Explicit = true;
    d.NewContract.ObjectPosition = position;
    d.NewContract.Pps = PdoKind(pdo) == TPdoKind::Apdo;
    d.NewContract.VoltageMv = d.NewContract.Pps ? RdoPpsOutputVoltageMv(rdo) : FixedPdoVoltageMv(pdo);
    d.NewContract.CurrentMa = d.NewContract.Pps ? RdoPpsOperatingCurrentMa(rdo) : RdoOperatingCurrentMa(rdo);
    d.Reason = "accepted beyond the offer";
    return d;
}

RequestDecision SimulatedSource::Judge(uint32_t rdo) const {
    RequestDecision d;
    const int position = RdoObjectPosition(rdo);
    if (position < 1 || position > static_cast<int>(Pdos.size())) {
        d.Reason = "no object at position " + std::to_string(position);
        return d;
    }
    const uint32_t pdo = Pdos[static_cast<size_t>(position - 1)];
    Contract c;
    c.Explicit = true;
    c.ObjectPosition = position;
    if (PdoKind(pdo) == TPdoKind::Apdo) {  // programmable supply: the request is read as a programmable one
        const int mv = RdoPpsOutputVoltageMv(rdo);
        const int ma = RdoPpsOperatingCurrentMa(rdo);
        const int minMv = ApdoMinVoltageMv(pdo);
        const int maxMv = ApdoMaxVoltageMv(pdo);
        const int maxMa = ApdoMaxCurrentMa(pdo);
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
        const int operatingMa = RdoOperatingCurrentMa(rdo);
        const int maxOperatingMa = RdoMaxOperatingCurrentMa(rdo);
        const int offeredMa = FixedPdoMaxCurrentMa(pdo);
        if (operatingMa > offeredMa || maxOperatingMa > offeredMa) {
            d.Reason =
                "current " + std::to_string(operatingMa) + " mA above " + std::to_string(offeredMa) + " mA";
            return d;
        }
        c.VoltageMv = FixedPdoVoltageMv(pdo);
        c.CurrentMa = operatingMa;
    }
    d.Accepted = true;
    d.NewContract = c;
    d.Reason = "accepted";
    return d;
}

}  // namespace tq::sim
