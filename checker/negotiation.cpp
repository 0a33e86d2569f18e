// Rules over the sequence of messages: answers in time, Hard Resets, nCapsCount, tPPSRequest, and
// each request against the offer it points at.
#include "checker/negotiation.h"

#include <algorithm>

#include "checker/pd_limits.h"
#include "pd/power_objects.h"

namespace tq {
namespace {

using S = TCheckSeverity;

// One message as the receiver saw it: all its tries taken together.
struct Exchange {
    int First = -1;     // first try
    int Decisive = -1;  // the answered try, else the last one
    bool Acked = false;
    int32_t Start = 0;   // start of the first try
    int32_t Anchor = 0;  // end of the GoodCRC (or of the last try): the receiver's timers start here
};

Exchange ExchangeFrom(const TCheckContext& c, int first) {
    Exchange e;
    e.First = first;
    int last = first;
    while (c.Facts[static_cast<size_t>(last)].NextTry >= 0) last = c.Facts[static_cast<size_t>(last)].NextTry;
    e.Decisive = last;
    const TPacketFacts& f = c.Facts[static_cast<size_t>(last)];
    e.Acked = f.Acked();
    e.Start = c.Packets[static_cast<size_t>(first)].StartTick;
    e.Anchor = c.Packets[static_cast<size_t>(e.Acked ? f.AckIndex : last)].EndTick;
    return e;
}

// What a port waits for: the receiver's answer to a message, within a deadline.
struct Wait {
    bool Active = false;
    int Index = -1;  // the message waited on
    int32_t Anchor = 0;
};

int64_t PdoMilliwatts(uint32_t pdo) {
    switch (PdoKind(pdo)) {
        case TPdoKind::Fixed:
            return int64_t{FixedPdoVoltageMv(pdo)} * FixedPdoMaxCurrentMa(pdo) / 1000;
        case TPdoKind::Variable:
            return int64_t{static_cast<int>((pdo >> 20) & 0x3FF) * 50} * static_cast<int>(pdo & 0x3FF) * 10 /
                   1000;
        case TPdoKind::Battery:
            return int64_t{static_cast<int>(pdo & 0x3FF)} * 250;
        case TPdoKind::Apdo:
            if (((pdo >> 28) & 3) != 0) return 0;  // not a programmable supply
            return int64_t{ApdoMaxVoltageMv(pdo)} * ApdoMaxCurrentMa(pdo) / 1000;
    }
    return 0;
}

class NegotiationWalk {
public:
    explicit NegotiationWalk(const TCheckContext& context) : c(context) {}

    TNegotiation Run() {
        for (size_t k = 0; k < c.Packets.size(); ++k) {
            const int i = static_cast<int>(k);
            const TPacketFacts& f = c.Facts[k];
            if (f.Kind == TMessageKind::HardReset) {
                OnHardReset(i);
                continue;
            }
            if (f.Kind == TMessageKind::CableReset || f.Kind == TMessageKind::GoodCrc || f.RetryOf >= 0)
                continue;
            const TPdPacket& p = c.Packets[k];
            if (p.SopKind == kSopPrime && f.Kind == TMessageKind::Vdm && f.Side == 1) ReadCableIdentity(p);
            if (p.SopKind != kSop) continue;
            OnMessage(ExchangeFrom(c, i));
        }
        ExpireAt(c.EndTick, -1);
        CloseContractWindow(c.EndTick);
        if (PpsActive && c.EndTick - LastPpsRequestTick > limits::kPpsRequestMax) {
            c.Add(S::Warning, LastPpsRequestIndex, "tPPSRequest",
                  c.Text(TCheckText::PpsRequestGap, {MillisText(c.EndTick - LastPpsRequestTick)}));
        }
        return std::move(Result);
    }

private:
    void OnMessage(const Exchange& e) {
        const TPacketFacts& f = c.Facts[static_cast<size_t>(e.First)];
        const TPdPacket& p = c.Packets[static_cast<size_t>(e.First)];
        const bool fromSource = f.Side == 1;
        // A message that nobody acknowledged did not reach its receiver; only its content is judged.
        if (f.Kind == TMessageKind::Request && !fromSource) {
            const TJudgedRequest judged = JudgeRequest(e.First, p.Objects[0]);
            if (!e.Acked) return;
            Answer(CapsWait, e, "Request", limits::kSenderResponseMax);
            OnRequest(e, judged);
            return;
        }
        if (!e.Acked) {
            if (f.Kind == TMessageKind::SourceCaps && fromSource) CountUnansweredCaps(e.First);
            ExpireAt(e.Start, e.First);
            return;
        }
        switch (f.Kind) {
            case TMessageKind::SourceCaps:
                if (!fromSource) break;
                ExpireAt(e.Start, e.First);
                Result.SourceCaps.assign(p.Objects.begin(), p.Objects.begin() + p.ObjectCount());
                CapsWithoutAnswer = 0;
                CapsWait = {true, e.First, e.Anchor};
                RequestWait = {};
                AcceptWait = {};
                return;
            case TMessageKind::Accept:
            case TMessageKind::Reject:
            case TMessageKind::Wait:
                if (!fromSource) break;
                if (RequestWait.Active) {
                    const bool brokenAccepted = f.Kind == TMessageKind::Accept && Pending.Broken;
                    Answer(RequestWait, e, c.Name(e.First), limits::kSenderResponseMax);
                    if (brokenAccepted) {
                        c.Add(S::Error, e.First, "Contract",
                              c.Text(TCheckText::AcceptedBrokenRequest, {std::to_string(Pending.Position)}));
                    }
                    if (f.Kind == TMessageKind::Accept) {
                        AcceptWait = {true, e.First, e.Anchor};
                        Accepted = Pending;
                    }
                    return;
                }
                break;
            case TMessageKind::PsRdy:
                if (fromSource && AcceptWait.Active) {
                    OnPsRdy(e);
                    return;
                }
                break;
            case TMessageKind::SoftReset:
                ExpireAt(e.Start, e.First);
                CapsWait = RequestWait = AcceptWait = {};
                return;
            case TMessageKind::SinkCaps:
                if (!fromSource) ReadSinkCaps(p);
                break;
            default:
                break;
        }
        ExpireAt(e.Start, e.First);
    }

