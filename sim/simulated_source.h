#pragma once
// The charger on the bench: a PD source offering Fixed 5, 9, 15 and 20 V and one programmable
// supply of 3.3 to 21 V, judging each request as a real source does.
#include <cstdint>
#include <string>
#include <vector>

namespace tq::sim {

// What the source delivers.
struct Contract {
    bool Explicit = false;  // false: the default 5 V before any request was accepted
    int ObjectPosition = 0;
    bool Pps = false;
    int VoltageMv = 5000;
    int CurrentMa = 0;  // operating current the sink asked for
};

struct RequestDecision {
    bool Accepted = false;
    Contract NewContract;  // when accepted
    std::string Reason;    // why, in a few words (the instrument's debug text)
};

// Faults the bench's charger can be set to make, one switch each, so that a faulty negotiation can be
// recorded and looked at. They act on the requests the instrument sends after the attach.
struct SourceFaults {
    bool DropGoodCrc = false;        // the Request is never acknowledged: the sink retries and gives up
    bool BadCrc = false;             // the first try of the Accept carries a wrong CRC; its retry is sound
    bool LatePsRdy = false;          // PS_RDY 700 ms after the Accept, past the sink's patience
    bool SlowVbus = false;           // VBUS creeps to the new voltage over 600 ms, PS_RDY goes out on time
    bool VbusOvershoot = false;      // VBUS shoots 2 V past the new voltage for a few milliseconds
    bool AcceptBeyondOffer = false;  // every request is accepted, also one that breaks its object

    bool Any() const {
        return DropGoodCrc || BadCrc || LatePsRdy || SlowVbus || VbusOvershoot || AcceptBeyondOffer;
    }
};

class SimulatedSource {
public:
    explicit SimulatedSource(const SourceFaults& faults = {});

    const std::vector<uint32_t>& Capabilities() const { return Pdos; }
    // Judges a request data object against the offered objects: the object position must exist,
    // the current fit the object's maximum, and a programmable voltage lie in its range.
    // With AcceptBeyondOffer a request that breaks its object is accepted all the same.
    RequestDecision Evaluate(uint32_t rdo) const;
    const SourceFaults& Faults() const { return Fault; }

private:
    RequestDecision Judge(uint32_t rdo) const;

    std::vector<uint32_t> Pdos;
    SourceFaults Fault;
};

}  // namespace tq::sim
