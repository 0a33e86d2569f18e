// Rules over the sequence of messages: answers in time, Hard Resets, nCapsCount, tPPSRequest, and
// each request against the offer it points at.
#include "checker/negotiation.h"

#include <algorithm>

#include "checker/pd_limits.h"
#include "checker/vbus_measurement.h"
#include "pd/power_objects.h"

namespace tq {
namespace {

using S = TCheckSeverity;

// One message as the receiver saw it: all its tries taken together.
struct Exchange {
    int First = -1;     // first try
    int Decisive = -1;  // the answered try, else the last one
    // True when the decisive try is delivered as the analysis sees it: acknowledged by a GoodCRC,
    // or proved by a later packet when the capture lost the GoodCRC. Anchor then still falls back
    // to the end of the try itself.
    bool Acked = false;
    int32_t Start = 0;   // start of the first try
    int32_t Anchor = 0;  // end of the GoodCRC (or of the last try): the receiver's timers start here
};

// Follows the NextTry chain to the last try, which is taken as decisive. For example, tries 10, 12
// and 14 give First 10 and Decisive 14. Start is packet 10's start, and Anchor is the end of 14's
// GoodCRC, or the end of 14 when it has none.
Exchange ExchangeFrom(const TCheckContext& c, int first) {
    Exchange e;
    e.First = first;
    int last = first;
    while (c.Facts[static_cast<size_t>(last)].NextTry >= 0) last = c.Facts[static_cast<size_t>(last)].NextTry;
    e.Decisive = last;
    const TPacketFacts& f = c.Facts[static_cast<size_t>(last)];
    // Arrived: acknowledged, or proved by what came after it when the capture lost the GoodCRC.
    e.Acked = c.At(last).Delivered();
    e.Start = c.Packets[static_cast<size_t>(first)].StartTick;
    e.Anchor = c.Packets[static_cast<size_t>(f.Acked() ? f.AckIndex : last)].EndTick;
    return e;
}

// What a port waits for: the receiver's answer to a message, within a deadline.
struct Wait {
    // A Wait with Active false awaits nothing. Assigning {} clears all three fields, which the
    // walk does when a wait is answered, expires or is cancelled.
    bool Active = false;
    int Index = -1;  // the message waited on
    int32_t Anchor = 0;
};

int64_t PdoMilliwatts(uint32_t pdo) {
    const TPdoType type = PdoTypeOf(pdo);
    // Returning 0 keeps AVS objects from ever raising the maximum that ReadSinkCaps takes.
    if (type == TPdoType::SprAvs || type == TPdoType::EprAvs) return 0;  // judged by the PPS objects only
    return ReadPowerObject(pdo).MaxMw;
}

// The most power the SPR part of an offer gives.
int64_t SprOfferMilliwatts(const std::vector<uint32_t>& offer) {
    int64_t most = 0;
    // Only the first seven objects count as the SPR part, and an empty offer gives 0.
    for (size_t i = 0; i < offer.size() && i < 7; ++i) most = std::max(most, ReadPowerObject(offer[i]).MaxMw);
    return most;
}

// Walks the packets once, in capture order. It keeps four waits: an offer awaiting a Request, a
// Request awaiting its answer, an Accept awaiting PS_RDY, and an EPR_KeepAlive awaiting its Ack.
// It also keeps counters and once-only flags, and fills Result with the contracts and the cable
// and sink readings.
class NegotiationWalk {
public:
    explicit NegotiationWalk(const TCheckContext& context) : c(context) {}

