#pragma once
// How a source answered a request: the first Request or EPR_Request of a capture that reached the
// source, read through the capture's analysis, and the Accept / Reject / Wait / PS_RDY that followed it. The
// charger sweep judges its steps by it and the PD controller page tells the user what became of a request it
// sent.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "misc/text.h"
#include "pd/capture_analysis.h"
#include "pd/decode_lists.h"

namespace tq {

enum class RequestAnswer { None, Accept, Reject, Wait };

struct RequestOutcome {
    int Position = 0;
    uint32_t Rdo = 0;
    int32_t RequestTick = 0;  // start of the request
    RequestAnswer Answer = RequestAnswer::None;
    int32_t AnswerEndTick = 0;         // end of the Accept, Reject or Wait
    std::optional<int32_t> PsRdyTick;  // start of the PS_RDY after an Accept
    int Contract = -1;  // the contract that PS_RDY put in force (index into the analysis's), -1 for none
};

// The first request among the packets and what the source made of it, by the packets' analysis;
// nothing without a request. The second form analyses the packets first.
std::optional<RequestOutcome> FirstRequestOutcome(const std::vector<TPdPacket>& packets,
                                                  const TCaptureAnalysis& analysis);
std::optional<RequestOutcome> FirstRequestOutcome(const std::vector<TPdPacket>& packets);

// What the PD controller page says under the list once the capture of its request arrived: nothing
// for a request put in force; otherwise Reject, Wait, an Accept without PS_RDY, no answer at all, or
// a capture without the request. position: the object asked for.
std::optional<std::string> RequestOutcomeText(const std::optional<RequestOutcome>& outcome, int position,
                                              int language = CurrentLanguage);
// No capture came back from the instrument in time after the page's request.
std::string RequestUnansweredText(int position, int language = CurrentLanguage);

}  // namespace tq
