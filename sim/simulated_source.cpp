/*
 * Defines what each bench charger offers and how it answers a request. Each profile has its own
 * list of OfferedObjects whose PDOs are built once. The constructor copies them into SprPdos, and
 * EprCapabilities pads that list to seven slots before adding the EPR objects. Evaluate finds the
 * offered PDO through Object and OfferedPdo, applies the RejectPosition fault, passes the reading
 * to Judge, and lets AcceptBeyondOffer overturn a refusal.
 */
#include "sim/simulated_source.h"

#include <algorithm>

#include "sim/dock_messages.h"
#include "sim/pd_messages.h"

namespace tq::sim {
namespace {

using Kind = OfferedObject::Kind;

// A fixed object has one voltage, so MinMv and MaxMv are equal; only the first object of an offer
// carries the capability flags.
OfferedObject Fixed(int mv, int ma, bool first = false, bool epr = false) {
    return {Kind::Fixed, mv, mv, ma, 0, 0, FixedPdo(mv, ma, first, epr)};
}

std::vector<OfferedObject> StandardSprObjects() {
    // Positions 1 to 5; position 3 is 15 V, the object the reject-object fault refuses.
    return {Fixed(5000, 3000, true),
            Fixed(9000, 3000),
            Fixed(15000, 3000),
            Fixed(20000, 3250),
            {Kind::Pps, 3300, 21000, 3000, 0, 0, PpsApdo(3300, 21000, 3000)}};
}

// A 140 W charger: 100 W in SPR (a 5 A cable is needed above 3 A), 140 W in EPR.
constexpr int kEprWatts = 140;

std::vector<OfferedObject> EprSprObjects() {
    // Only the first object says EPR capable; 20 V at 5 A is the 100 W that needs a 5 A cable.
    return {Fixed(5000, 3000, true, true),
            Fixed(9000, 3000),
            Fixed(15000, 3000),
            Fixed(20000, 5000),
            {Kind::SprAvs, 9000, 20000, 5000, 5000, 0, SprAvsApdo(5000, 5000)}};
}

// A laptop's USB-C port: 5 V at 3 A, nothing more.
std::vector<OfferedObject> LaptopPortObjects() {
    return {{Kind::Fixed, 5000, 5000, 3000, 0, 0, HostPortPdo(5000, 3000)}};
}

std::vector<OfferedObject> SprObjectsOf(SourceProfile profile) {
    switch (profile) {
        case SourceProfile::Epr:
            return EprSprObjects();
        case SourceProfile::Dock:
            return LaptopPortObjects();
        case SourceProfile::Standard:
            break;
    }
    return StandardSprObjects();
}

std::vector<OfferedObject> EprOnlyObjects() {
    // These take positions 8 and 9 of the EPR offer; the EPR AVS leaves MaxMa at zero, because
    // Watts limits its current.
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
    // Any argument not starting with "--simulate=" (such as "--simulateX") is NotThis;
    // "--simulate=" with an empty or unknown name is Unknown.
    if (argument.substr(0, kWithName.size()) != kWithName) return SimulateOption::NotThis;
    const std::string_view name = argument.substr(kWithName.size());
    if (name == "standard") return SimulateOption::Standard;
    if (name == "epr") return SimulateOption::Epr;
    if (name == "dock") return SimulateOption::Dock;
    return SimulateOption::Unknown;
}

SourceProfile ProfileOf(SimulateOption option) {
    switch (option) {
        case SimulateOption::Epr:
            return SourceProfile::Epr;
        case SimulateOption::Dock:
            return SourceProfile::Dock;
        default:
            return SourceProfile::Standard;
    }
}

bool FaultsFitProfile(const SourceFaults& faults, SourceProfile profile) {
    // Faults other than the dock's act on every profile, so only a dock fault is checked.
    return faults.Dock == DockFault::None || profile == SourceProfile::Dock;
}

std::string FaultProfileMismatchText(std::string_view name) {
    return "--fault " + std::string(name) + ": a fault of the dock, needs --simulate=dock";
}

std::optional<SourceFaults> FaultsNamed(std::string_view name) {
    // Each name sets exactly one switch; DropGoodCrc, BadCrc, LatePsRdy, VbusOvershoot and
    // AcceptBeyondOffer have no name here.
    SourceFaults f;
    if (name == "slow-settle") {
        f.SlowVbus = true;
    } else if (name == "off-target") {
        f.OffTarget = true;
    } else if (name == "reject-object") {
        f.RejectPosition = 3;
    } else if (name == "ignore-request") {
        f.IgnoreRequest = 2;
    } else if (name == "no-hpd") {
        f.Dock = DockFault::NoHpd;
    } else if (name == "wrong-pin") {
        f.Dock = DockFault::WrongPin;
    } else if (name == "nak-enter") {
        f.Dock = DockFault::NakEnter;
    } else {
        return std::nullopt;
    }
    return f;
}

SimulatedSource::SimulatedSource(const SourceFaults& faults, SourceProfile profile)
    : Kind(profile),
      SprObjects(SprObjectsOf(profile)),
      EprObjects(profile == SourceProfile::Epr ? EprOnlyObjects() : std::vector<OfferedObject>{}),
      Fault(faults) {
    // The PDOs are cached once, in offer order, so Capabilities can return a reference.
    for (const OfferedObject& o : SprObjects) SprPdos.push_back(o.Pdo);
}

std::vector<uint32_t> SimulatedSource::EprCapabilities() const {
    if (EprObjects.empty()) return {};
    std::vector<uint32_t> pdos = SprPdos;
    // Pads with zero objects up to seven. On the EPR charger, positions 6 and 7 are zero, 28 V is
    // position 8 and the EPR AVS is position 9.
    pdos.resize(kSprObjectSlots, 0);
    for (const OfferedObject& o : EprObjects) pdos.push_back(o.Pdo);
    return pdos;
}

std::optional<OfferedObject> SimulatedSource::Object(int position, bool eprMode) const {
    // Positions are 1-based; zero and negative positions name nothing.
    if (position < 1) return std::nullopt;
    const auto index = static_cast<size_t>(position - 1);
    if (index < SprObjects.size()) return SprObjects[index];
    // Outside EPR mode the offer ends with the SPR objects; in EPR mode the zero-padded slots
    // still name nothing.
    if (!eprMode || index < kSprObjectSlots) return std::nullopt;
    if (index - kSprObjectSlots < EprObjects.size()) return EprObjects[index - kSprObjectSlots];
    return std::nullopt;
}

int SimulatedSource::OutputMv(const Contract& c) const {
    // Only strictly above 12 V: a 12000 mV contract is untouched, 15000 mV comes out as 15000 *
    // 107 / 100 = 16050 mV, and 20000 mV as 21400 mV.
    if (Fault.OffTarget && c.VoltageMv > kOffTargetFromMv)
        return c.VoltageMv * (100 + kOffTargetPercent) / 100;
    return c.VoltageMv;
}

const uint32_t* SimulatedSource::OfferedPdo(int position, bool eprMode) const {
    // Null when Object finds nothing; otherwise a pointer into this source's own object lists.
    if (!Object(position, eprMode)) return nullptr;
    const auto index = static_cast<size_t>(position - 1);
    // Object has already checked the position, so an index past the SPR list falls in the EPR
    // slots.
    return index < SprObjects.size() ? &SprObjects[index].Pdo : &EprObjects[index - kSprObjectSlots].Pdo;
}

RequestDecision SimulatedSource::Evaluate(uint32_t rdo, bool eprMode, std::optional<uint32_t> copy) const {
    const TRequestReading request = ReadRequest(rdo, OfferedPdo(RdoObjectPosition(rdo), eprMode));
    // The reject fault is checked before any rule, so even a valid request at that position is
    // refused.
    if (Fault.RejectPosition != 0 && request.Position == Fault.RejectPosition) {
        RequestDecision refused;
        refused.Reason = "object " + std::to_string(request.Position) + " refused";
        return refused;
    }
    RequestDecision d = Judge(request, eprMode, copy);
    // A request for no object is never overturned; any other refusal, a copy mismatch included,
    // becomes an acceptance under AcceptBeyondOffer.
    if (d.Accepted || !Fault.AcceptBeyondOffer || !request.OfferKnown) return d;
    // The faulty charger takes the request as it stands.
    d.Accepted = true;
    d.NewContract = ContractOf(request, eprMode);
    d.Reason = "accepted beyond the offer";
    return d;
}

Contract ContractOf(const TRequestReading& request, bool eprMode) {
    Contract c;
    c.Explicit = true;
    c.ObjectPosition = request.Position;
    // Pps marks any adjustable object, PPS or AVS alike; Avs then singles out the AVS kinds.
    c.Pps = request.Adjustable();
    c.Avs = request.PointedAt == TPdoType::SprAvs || request.PointedAt == TPdoType::EprAvs;
    c.Epr = eprMode;
    c.VoltageMv = request.VoltageMv;
    c.CurrentMa = request.CurrentMa;
    return c;
}

// The source applies the program's own rules for a request that breaks its object; the reason names
// the first broken rule, in the instrument's debug words.
RequestDecision SimulatedSource::Judge(const TRequestReading& request, bool eprMode,
                                       std::optional<uint32_t> copy) const {
    RequestDecision d;
    const std::string position = std::to_string(request.Position);
    // The checks run in order and the first failure returns: the object must exist, then the copy
    // must match, then the limits must hold.
    if (!request.OfferKnown) {
        d.Reason = "no object at position " + position;
        return d;
    }
    // The copy is compared only when one is given.
    if (copy && *copy != request.Pdo) {
        d.Reason = "the request's copy is not object " + position;
        return d;
    }
    const std::vector<TRequestBreach> breaches = RequestBreaches(request);
    if (!breaches.empty()) {
        const std::string name =
            request.Adjustable() ? std::string(PdoTypeName(request.PointedAt)) + " " : "";
        const TPowerOffer object = ReadPowerObject(request.Pdo);
        // Only the first breach is reported; for an adjustable object, the type name is put in
        // front of the reason.
        switch (breaches.front()) {
            case TRequestBreach::VoltageOutside:
                d.Reason = name + "voltage " + std::to_string(request.VoltageMv) + " mV out of range";
                break;
            case TRequestBreach::CurrentAbove:
                d.Reason = name + "current " + std::to_string(request.CurrentMa) + " mA above " +
                           std::to_string(object.MaxMaAt(request.VoltageMv)) + " mA";
                break;
            case TRequestBreach::MaxCurrentAbove:
                d.Reason = "maximum current " + std::to_string(request.MaxCurrentMa) + " mA above " +
                           std::to_string(object.MaxMa) + " mA";
                break;
            case TRequestBreach::PowerAbove:
                d.Reason = "power " + std::to_string(request.PowerMw) + " mW above " +
                           std::to_string(object.MaxMw) + " mW";
                break;
        }
        return d;
    }
    d.Accepted = true;
    d.NewContract = ContractOf(request, eprMode);
    d.Reason = "accepted";
    return d;
}

}  // namespace tq::sim