    TCheckedNegotiation Run() {
        for (size_t k = 0; k < c.Packets.size(); ++k) {
            const int i = static_cast<int>(k);
            const TPacketFacts& f = c.Facts[k];
            // A Hard Reset is handled first and skips the rest of the loop, so it never restarts
            // the keep-alive silence.
            if (f.HardReset) {
                OnHardReset(i);
                continue;
            }
            // Every non-Hard-Reset packet is checked, GoodCRCs and retries included. A silence is
            // therefore reported at the first packet after it passes the limit.
            CheckKeepAlive(c.Packets[k].StartTick, i);
            if (c.At(i).StartsSession) OnSessionStart(i);
            // A lost Accept is found on a packet the next line may drop, so it is followed before
            // that filter.
            if (c.At(i).Lost == TLostMessage::Accept) OnLostAccept(i);
            // Only first tries go on, because ExchangeFrom folds retries into their first try.
            if (f.CableReset || f.Type == TPdMessageType::GoodCrc || f.RetryOf >= 0) continue;
            const TPdPacket& p = c.Packets[k];
            if (p.SopKind == kSopPrime && f.Type == TPdMessageType::VendorDefined && f.Side == 1)
                ReadCableIdentity(p);
            // Each SOP message restarts the EPR keep-alive silence from its end and rearms the
            // once-per-silence report.
            if (p.SopKind == kSop && f.Type != TPdMessageType::GoodCrc) {
                LastSopTick = p.EndTick;
                KeepAliveJudged = false;
            }
            // SOP' traffic is used only for the cable identity; every timing rule below judges SOP
            // messages.
            if (p.SopKind != kSop) continue;
            OnMessage(ExchangeFrom(c, i));
        }
        // At the capture's end, overdue waits are reported and a running silence is judged. The
        // last contract's window is also closed at the capture's end.
        ExpireAt(c.EndTick, -1);
        CheckKeepAlive(c.EndTick, -1);
        CloseContractWindow(c.EndTick);
        if (PpsActive && c.EndTick - LastPpsRequestTick > limits::kPpsRequestMax) {
            c.Add(S::Warning, LastPpsRequestIndex, TCheckText::PpsRequestGap,
                  {MillisText(c.EndTick - LastPpsRequestTick)});
        }
        // Result is moved out, so one walk yields one result, as CheckNegotiation uses it.
        return std::move(Result);
    }

private:
    void OnMessage(const Exchange& e) {
        using T = TPdMessageType;
        const TPacketFacts& f = c.Facts[static_cast<size_t>(e.First)];
        const TPdPacket& p = c.Packets[static_cast<size_t>(e.First)];
        const bool fromSource = f.Side == 1;
        // A message that nobody acknowledged did not reach its receiver; only its content is judged.
        if ((f.Type == T::Request || f.Type == T::EprRequest) && !fromSource) {
            const TJudgedRequest judged = JudgeRequest(e.First, p);
            if (!e.Acked) return;
            // Answer clears CapsWait before OnRequest runs ExpireAt, so a late Request cannot also
            // report its offer as unanswered.
            Answer(CapsWait, e, c.Name(e.First), limits::kSenderResponseMax);
            OnRequest(e, judged);
            return;
        }
        // An unacknowledged Source_Capabilities counts toward nCapsCount. Any unacknowledged
        // message still moves time on for the waits.
        if (!e.Acked) {
            if (f.Type == T::SourceCapabilities && fromSource) CountUnansweredCaps(e.First);
            ExpireAt(e.Start, e.First);
            return;
        }
        // sprContract is true only when a contract existed before this message and it is not EPR,
        // which CheckEprEntry requires.
        const TContractAnalysis* before = e.First > 0 ? c.Analysis.ContractAfter(e.First - 1) : nullptr;
        const bool sprContract = before && !before->Contract.Epr();
        // The flag is taken before this step updates it, because a DataResetComplete clears it and
        // must be judged by what came earlier.
        const bool dataResetAccepted = DataResetAccepted;
        const TNegotiationStep step = c.At(e.Decisive).Step;
        if (step == TNegotiationStep::DataResetAccepted) DataResetAccepted = true;
        if (step == TNegotiationStep::DataReset || step == TNegotiationStep::DataResetComplete ||
            step == TNegotiationStep::NewSession)
            DataResetAccepted = false;
        switch (step) {
            // A new session closes the contract window, stops PPS tracking and ends the Hard Reset
            // run, then continues as an offer.
            case TNegotiationStep::NewSession:
                CloseContractWindow(e.Start);
                PpsActive = false;
                HardResetsInRow = 0;
                [[fallthrough]];
            // ExpireAt first reports overdue waits. Then the offer restarts the nCapsCount run and
            // awaits a Request from its anchor, and pending Request and Accept waits are dropped
            // without a report.
            case TNegotiationStep::Offer:
                ExpireAt(e.Start, e.First);
                CapsWithoutAnswer = 0;
                CapsWait = {true, e.First, e.Anchor};
                RequestWait = {};
                AcceptWait = {};
                return;
            case TNegotiationStep::Accepted:
            case TNegotiationStep::Rejected:
                // Only an answer to a pending Request is timed. An Accept also opens the PS_RDY
                // wait at its own anchor and fixes the judged Request that the contract will
                // carry.
                if (RequestWait.Active) {
                    const bool accept = f.Type == T::Accept;
                    const bool brokenAccepted = accept && Pending.Broken;
                    Answer(RequestWait, e, c.Name(e.First), limits::kSenderResponseMax);
                    if (brokenAccepted) {
                        c.Add(S::Error, e.First, TCheckText::AcceptedBrokenRequest,
                              {std::to_string(Pending.Position)});
                    }
                    if (accept) {
                        AcceptWait = {true, e.First, e.Anchor};
                        Accepted = Pending;
                    }
                    return;
                }
                // An Accept or Reject with no Request pending gets the common handling after the
                // switch.
                break;
            case TNegotiationStep::InForce:
                // PS_RDY makes a contract only while an Accept awaits it.
                if (AcceptWait.Active) {
                    OnPsRdy(e);
                    return;
                }
                break;
            case TNegotiationStep::SoftReset:
                ExpireAt(e.Start, e.First);
                // A Soft Reset cancels the contract waits but leaves KeepAliveWait running.
                CapsWait = RequestWait = AcceptWait = {};
                return;
            case TNegotiationStep::EprAcknowledged:
                // CheckEprEntry judges once, until EprExit, a Hard Reset or a restart clears its
                // flag.
                CheckEprEntry(e.First, sprContract);
                break;
            case TNegotiationStep::EprEntered:
                // The cable is discovered between Enter Acknowledged and Enter Succeeded.
                CheckEprEntry(e.First, sprContract);
                CheckEprCable(e.First);
                break;
            case TNegotiationStep::EprExit:
                EprEntryJudged = EprCableJudged = false;
                break;
            case TNegotiationStep::KeepAlive:
                ExpireAt(e.Start, e.First);
                // An EPR_KeepAlive Ack that arrives with no wait open is ignored by Answer.
                KeepAliveWait = {true, e.First, e.Anchor};
                return;
            case TNegotiationStep::KeepAliveAck:
                Answer(KeepAliveWait, e, c.Name(e.First), limits::kSenderResponseMax);
                return;
            case TNegotiationStep::DataResetComplete:
                if (!dataResetAccepted) c.Add(S::Error, e.First, TCheckText::DataResetNotAccepted);
                break;
            default:
                break;
        }
        // Messages that leave the switch also feed the capability readings and move time on.
        if (f.Type == T::SinkCapabilities && !fromSource) ReadSinkCaps(p);
        if (f.Type == T::SourceCapabilitiesExtended && fromSource) CheckSourcePdp(e.First, p);
        ExpireAt(e.Start, e.First);
    }

