#pragma once
// The power negotiation as the checker follows it through a capture: the offers, the requests and
// how they were judged, the contracts that came into force, the sink's needs and the cable's rating.
// The VBUS rules and the verdict read it.
#include <cstdint>
#include <optional>
#include <vector>

#include "checker/check_context.h"

namespace tq {

// A request judged against the offer it points at.
struct TJudgedRequest {
    int Index = -1;       // the Request packet
    int Position = 0;     // object position, 1-based
    bool Pps = false;     // the object is a programmable supply
    int VoltageMv = 0;    // fixed: the object's voltage; PPS: the requested voltage
    int CurrentMa = 0;    // operating current
    bool Broken = false;  // breaks the object (position, current, power or range)
    bool Mismatch = false;
};

// A contract that came into force with a PS_RDY.
struct TContract {
    TJudgedRequest Request;
    int AcceptIndex = -1;
    int32_t AcceptEnd = 0;  // end of the Accept (or of its GoodCRC): the transition starts here
    int PsRdyIndex = -1;
    int32_t PsRdyTick = 0;  // start of the PS_RDY
    int32_t WindowEnd = 0;  // the contract holds until the next request, reset or the capture's end
    int PreviousMv = 5000;  // the voltage before the transition
};

struct TNegotiation {
    std::vector<uint32_t> SourceCaps;  // the last offer seen
    std::vector<TContract> Contracts;
    std::optional<int64_t> SinkMaxMilliwatts;  // from Sink Capabilities
    std::optional<int> CableMaxMa;             // from the cable's Discover Identity ACK
    std::optional<int> CableMaxMv;
};

// Follows the messages: timing between them, Hard Resets, nCapsCount, tPPSRequest and the contract
// rules. Returns what it learnt for the later rules.
TNegotiation CheckNegotiation(const TCheckContext& c);

// VBUS after each PS_RDY: settling, steady error, overshoot, droop.
void CheckVbus(const TCheckContext& c, const TNegotiation& n);

// The contracts against the cable's rating.
void CheckCable(const TCheckContext& c, const TNegotiation& n);

// The verdict line.
std::string MakeVerdict(const TCheckContext& c, const TNegotiation& n);

}  // namespace tq
