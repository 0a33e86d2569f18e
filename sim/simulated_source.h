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

class SimulatedSource {
public:
    SimulatedSource();

    const std::vector<uint32_t>& Capabilities() const { return Pdos; }
    // Judges a request data object against the offered objects: the object position must exist,
    // the current fit the object's maximum, and a programmable voltage lie in its range.
    RequestDecision Evaluate(uint32_t rdo) const;

private:
    std::vector<uint32_t> Pdos;
};

}  // namespace tq::sim