    // EPR Mode: the sink keeps the source in it with a message (at least an EPR_KeepAlive) once the
    // line has been quiet for tSinkEPRKeepAlive.
    void CheckKeepAlive(int32_t tick, int atIndex) {
        // Nothing is judged unless EPR Mode held before this point. LastSopTick starts at 0, so
        // before any SOP message the silence counts from tick 0.
        if (!EprModeAt(atIndex) || KeepAliveJudged) return;
        const int32_t gap = tick - LastSopTick;
        if (gap <= limits::kSinkEprKeepAliveMax) return;
        KeepAliveJudged = true;  // once per silence
        // At the capture's end (atIndex -1) the finding sits on the last packet.
        c.Add(S::Error, atIndex >= 0 ? atIndex : LastIndex(), TCheckText::EprKeepAliveLate,
              {MillisText(gap)});
    }

    int LastIndex() const { return c.Packets.empty() ? -1 : static_cast<int>(c.Packets.size()) - 1; }

    // Whether the port was in EPR Mode before packet index (-1: at the capture's end).
    bool EprModeAt(int index) const {
        // Index -1 means after the last packet. Index 0 has nothing before it, so it is never in
        // EPR Mode.
        const int before = index < 0 ? LastIndex() : index - 1;
        return before >= 0 && c.At(before).EprMode;
    }

    // The offer in force before packet index, empty when none was captured.
    const std::vector<uint32_t>& OfferBefore(int index) const {
        // A static empty vector lets a reference be returned when no offer was captured.
        static const std::vector<uint32_t> kNone;
        const TOfferAnalysis* offer = c.Analysis.OfferBefore(index);
        return offer ? offer->Objects : kNone;
    }

