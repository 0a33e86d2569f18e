#pragma once
// What the charger sweep reads from a capture, through the contract tracker: the source's offer in
// force at its end (the EPR offer once EPR mode was entered) as objects with their ranges, and how
// the source answered the first request in it.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "capture/capture_record.h"
#include "pd/decode_lists.h"
#include "pd/identity_view.h"
#include "pd/power_objects.h"
#include "pd/request_outcome.h"

namespace tq::sweep {

struct SweepObject {
    int Position = 0;  // 1-based place in the offer; 8 and up are EPR objects
    uint32_t Pdo = 0;
    TPowerOffer Power;

    bool Programmable() const { return IsAdjustable(Power.Type); }
    bool Epr() const { return Position >= 8 || Power.Epr; }
    // "9 V", "PPS 3.3–21 V", "AVS 9–20 V", "EPR AVS 15–28 V", "28 V".
    std::string Name() const;
    // "fixed", "pps", "avs".
    std::string_view KindName() const;
};

struct ChargerOffer {
    std::vector<SweepObject> Objects;  // fixed and programmable objects, by position
    bool SourceEprCapable = false;     // the first fixed object says so
    bool EprOfferSeen = false;         // the objects come from an EPR_Source_Capabilities
};

// The offer in force at the end of the capture (by its analysis); nothing when none was seen. Battery
// and variable objects are left out (the sweep does not ask for them).
std::optional<ChargerOffer> OfferIn(const TCaptureRecord& capture);

// How the source answered the first request of a capture (the PD controller page reads it too).
using tq::FirstRequestOutcome;
using tq::RequestAnswer;
using tq::RequestOutcome;
// "Accept", "Reject", "Wait", "none".
std::string_view AnswerName(RequestAnswer answer);

// The first request that reached the source in a capture and what the source made of it (by the
// capture's analysis); nothing without a request.
std::optional<RequestOutcome> FirstRequestOutcome(const TCaptureRecord& capture);

// The most current the cable carries: its e-Marker's rating, 3 A for a cable without one.
int CableMaxMa(const std::optional<TIdentityData>& cable);

}  // namespace tq::sweep
