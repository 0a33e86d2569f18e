/*
 * Follows the first request of a capture through the analysis's per-packet negotiation steps to
 * record how the source answered it, then turns that record into the PD controller page's
 * messages. FirstRequestOutcome walks the packets and analysis.Packets side by side: it waits for
 * a Request step, then stops at a Reject or Wait, at the PS_RDY that puts a contract in force, or
 * at a reset. The overload without an analysis runs AnalyseCapture first. RequestOutcomeText gives
 * nothing for a request put in force and a TriText message for every other ending.
 */
#include "pd/request_outcome.h"

#include "misc/tri_text.h"

namespace tq {

std::optional<RequestOutcome> FirstRequestOutcome(const std::vector<TPdPacket>& packets,
                                                  const TCaptureAnalysis& analysis) {
    std::optional<RequestOutcome> outcome;
    // Stops at the shorter list, so an analysis with fewer entries than packets is never read past
    // its end.
    for (size_t i = 0; i < packets.size() && i < analysis.Packets.size(); ++i) {
        const TPdPacket& p = packets[i];
        const TNegotiationStep step = analysis.Packets[i].Step;
        // Every step before the first Request is skipped, and that Request fixes position, RDO and
        // tick.
        if (!outcome) {
            if (step == TNegotiationStep::Request) {
                const TRequestReading reading = analysis.ReadRequestAt(p, int(i));
                outcome = RequestOutcome{};
                outcome->Position = reading.Position;
                outcome->Rdo = reading.Rdo;
                outcome->RequestTick = p.StartTick;
            }
            continue;
        }
        switch (step) {
            // An Accept does not end the walk, which goes on looking for PS_RDY; a later Accepted
            // step overwrites the end tick.
            case TNegotiationStep::Accepted:
                outcome->Answer = RequestAnswer::Accept;
                outcome->AnswerEndTick = p.EndTick;
                break;
            case TNegotiationStep::Rejected:
                // The Rejected step covers both answers; the message type tells Wait from Reject.
                outcome->Answer = p.Is(TPdMessageType::Wait) ? RequestAnswer::Wait : RequestAnswer::Reject;
                outcome->AnswerEndTick = p.EndTick;
                return outcome;
            // The contract index is recorded only when the contract after this packet was put in
            // force by this very PS_RDY. The index is its offset in analysis.Contracts.
            case TNegotiationStep::InForce:
                outcome->PsRdyTick = p.StartTick;
                if (const TContractAnalysis* k = analysis.ContractAfter(int(i));
                    k && k->Contract.PsRdyIndex == int(i))
                    outcome->Contract = int(k - analysis.Contracts.data());
                return outcome;
            // A reset or a new session ends the walk, keeping whatever answer was seen, which is
            // None if there was none.
            case TNegotiationStep::SoftReset:
            case TNegotiationStep::HardReset:
            case TNegotiationStep::NewSession:
                return outcome;
            default:
                break;
        }
    }
    // Running out of packets leaves None, or Accept without PsRdyTick.
    return outcome;
}

std::optional<RequestOutcome> FirstRequestOutcome(const std::vector<TPdPacket>& packets) {
    // An empty list is analysed up to tick 0.
    return FirstRequestOutcome(packets,
                               AnalyseCapture(packets, packets.empty() ? 0 : packets.back().EndTick));
}

namespace {

// The notes of the PD controller page; {} is the object's position in the offer.
constexpr TriText kNoRequestText = {"本次抓包中没有请求{}档的消息", "本次抓包中沒有請求{}檔的消息",
                                    "The capture holds no request for object {}"};
constexpr TriText kRejectedText = {"电源拒绝了{}档请求(Reject)", "電源拒絕了{}檔請求(Reject)",
                                   "The source rejected the request for object {} (Reject)"};
constexpr TriText kWaitText = {"电源要求稍后再请求{}档(Wait)", "電源要求稍後再請求{}檔(Wait)",
                               "The source answered Wait to the request for object {}: ask again later"};
constexpr TriText kNoAnswerText = {"电源没有回应{}档请求", "電源沒有回應{}檔請求",
                                   "The source did not answer the request for object {}"};
constexpr TriText kNoPsRdyText = {"电源接受了{}档请求, 但没有发出PS_RDY",
                                  "電源接受了{}檔請求, 但沒有發出PS_RDY",
                                  "The source accepted the request for object {} but sent no PS_RDY"};
constexpr TriText kNoCaptureText = {
    "请求{}档后仪器没有传回抓包: 电源没有回应", "請求{}檔後儀器沒有傳回抓包: 電源沒有回應",
    "No capture came back after the request for object {}: no answer from the source"};

}  // namespace

std::optional<std::string> RequestOutcomeText(const std::optional<RequestOutcome>& outcome, int position,
                                              int language) {
    // The recorded position wins; the caller's position is used only when no request was found.
    const std::string n = std::to_string(outcome ? outcome->Position : position);
    if (!outcome) return PickFilled(kNoRequestText, {n}, language);
    switch (outcome->Answer) {
        case RequestAnswer::Reject:
            return PickFilled(kRejectedText, {n}, language);
        case RequestAnswer::Wait:
            return PickFilled(kWaitText, {n}, language);
        case RequestAnswer::None:
            return PickFilled(kNoAnswerText, {n}, language);
        case RequestAnswer::Accept:
            // Accept with PS_RDY means the contract is in force, so there is no message.
            if (outcome->PsRdyTick) return std::nullopt;
            return PickFilled(kNoPsRdyText, {n}, language);
    }
    return std::nullopt;
}

// Covers the case where no capture arrived at all, which RequestOutcomeText cannot tell from an
// empty one.
std::string RequestUnansweredText(int position, int language) {
    return PickFilled(kNoCaptureText, {std::to_string(position)}, language);
}

}  // namespace tq