    // A restart inferred from its evidence: what was awaited is no longer awaited.
    void OnSessionStart(int i) {
        const TSessionAnalysis& s = c.Analysis.Sessions[static_cast<size_t>(c.At(i).Session)];
        // Only a Restart clears the walk's state here; for other causes the steps OnMessage sees
        // decide.
        if (s.Cause != TSessionCause::Restart) return;
        ExpireAt(c.Packets[static_cast<size_t>(i)].StartTick, i);
        CloseContractWindow(c.Packets[static_cast<size_t>(i)].StartTick);
        CapsWait = RequestWait = AcceptWait = KeepAliveWait = {};
        PpsActive = false;
        HardResetsInRow = 0;
        EprEntryJudged = EprCableJudged = KeepAliveJudged = false;
    }

    // The Accept the capture lost, known from the sink's GoodCRC for it and the PS_RDY after it: its
    // time is unknown, so only what it starts is followed.
    void OnLostAccept(int i) {
        // Without a pending Request, the lost Accept is ignored. With one, PS_RDY is timed from
        // the end of packet i, because the Accept's own time is unknown.
        if (!RequestWait.Active) return;
        RequestWait = {};
        if (Pending.Broken)
            c.Add(S::Error, i, TCheckText::AcceptedBrokenRequest, {std::to_string(Pending.Position)});
        AcceptWait = {true, i, c.Packets[static_cast<size_t>(i)].EndTick};
        Accepted = Pending;
    }

    // EPR Mode is entered from an explicit SPR contract, with a source and a cable that can carry it.
    void CheckEprEntry(int index, bool sprContract) {
        if (EprEntryJudged) return;
        EprEntryJudged = true;
        if (!sprContract) c.Add(S::Error, index, TCheckText::EprWithoutContract);
        const std::vector<uint32_t>& offer = OfferBefore(index);
        // Only a Fixed first object is read for the EPR-capable bit. A missing offer or another
        // type passes.
        if (!offer.empty() && PdoTypeOf(offer[0]) == TPdoType::Fixed &&
            PdWordValue(pdf::kFixedEprCapable, offer[0]) == 0) {
            c.Add(S::Error, index, TCheckText::EprSourceNotCapable);
        }
    }

    // The cable carries EPR: its Discover Identity is captured by Enter Succeeded.
    void CheckEprCable(int index) {
        if (EprCableJudged) return;
        EprCableJudged = true;
        // Result.Cable holds the last rating ReadCableIdentity read from an earlier SOP' VDM in
        // this walk.
        if (!Result.Cable) {
            c.Add(S::Warning, index, TCheckText::EprCableUnknown);
        } else if (!Result.Cable->EprCapable || Result.Cable->MaxMv < limits::kEprCableMinMv) {
            c.Add(S::Error, index, TCheckText::EprCableNotCapable, {ShortVoltsText(Result.Cable->MaxMv)});
        }
    }

    // The PDP a Source_Capabilities_Extended gives holds every SPR offer.
    void CheckSourcePdp(int index, const TPdPacket& p) {
        // The extended data is rebuilt from the data objects. Data too short to hold the SPR PDP
        // field, or no captured offer, leaves nothing to judge.
        const std::vector<uint8_t> data =
            ExtendedData(std::span<const uint32_t>(p.Objects.data(), static_cast<size_t>(p.ObjectCount())));
        if (data.size() <= pdf::kSourceCapExtSprPdp.Byte || OfferBefore(index).empty()) return;
        const int64_t pdp =
            PdBitsValue(pdf::kSourceCapExtSprPdp, data) * int64_t{pdf::kSourceCapExtSprPdp.Step};
        const int64_t offered = SprOfferMilliwatts(OfferBefore(index));
        // A PDP of 0 is not judged. Offers may exceed the PDP by up to kPdpSlackMw, with the
        // boundary itself passing.
        if (pdp > 0 && offered > pdp + limits::kPdpSlackMw) {
            c.Add(S::Error, index, TCheckText::PdpBelowOffers, {WattsText(pdp), WattsText(offered)});
        }
    }

