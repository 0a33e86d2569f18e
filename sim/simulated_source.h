#pragma once
// The charger on the bench: a PD source judging each request as a real source does. Two chargers
// can stand on the bench: the standard one (fixed 5, 9, 15 and 20 V and a programmable supply of
// 3.3 to 21 V) and an EPR charger of 140 W (fixed 5, 9, 15 and 20 V, an SPR AVS of 9 to 20 V, and in
// EPR mode a fixed 28 V and an EPR AVS of 15 to 28 V). The third profile is a laptop's USB-C port
// (fixed 5 V 3 A, source and DFP) with a DisplayPort dock on the sink side: after the contract the
// laptop discovers the dock and enters DisplayPort alternate mode.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pd/power_objects.h"

namespace tq::sim {

enum class SourceProfile { Standard, Epr, Dock };

// "--simulate" and "--simulate=NAME" of the program and the command-line tool: the profile to put on
// the virtual bench ("standard", "epr" or "dock"). NotThis for any other argument, Unknown for a name
// no profile has.
enum class SimulateOption { NotThis, Standard, Epr, Dock, Unknown };
SimulateOption ParseSimulateOption(std::string_view argument);
// The profile a known option names (Standard for NotThis and Unknown).
SourceProfile ProfileOf(SimulateOption option);
// What the usage error says of an unknown profile name.
inline constexpr const char* kSimulateNames = "the virtual bench is \"standard\", \"epr\" or \"dock\"";

// One object a charger offers, as the charger itself knows it.
struct OfferedObject {
    enum class Kind { Fixed, Pps, SprAvs, EprAvs };
    Kind Type = Kind::Fixed;
    int MinMv = 0;  // a fixed supply: its voltage
    int MaxMv = 0;
    int MaxMa = 0;    // fixed and PPS: the maximum current; SPR AVS: up to 15 V
    int Max20Ma = 0;  // SPR AVS above 15 V
    int Watts = 0;    // EPR AVS: the power that limits its current
    uint32_t Pdo = 0;

    bool Programmable() const { return Type != Kind::Fixed; }
};

// What the source delivers.
struct Contract {
    bool Explicit = false;  // false: the default 5 V before any request was accepted
    int ObjectPosition = 0;
    bool Pps = false;  // a programmable object (PPS or AVS)
    int VoltageMv = 5000;
    int CurrentMa = 0;  // operating current the sink asked for
    bool Avs = false;
    bool Epr = false;  // made in EPR mode
};

// The contract a request makes once accepted, read as the object it points at.
Contract ContractOf(const TRequestReading& request, bool eprMode);

struct RequestDecision {
    bool Accepted = false;
    Contract NewContract;  // when accepted
    std::string Reason;    // why, in a few words (the instrument's debug text)
};

// How the DisplayPort entry of the dock profile goes wrong: the dock's DP Status keeps HPD low (no
// monitor lights up), the laptop configures a pin assignment the dock did not offer (pin E; the dock
// NAKs the Configure), or the dock NAKs Enter Mode.
enum class DockFault { None, NoHpd, WrongPin, NakEnter };

// Faults the bench's charger can be set to make, one switch each, so that a faulty negotiation can be
// recorded and looked at. They act on the requests the instrument sends after the attach; a dock
// fault acts on the DisplayPort entry after each first contract and needs the dock profile.
struct SourceFaults {
    bool DropGoodCrc = false;        // the Request is never acknowledged: the sink retries and gives up
    bool BadCrc = false;             // the first try of the Accept carries a wrong CRC; its retry is sound
    bool LatePsRdy = false;          // PS_RDY 700 ms after the Accept, past the sink's patience
    bool SlowVbus = false;           // VBUS creeps to the new voltage over 600 ms, PS_RDY goes out on time
    bool VbusOvershoot = false;      // VBUS shoots 2 V past the new voltage for a few milliseconds
    bool AcceptBeyondOffer = false;  // every request is accepted, also one that breaks its object
    int RejectPosition = 0;          // requests for the object at this position are rejected (0: none)
    int IgnoreRequest = 0;           // the n-th request after the attach is acknowledged, never answered
    bool OffTarget = false;          // above 12 V the output sits 7 % above the voltage agreed
    DockFault Dock = DockFault::None;

    bool Any() const {
        return DropGoodCrc || BadCrc || LatePsRdy || SlowVbus || VbusOvershoot || AcceptBeyondOffer ||
               RejectPosition != 0 || IgnoreRequest != 0 || OffTarget || Dock != DockFault::None;
    }
};

// The fault switches by name: the charger's "slow-settle" (SlowVbus), "off-target", "reject-object"
// (the third object, 15 V on both chargers), "ignore-request" (the second request after the attach);
// the dock's "no-hpd", "wrong-pin" and "nak-enter".
std::optional<SourceFaults> FaultsNamed(std::string_view name);
// Whether the faults can act on the profile: a dock fault needs the dock.
bool FaultsFitProfile(const SourceFaults& faults, SourceProfile profile);
// The usage error of a fault named for a profile it does not fit, e.g. "--fault no-hpd: a fault of the
// dock, needs --simulate=dock".
std::string FaultProfileMismatchText(std::string_view name);

class SimulatedSource {
public:
    explicit SimulatedSource(const SourceFaults& faults = {},
                             SourceProfile profile = SourceProfile::Standard);

    // The objects of Source_Capabilities.
    const std::vector<uint32_t>& Capabilities() const { return SprPdos; }
    // The objects of EPR_Source_Capabilities: the SPR objects in positions 1..7 (empty ones zero),
    // the EPR objects from position 8 on. Empty for a charger without EPR.
    std::vector<uint32_t> EprCapabilities() const;
    bool EprCapable() const { return !EprObjects.empty(); }
    SourceProfile Profile() const { return Kind; }
    // The object at a position of the offer in force (the EPR offer in EPR mode).
    std::optional<OfferedObject> Object(int position, bool eprMode) const;

    // Judges a request data object against the offered objects: the object it points at must exist,
    // the request is read as the kind of object it points at and must break none of its limits (the
    // program's one set of request rules). In EPR mode the request carries a copy of the object,
    // which must be the one offered. With AcceptBeyondOffer a request that breaks its object is
    // accepted all the same.
    RequestDecision Evaluate(uint32_t rdo, bool eprMode = false, std::optional<uint32_t> copy = {}) const;
    // The voltage the output really settles at for a contract (the OffTarget fault lifts it).
    int OutputMv(const Contract& c) const;
    const SourceFaults& Faults() const { return Fault; }

private:
    const uint32_t* OfferedPdo(int position, bool eprMode) const;
    RequestDecision Judge(const TRequestReading& request, bool eprMode, std::optional<uint32_t> copy) const;

    SourceProfile Kind;
    std::vector<OfferedObject> SprObjects;
    std::vector<OfferedObject> EprObjects;  // positions 8 and up
    std::vector<uint32_t> SprPdos;
    SourceFaults Fault;
};

}  // namespace tq::sim