    // The awaited answer came: judge its time and stop waiting.
    void Answer(Wait& wait, const Exchange& e, const std::string& name, int32_t deadline) {
        if (!wait.Active) return;
        const int32_t gap = e.Start - wait.Anchor;
        if (gap > deadline) {
            c.Add(S::Error, e.First, "tSenderResponse",
                  c.Text(TCheckText::ResponseTooLate, {name, c.Name(wait.Index), MillisText(gap)}));
        } else if (gap > limits::kReceiverResponseMax) {
            c.Add(S::Warning, e.First, "tReceiverResponse",
                  c.Text(TCheckText::ResponseLate, {name, c.Name(wait.Index), MillisText(gap)}));
        }
        wait = {};
    }

    // Time has moved on to tick without the awaited answers; those past their deadline are missing.
    void ExpireAt(int32_t tick, int /*atIndex*/) {
        if (CapsWait.Active && tick - CapsWait.Anchor > limits::kSenderResponseMax) {
            c.Add(S::Error, CapsWait.Index, "tSenderResponse",
                  c.Text(TCheckText::ResponseMissing,
                         {c.Name(CapsWait.Index), MillisText(tick - CapsWait.Anchor), "Request"}));
            CapsWait = {};
        }
        if (RequestWait.Active && tick - RequestWait.Anchor > limits::kSenderResponseMax) {
            c.Add(S::Error, RequestWait.Index, "tSenderResponse",
                  c.Text(TCheckText::ResponseMissing,
                         {c.Name(RequestWait.Index), MillisText(tick - RequestWait.Anchor),
                          "Accept/Reject/Wait"}));
            RequestWait = {};
        }
        if (AcceptWait.Active && tick - AcceptWait.Anchor > limits::kPsTransitionMax) {
            c.Add(S::Error, AcceptWait.Index, "tPSTransition",
                  c.Text(TCheckText::PsRdyMissing, {MillisText(tick - AcceptWait.Anchor)}));
            AcceptWait = {};
        }
    }

    void OnRequest(const Exchange& e, const TJudgedRequest& judged) {
        ExpireAt(e.Start, e.First);
        if (PpsActive) {
            if (e.Start - LastPpsRequestTick > limits::kPpsRequestMax) {
                c.Add(S::Warning, e.First, "tPPSRequest",
                      c.Text(TCheckText::PpsRequestGap, {MillisText(e.Start - LastPpsRequestTick)}));
            }
            LastPpsRequestTick = e.Start;
            LastPpsRequestIndex = e.First;
        }
        CloseContractWindow(e.Start);
        Pending = judged;
        RequestWait = {true, e.First, e.Anchor};
        AcceptWait = {};
    }

