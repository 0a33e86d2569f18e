#pragma once
// The power negotiation as the checker follows it through a capture: the offers, the requests and
// how they were judged, the contracts that came into force, the sink's needs and the cable's rating.
// The VBUS rules and the verdict read it.
#include <cstdint>
#include <optional>
#include <vector>

#include "checker/check_context.h"
#include "pd/contract_tracker.h"
#include "pd/message_fields.h"

namespace tq {

// A request judged against the offer it points at.
struct TJudgedRequest {
    TRequestReading Reading;
    int Index = -1;       // the Request packet
    int Position = 0;     // object position, 1-based
    bool Pps = false;     // the object is a programmable or adjustable supply (PPS, AVS)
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

struct TCheckedNegotiation {
    std::vector<TContract> Contracts;
    std::optional<int64_t> SinkMaxMilliwatts;  // from Sink Capabilities
    std::optional<TCableRating> Cable;         // from the cable's Discover Identity ACK
    std::optional<int> CableMaxMa;             // the cable's current rating, when it gives one
    std::optional<int> CableMaxMv;
};

// Follows the messages: timing between them, Hard Resets, nCapsCount, tPPSRequest and the contract
// rules. Returns what it learnt for the later rules.
TCheckedNegotiation CheckNegotiation(const TCheckContext& c);

// VBUS after each PS_RDY: settling, steady error, overshoot, droop.
void CheckVbus(const TCheckContext& c, const TCheckedNegotiation& n);

// The contracts against the cable's rating.
void CheckCable(const TCheckContext& c, const TCheckedNegotiation& n);

// The verdict line.
std::string MakeVerdict(const TCheckContext& c, const TCheckedNegotiation& n);
// The contract in force at the capture's end, for scripts (none when no valid contract is in force).
std::optional<TContractFacts> ContractFacts(const TCaptureAnalysis& analysis);

}  // namespace tq
