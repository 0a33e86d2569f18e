#include "sim/simulated_source.h"

#include <algorithm>

#include "sim/pd_messages.h"

namespace tq::sim {
namespace {

using Kind = OfferedObject::Kind;

OfferedObject Fixed(int mv, int ma, bool first = false, bool epr = false) {
    return {Kind::Fixed, mv, mv, ma, 0, 0, FixedPdo(mv, ma, first, epr)};
}

std::vector<OfferedObject> StandardSprObjects() {
    return {Fixed(5000, 3000, true), Fixed(9000, 3000), Fixed(15000, 3000), Fixed(20000, 3250),
            {Kind::Pps, 3300, 21000, 3000, 0, 0, PpsApdo(3300, 21000, 3000)}};
}

// A 140 W charger: 100 W in SPR (a 5 A cable is needed above 3 A), 140 W in EPR.
constexpr int kEprWatts = 140;

std::vector<OfferedObject> EprSprObjects() {
    return {Fixed(5000, 3000, true, true), Fixed(9000, 3000), Fixed(15000, 3000), Fixed(20000, 5000),
            {Kind::SprAvs, 9000, 20000, 5000, 5000, 0, SprAvsApdo(5000, 5000)}};
}

std::vector<OfferedObject> EprOnlyObjects() {
    return {Fixed(28000, 5000),
            {Kind::EprAvs, 15000, 28000, 0, 0, kEprWatts, EprAvsApdo(15000, 28000, kEprWatts)}};
}

// The OffTarget fault's charger: its upper range is calibrated 7 % high.
constexpr int kOffTargetFromMv = 12000;
constexpr int kOffTargetPercent = 7;

}  // namespace

SimulateOption ParseSimulateOption(std::string_view argument) {
    if (argument == "--simulate") return SimulateOption::Standard;
    constexpr std::string_view kWithName = "--simulate=";
    if (argument.substr(0, kWithName.size()) != kWithName) return SimulateOption::NotThis;
    const std::string_view name = argument.substr(kWithName.size());
    if (name == "standard") return SimulateOption::Standard;
    if (name == "epr") return SimulateOption::Epr;
    return SimulateOption::Unknown;
}

std::optional<SourceFaults> FaultsNamed(std::string_view name) {
    SourceFaults f;
    if (name == "slow-settle") {
        f.SlowVbus = true;
    } else if (name == "off-target") {
        f.OffTarget = true;
    } else if (name == "reject-object") {
        f.RejectPosition = 3;
    } else if (name == "ignore-request") {
        f.IgnoreRequest = 2;
    } else {
        return std::nullopt;
    }
    return f;
}

int OfferedObject::MaxMaAt(int millivolts) const {
    switch (Type) {
        case Kind::Fixed:
        case Kind::Pps:
            return MaxMa;
        case Kind::SprAvs:
            return millivolts <= 15000 ? MaxMa : Max20Ma;
        case Kind::EprAvs:
            // Power-limited, never above the 5 A of an EPR cable.
            return std::min(5000, millivolts > 0 ? Watts * 1000 * 1000 / millivolts : 0);
    }
    return 0;
}

SimulatedSource::SimulatedSource(const SourceFaults& faults, SourceProfile profile)
    : Kind(profile),
      SprObjects(profile == SourceProfile::Epr ? EprSprObjects() : StandardSprObjects()),
      EprObjects(profile == SourceProfile::Epr ? EprOnlyObjects() : std::vector<OfferedObject>{}),
      Fault(faults) {
    for (const OfferedObject& o : SprObjects) SprPdos.push_back(o.Pdo);
}

std::vector<uint32_t> SimulatedSource::EprCapabilities() const {
    if (EprObjects.empty()) return {};
    std::vector<uint32_t> pdos = SprPdos;
    pdos.resize(kSprObjectSlots, 0);
    for (const OfferedObject& o : EprObjects) pdos.push_back(o.Pdo);
    return pdos;
}

std::optional<OfferedObject> SimulatedSource::Object(int position, bool eprMode) const {
    if (position < 1) return std::nullopt;
    const auto index = static_cast<size_t>(position - 1);
    if (index < SprObjects.size()) return SprObjects[index];
    if (!eprMode || index < kSprObjectSlots) return std::nullopt;
    if (index - kSprObjectSlots < EprObjects.size()) return EprObjects[index - kSprObjectSlots];
    return std::nullopt;
}

int SimulatedSource::OutputMv(const Contract& c) const {
    if (Fault.OffTarget && c.VoltageMv > kOffTargetFromMv) return c.VoltageMv * (100 + kOffTargetPercent) / 100;
    return c.VoltageMv;
}

RequestDecision SimulatedSource::Evaluate(uint32_t rdo, bool eprMode, std::optional<uint32_t> copy) const {
    const RequestFields f = ReadRequest(rdo);
    if (Fault.RejectPosition != 0 && f.Position == Fault.RejectPosition) {
        RequestDecision refused;
        refused.Reason = "object " + std::to_string(f.Position) + " refused";
        return refused;
    }
    RequestDecision d = Judge(rdo, eprMode, copy);
    const std::optional<OfferedObject> object = Object(f.Position, eprMode);
    if (d.Accepted || !Fault.AcceptBeyondOffer || !object) return d;
    // The faulty charger takes the request as it stands.
    d.Accepted = true;
    d.NewContract.Explicit = true;
    d.NewContract.ObjectPosition = f.Position;
    d.NewContract.Pps = object->Programmable();
    d.NewContract.Avs = object->Type == Kind::SprAvs || object->Type == Kind::EprAvs;
    d.NewContract.Epr = eprMode;
    d.NewContract.VoltageMv = !d.NewContract.Pps ? object->MinMv : d.NewContract.Avs ? f.AvsMv : f.PpsMv;
    d.NewContract.CurrentMa = d.NewContract.Pps ? f.ProgrammableMa : f.FixedOperatingMa;
    d.Reason = "accepted beyond the offer";
    return d;
}

RequestDecision SimulatedSource::Judge(uint32_t rdo, bool eprMode, std::optional<uint32_t> copy) const {
    RequestDecision d;
    const RequestFields f = ReadRequest(rdo);
    const std::optional<OfferedObject> object = Object(f.Position, eprMode);
    if (!object) {
        d.Reason = "no object at position " + std::to_string(f.Position);
        return d;
    }
    if (copy && *copy != object->Pdo) {
        d.Reason = "the request's copy is not object " + std::to_string(f.Position);
        return d;
    }
    Contract c;
    c.Explicit = true;
    c.ObjectPosition = f.Position;
    c.Epr = eprMode;
    if (object->Programmable()) {  // read as the programmable request its object asks for
        c.Pps = true;
        c.Avs = object->Type != Kind::Pps;
        const int mv = c.Avs ? f.AvsMv : f.PpsMv;
        const int ma = f.ProgrammableMa;
        const char* name = c.Avs ? "AVS" : "PPS";
        if (mv < object->MinMv || mv > object->MaxMv) {
            d.Reason = std::string(name) + " voltage " + std::to_string(mv) + " mV out of range";
            return d;
        }
        if (ma > object->MaxMaAt(mv)) {
            d.Reason = std::string(name) + " current " + std::to_string(ma) + " mA above " +
                       std::to_string(object->MaxMaAt(mv)) + " mA";
            return d;
        }
        c.VoltageMv = mv;
        c.CurrentMa = ma;
    } else {
        const int offeredMa = object->MaxMa;
        if (f.FixedOperatingMa > offeredMa || f.FixedMaxMa > offeredMa) {
            d.Reason = "current " + std::to_string(f.FixedOperatingMa) + " mA above " + std::to_string(offeredMa) +
                       " mA";
            return d;
        }
        c.VoltageMv = object->MinMv;
        c.CurrentMa = f.FixedOperatingMa;
    }
    d.Accepted = true;
    d.NewContract = c;
    d.Reason = "accepted";
    return d;
}

}  // namespace tq::sim