    void OnPsRdy(const Exchange& e) {
        const int32_t gap = e.Start - AcceptWait.Anchor;
        if (gap > limits::kPsTransitionMax) {
            c.Add(S::Error, e.First, "tPSTransition", c.Text(TCheckText::PsRdyTooLate, {MillisText(gap)}));
        } else if (gap < limits::kSrcTransitionMin) {
            c.Add(S::Warning, e.First, "tSrcTransition", c.Text(TCheckText::PsRdyEarly, {MillisText(gap)}));
        }
        TContract contract;
        contract.Request = Accepted;
        contract.AcceptIndex = AcceptWait.Index;
        contract.AcceptEnd = AcceptWait.Anchor;
        contract.PsRdyIndex = e.First;
        contract.PsRdyTick = e.Start;
        contract.WindowEnd = c.EndTick;
        contract.PreviousMv = Result.Contracts.empty() ? 5000 : Result.Contracts.back().Request.VoltageMv;
        Result.Contracts.push_back(contract);
        ContractOpen = true;
        AcceptWait = {};
        HardResetsInRow = 0;
        PpsActive = Accepted.Pps;
        LastPpsRequestTick = c.Packets[static_cast<size_t>(Accepted.Index)].StartTick;
        LastPpsRequestIndex = Accepted.Index;
    }

    void OnHardReset(int i) {
        ExpireAt(c.Packets[static_cast<size_t>(i)].StartTick, i);
        CloseContractWindow(c.Packets[static_cast<size_t>(i)].StartTick);
        CapsWait = RequestWait = AcceptWait = {};
        PpsActive = false;
        CapsWithoutAnswer = 0;
        ++HardResetsInRow;
        c.Add(S::Warning, i, "HardReset", c.Text(TCheckText::HardReset, {std::to_string(HardResetsInRow)}));
        if (HardResetsInRow == limits::kHardResetCount + 1) {
            c.Add(S::Error, i, "nHardResetCount",
                  c.Text(TCheckText::HardResetLoop, {std::to_string(HardResetsInRow)}));
        }
    }

    void CountUnansweredCaps(int i) {
        if (++CapsWithoutAnswer == limits::kCapsCount + 1) {
            c.Add(S::Warning, i, "nCapsCount",
                  c.Text(TCheckText::CapsUnanswered, {std::to_string(CapsWithoutAnswer)}));
        }
    }

    void CloseContractWindow(int32_t tick) {
        if (ContractOpen) Result.Contracts.back().WindowEnd = tick;
        ContractOpen = false;
    }

    TJudgedRequest JudgeRequest(int index, uint32_t rdo);
    void ReadSinkCaps(const TPdPacket& p);
    void ReadCableIdentity(const TPdPacket& p);