    // The awaited answer came: judge its time and stop waiting.
    void Answer(Wait& wait, const Exchange& e, const std::string& name, int32_t deadline) {
        if (!wait.Active) return;
        // The gap runs from the awaited message's anchor to the start of the answer's first try.
        // Over the deadline is an error, and over kReceiverResponseMax is only a warning. A gap
        // equal to either limit passes.
        const int32_t gap = e.Start - wait.Anchor;
        if (gap > deadline) {
            c.Add(S::Error, e.First, TCheckText::ResponseTooLate,
                  {name, c.Name(wait.Index), MillisText(gap)});
        } else if (gap > limits::kReceiverResponseMax) {
            c.Add(S::Warning, e.First, TCheckText::ResponseLate, {name, c.Name(wait.Index), MillisText(gap)});
        }
        wait = {};
    }

    // Time has moved on to tick without the awaited answers; those past their deadline are missing.
    void ExpireAt(int32_t tick, int /*atIndex*/) {
        // Each wait has its own deadline: tSenderResponse for the three answers and tPSTransition
        // for PS_RDY. An overdue wait is reported at the message waited on, then cleared so it is
        // reported once.
        if (CapsWait.Active && tick - CapsWait.Anchor > limits::kSenderResponseMax) {
            c.Add(S::Error, CapsWait.Index, TCheckText::ResponseMissing,
                  {c.Name(CapsWait.Index), MillisText(tick - CapsWait.Anchor), "Request"});
            CapsWait = {};
        }
        if (RequestWait.Active && tick - RequestWait.Anchor > limits::kSenderResponseMax) {
            c.Add(S::Error, RequestWait.Index, TCheckText::ResponseMissing,
                  {c.Name(RequestWait.Index), MillisText(tick - RequestWait.Anchor), "Accept/Reject/Wait"});
            RequestWait = {};
        }
        if (KeepAliveWait.Active && tick - KeepAliveWait.Anchor > limits::kSenderResponseMax) {
            c.Add(
                S::Error, KeepAliveWait.Index, TCheckText::ResponseMissing,
                {c.Name(KeepAliveWait.Index), MillisText(tick - KeepAliveWait.Anchor), "EPR_KeepAlive_Ack"});
            KeepAliveWait = {};
        }
        if (AcceptWait.Active && tick - AcceptWait.Anchor > limits::kPsTransitionMax) {
            c.Add(S::Error, AcceptWait.Index, TCheckText::PsRdyMissing,
                  {MillisText(tick - AcceptWait.Anchor)});
            AcceptWait = {};
        }
    }

    void OnRequest(const Exchange& e, const TJudgedRequest& judged) {
        ExpireAt(e.Start, e.First);
        // While a PPS contract holds, each Request is measured against the previous one before it
        // becomes the new reference.
        if (PpsActive) {
            if (e.Start - LastPpsRequestTick > limits::kPpsRequestMax) {
                c.Add(S::Warning, e.First, TCheckText::PpsRequestGap,
                      {MillisText(e.Start - LastPpsRequestTick)});
            }
            LastPpsRequestTick = e.Start;
            LastPpsRequestIndex = e.First;
        }
        // A new Request ends the current contract's window at its start and replaces Pending. An
        // Accept still awaiting PS_RDY is dropped.
        CloseContractWindow(e.Start);
        Pending = judged;
        RequestWait = {true, e.First, e.Anchor};
        AcceptWait = {};
    }

    void OnPsRdy(const Exchange& e) {
        // The gap runs from the Accept's anchor to the PS_RDY's start. Above tPSTransition is an
        // error, and below tSrcTransition is a warning.
        const int32_t gap = e.Start - AcceptWait.Anchor;
        if (gap > limits::kPsTransitionMax) {
            c.Add(S::Error, e.First, TCheckText::PsRdyTooLate, {MillisText(gap)});
        } else if (gap < limits::kSrcTransitionMin) {
            c.Add(S::Warning, e.First, TCheckText::PsRdyEarly, {MillisText(gap)});
        }
        TContract contract;
        contract.Request = Accepted;
        contract.AcceptIndex = AcceptWait.Index;
        contract.AcceptEnd = AcceptWait.Anchor;
        contract.PsRdyIndex = e.First;
        contract.PsRdyTick = e.Start;
        // WindowEnd is provisional; CloseContractWindow narrows it to whatever ends the contract
        // first.
        contract.WindowEnd = c.EndTick;
        // Before the capture's first contract: 5 V after an attach, but a capture that starts in the
        // middle of a session (a sweep's step) finds the earlier contract's VBUS on the line.
        contract.PreviousMv = Result.Contracts.empty() ? VbusBeforeTransition(c.Vbus, AcceptWait.Anchor)
                                                       : Result.Contracts.back().Request.VoltageMv;
        Result.Contracts.push_back(contract);
        ContractOpen = true;
        AcceptWait = {};
        HardResetsInRow = 0;
        // The PPS clock starts at the accepted Request's start, not at the PS_RDY.
        PpsActive = Accepted.Reading.PointedAt == TPdoType::SprPps;
        LastPpsRequestTick = c.Packets[static_cast<size_t>(Accepted.Index)].StartTick;
        LastPpsRequestIndex = Accepted.Index;
    }