    const TCheckContext& c;
    TNegotiation Result;
    Wait CapsWait, RequestWait, AcceptWait;
    TJudgedRequest Pending, Accepted;
    bool ContractOpen = false;
    int HardResetsInRow = 0;
    int CapsWithoutAnswer = 0;
    bool PpsActive = false;
    int32_t LastPpsRequestTick = 0;
    int LastPpsRequestIndex = -1;
};

TJudgedRequest NegotiationWalk::JudgeRequest(int index, uint32_t rdo) {
    TJudgedRequest r;
    r.Index = index;
    r.Position = RdoObjectPosition(rdo);
    r.Mismatch = (rdo >> 26) & 1;
    const std::string position = std::to_string(r.Position);
    if (r.Mismatch) c.Add(S::Note, index, "CapabilityMismatch", c.Text(TCheckText::CapabilityMismatch));
    const auto& caps = Result.SourceCaps;
    if (caps.empty()) {  // the offer was not captured: read the request by its own look
        r.Pps = IsPpsRequest(rdo);
        r.CurrentMa = r.Pps ? RdoPpsOperatingCurrentMa(rdo) : RdoOperatingCurrentMa(rdo);
        r.VoltageMv = r.Pps ? RdoPpsOutputVoltageMv(rdo) : 0;
        return r;
    }
    if (r.Position < 1 || r.Position > static_cast<int>(caps.size())) {
        r.Broken = true;
        c.Add(S::Error, index, "ObjectPosition",
              c.Text(TCheckText::PositionMissing, {position, std::to_string(caps.size())}));
        return r;
    }
    const uint32_t pdo = caps[static_cast<size_t>(r.Position - 1)];
    auto breaks = [&](TCheckText text, std::initializer_list<std::string_view> args, std::string_view rule) {
        r.Broken = true;
        c.Add(S::Error, index, rule, c.Text(text, args));
    };
    switch (PdoKind(pdo)) {
        case TPdoKind::Apdo: {  // USB PD R3.0 on: the Programmable RDO of a PPS APDO
            r.Pps = true;
            r.VoltageMv = RdoPpsOutputVoltageMv(rdo);
            r.CurrentMa = RdoPpsOperatingCurrentMa(rdo);
            if (r.VoltageMv < ApdoMinVoltageMv(pdo) || r.VoltageMv > ApdoMaxVoltageMv(pdo)) {
                breaks(TCheckText::PpsVoltageOutside,
                       {ShortVoltsText(r.VoltageMv), position, ShortVoltsText(ApdoMinVoltageMv(pdo)),
                        ShortVoltsText(ApdoMaxVoltageMv(pdo))},
                       "PPS");
            }
            if (r.CurrentMa > ApdoMaxCurrentMa(pdo)) {
                breaks(TCheckText::PpsCurrentAbove,
                       {ShortAmpsText(r.CurrentMa), position, ShortAmpsText(ApdoMaxCurrentMa(pdo))}, "PPS");
            }
            break;
        }
        case TPdoKind::Battery: {  // power in 250 mW units in both the PDO and the RDO
            const int64_t offered = int64_t{static_cast<int>(pdo & 0x3FF)} * 250;
            const int64_t operating = int64_t{static_cast<int>((rdo >> 10) & 0x3FF)} * 250;
            r.VoltageMv = static_cast<int>((pdo >> 10) & 0x3FF) * 50;
            r.CurrentMa = r.VoltageMv > 0 ? static_cast<int>(operating * 1000 / r.VoltageMv) : 0;
            if (operating > offered) {
                breaks(TCheckText::PowerAbove, {WattsText(operating), position, WattsText(offered)},
                       "Current");
            }
            break;
        }
        case TPdoKind::Fixed:
        case TPdoKind::Variable: {
            const int offered = FixedPdoMaxCurrentMa(pdo);  // bits 9..0 in both kinds
            r.VoltageMv = PdoKind(pdo) == TPdoKind::Fixed ? FixedPdoVoltageMv(pdo)
                                                          : static_cast<int>((pdo >> 20) & 0x3FF) * 50;
            r.CurrentMa = RdoOperatingCurrentMa(rdo);
            const int maximum = RdoMaxOperatingCurrentMa(rdo);
            if (r.CurrentMa > offered) {
                breaks(TCheckText::CurrentAbove,
                       {ShortAmpsText(r.CurrentMa), position, ShortAmpsText(offered)}, "Current");
            }
            if (maximum > offered && !r.Mismatch) {
                breaks(TCheckText::MaxCurrentAbove,
                       {ShortAmpsText(maximum), position, ShortAmpsText(offered)}, "Current");
            }
            break;
        }
    }
    return r;
}

void NegotiationWalk::ReadSinkCaps(const TPdPacket& p) {
    int64_t most = 0;
    for (int i = 0; i < p.ObjectCount(); ++i)
        most = std::max(most, PdoMilliwatts(p.Objects[static_cast<size_t>(i)]));
    Result.SinkMaxMilliwatts = most;
}

// Discover Identity ACK from a cable plug: ID Header VDO, Cert Stat VDO, Product VDO, then the cable
// VDO. USB PD R3.1, tables "Passive Cable VDO" and "Active Cable VDO 1": bits 10..9 maximum VBUS
// voltage (20, 30, 40, 50 V), bits 6..5 VBUS current handling (01b 3 A, 10b 5 A).
void NegotiationWalk::ReadCableIdentity(const TPdPacket& p) {
    const uint32_t vdmHeader = p.Objects[0];
    const bool structured = (vdmHeader >> 15) & 1;
    const bool discoverIdentityAck = (vdmHeader & 0x1F) == 1 && ((vdmHeader >> 6) & 3) == 1;
    if (!structured || !discoverIdentityAck || p.ObjectCount() < 5) return;
    const int productType = static_cast<int>((p.Objects[1] >> 27) & 7);
    if (productType != 3 && productType != 4) return;  // passive or active cable
    const uint32_t cableVdo = p.Objects[4];
    const int current = static_cast<int>((cableVdo >> 5) & 3);
    if (current == 1) Result.CableMaxMa = 3000;
    if (current == 2) Result.CableMaxMa = 5000;
    Result.CableMaxMv = 20000 + 10000 * static_cast<int>((cableVdo >> 9) & 3);
}

}  // namespace

TNegotiation CheckNegotiation(const TCheckContext& c) {
    return NegotiationWalk(c).Run();
}

void CheckCable(const TCheckContext& c, const TNegotiation& n) {
    for (const TContract& k : n.Contracts) {
        if (n.CableMaxMa && k.Request.CurrentMa > *n.CableMaxMa) {
            c.Add(S::Warning, k.PsRdyIndex, "Cable",
                  c.Text(TCheckText::CableCurrent,
                         {AmpsText(k.Request.CurrentMa), ShortAmpsText(*n.CableMaxMa)}));
        }
        if (n.CableMaxMv && k.Request.VoltageMv > *n.CableMaxMv) {
            c.Add(S::Warning, k.PsRdyIndex, "Cable",
                  c.Text(TCheckText::CableVoltage,
                         {VoltsText(k.Request.VoltageMv), ShortVoltsText(*n.CableMaxMv)}));
        }
    }
}

}  // namespace tq