    void OnHardReset(int i) {
        // The Hard Reset run grows with each reset. Only a PS_RDY contract, a new session or a
        // restart clears it.
        ExpireAt(c.Packets[static_cast<size_t>(i)].StartTick, i);
        CloseContractWindow(c.Packets[static_cast<size_t>(i)].StartTick);
        DataResetAccepted = false;
        EprEntryJudged = EprCableJudged = KeepAliveJudged = false;
        CapsWait = RequestWait = AcceptWait = KeepAliveWait = {};
        PpsActive = false;
        CapsWithoutAnswer = 0;
        ++HardResetsInRow;
        c.Add(S::Warning, i, TCheckText::HardReset, {std::to_string(HardResetsInRow)});
        // The equality makes the error fire once per run. For example, if kHardResetCount were 2,
        // the third reset in a row gets the error and later ones get warnings only.
        if (HardResetsInRow == limits::kHardResetCount + 1) {
            c.Add(S::Error, i, TCheckText::HardResetLoop, {std::to_string(HardResetsInRow)});
        }
    }

    void CountUnansweredCaps(int i) {
        // Equality again gives one warning per run of unanswered offers; an acknowledged offer
        // resets the count.
        if (++CapsWithoutAnswer == limits::kCapsCount + 1) {
            c.Add(S::Warning, i, TCheckText::CapsUnanswered, {std::to_string(CapsWithoutAnswer)});
        }
    }

    void CloseContractWindow(int32_t tick) {
        // Only an open window is narrowed, so the first event that ends a contract sets its end.
        if (ContractOpen) Result.Contracts.back().WindowEnd = tick;
        ContractOpen = false;
    }

    TJudgedRequest JudgeRequest(int index, const TPdPacket& p);
    void ReadSinkCaps(const TPdPacket& p);
    void ReadCableIdentity(const TPdPacket& p);

    // The context is held by reference and must outlive the walk.
    const TCheckContext& c;
    TCheckedNegotiation Result;
    Wait CapsWait, RequestWait, AcceptWait, KeepAliveWait;
    // Set by an accepted Data Reset and cleared by Data Reset, its completion, a new session or a
    // Hard Reset.
    bool DataResetAccepted = false;
    bool EprEntryJudged = false;
    bool EprCableJudged = false;
    bool KeepAliveJudged = false;
    int32_t LastSopTick = 0;
    // Pending is the last judged Request. Accepted is the one an Accept took, and it becomes the
    // contract's request at PS_RDY.
    TJudgedRequest Pending, Accepted;
    bool ContractOpen = false;
    int HardResetsInRow = 0;
    int CapsWithoutAnswer = 0;
    bool PpsActive = false;
    int32_t LastPpsRequestTick = 0;
    int LastPpsRequestIndex = -1;
};

TJudgedRequest NegotiationWalk::JudgeRequest(int index, const TPdPacket& p) {
    // An EPR_Request with more than one object is judged even when no offer was captured.
    const bool hasCopy = p.Is(TPdMessageType::EprRequest) && p.ObjectCount() > 1;
    TJudgedRequest r;
    r.Reading = c.Analysis.ReadRequestAt(p, index);
    const TRequestReading& q = r.Reading;
    r.Index = index;
    r.Position = q.Position;
    r.Mismatch = q.Mismatch;
    r.Pps = q.Adjustable();
    r.VoltageMv = q.VoltageMv;
    r.CurrentMa = q.CurrentMa;
    const std::string position = std::to_string(r.Position);
    if (r.Mismatch) c.Add(S::Note, index, TCheckText::CapabilityMismatch);
    const std::vector<uint32_t>& offer = OfferBefore(index);
    if (offer.empty() && !hasCopy) return r;  // the offer was not captured: read by its own look
    // A position the reading cannot match to an offered object breaks the request. The error
    // quotes the position and the offer's size.
    if (!q.OfferKnown) {
        r.Broken = true;
        c.Add(S::Error, index, TCheckText::PositionMissing, {position, std::to_string(offer.size())});
        return r;
    }
    const TPowerOffer o = ReadPowerObject(q.Pdo);
    // breaks marks the request Broken, so an Accept of it is reported later as well.
    auto breaks = [&](TCheckText text, std::initializer_list<std::string_view> args) {
        r.Broken = true;
        c.Add(S::Error, index, text, args);
    };
    const bool avs = q.PointedAt == TPdoType::SprAvs || q.PointedAt == TPdoType::EprAvs;
    const bool pps = q.PointedAt == TPdoType::SprPps;
    for (const TRequestBreach breach : RequestBreaches(q)) {
        switch (breach) {
            case TRequestBreach::VoltageOutside:
                breaks(avs ? TCheckText::AvsVoltageOutside : TCheckText::PpsVoltageOutside,
                       {ShortVoltsText(r.VoltageMv), position, ShortVoltsText(o.MinMv),
                        ShortVoltsText(o.MaxMv)});
                break;
            case TRequestBreach::CurrentAbove:
                // An AVS current limit depends on the requested voltage, through MaxMaAt.
                if (avs) {
                    breaks(TCheckText::AvsCurrentAbove,
                           {ShortAmpsText(r.CurrentMa), ShortVoltsText(r.VoltageMv), position,
                            ShortAmpsText(o.MaxMaAt(r.VoltageMv))});
                } else {
                    breaks(pps ? TCheckText::PpsCurrentAbove : TCheckText::CurrentAbove,
                           {ShortAmpsText(r.CurrentMa), position, ShortAmpsText(o.MaxMa)});
                }
                break;
            case TRequestBreach::MaxCurrentAbove:
                breaks(TCheckText::MaxCurrentAbove,
                       {ShortAmpsText(q.MaxCurrentMa), position, ShortAmpsText(o.MaxMa)});
                break;
            case TRequestBreach::PowerAbove:
                breaks(TCheckText::PowerAbove, {WattsText(q.PowerMw), position, WattsText(o.MaxMw)});
                break;
        }
    }
    return r;
}

void NegotiationWalk::ReadSinkCaps(const TPdPacket& p) {
    // Each Sink_Capabilities overwrites the previous maximum, and an empty message gives 0.
    int64_t most = 0;
    for (int i = 0; i < p.ObjectCount(); ++i)
        most = std::max(most, PdoMilliwatts(p.Objects[static_cast<size_t>(i)]));
    Result.SinkMaxMilliwatts = most;
}

// Discover Identity ACK from a cable plug: its current and voltage rating and whether it carries EPR.
void NegotiationWalk::ReadCableIdentity(const TPdPacket& p) {
    TCableRating rating;
    // An unreadable response keeps the earlier cable facts. CableMaxMa changes only for a positive
    // current, while MaxMv is taken as read.
    if (!ReadCableRating(std::span<const uint32_t>(p.Objects.data(), static_cast<size_t>(p.ObjectCount())),
                         rating))
        return;
    Result.Cable = rating;
    if (rating.MaxMa > 0) Result.CableMaxMa = rating.MaxMa;
    Result.CableMaxMv = rating.MaxMv;
}

}  // namespace

TCheckedNegotiation CheckNegotiation(const TCheckContext& c) {
    return NegotiationWalk(c).Run();
}

void CheckCable(const TCheckContext& c, const TCheckedNegotiation& n) {
    // Every contract is compared with the last cable rating read in the walk, not the one in force
    // at that contract. A missing rating skips that check, and findings sit at the PS_RDY.
    for (const TContract& k : n.Contracts) {
        if (n.CableMaxMa && k.Request.CurrentMa > *n.CableMaxMa) {
            c.Add(S::Warning, k.PsRdyIndex, TCheckText::CableCurrent,
                  {AmpsText(k.Request.CurrentMa), ShortAmpsText(*n.CableMaxMa)});
        }
        if (n.CableMaxMv && k.Request.VoltageMv > *n.CableMaxMv) {
            c.Add(S::Warning, k.PsRdyIndex, TCheckText::CableVoltage,
                  {VoltsText(k.Request.VoltageMv), ShortVoltsText(*n.CableMaxMv)});
        }
    }
}

}  // namespace tq
