/*
 * Analyses a capture's packets in passes that must run in this order, each reading the
 * TPacketAnalysis fields the earlier ones filled. PairTries links each message to its GoodCRC or
 * its retry. MatchOrphanGoodCrcs attaches leftover GoodCRCs to lost retries or marks whole
 * messages as lost. ClassifyDelivery grades every message from those links. SessionWalk feeds
 * delivered messages to a TNegotiation, cutting sessions at resets and restarts and recording
 * offers and contracts. NoteOffersSent then records the source's offers whether or not they were
 * delivered.
 */
#include "pd/capture_analysis.h"

#include <array>
#include <limits>

#include "pd/message_fields.h"
#include "pd/pd_timing.h"

namespace tq {
namespace {

using T = TPdMessageType;
using Step = TNegotiationStep;

// Retries count as messages; only resets and GoodCRCs do not.
bool IsMessage(const TPdPacket& p) {
    return !p.IsReset() && p.Head.Type != T::GoodCrc;
}

// Objects are compared up to a's count, once SOP kind and raw header match.
bool SameMessage(const TPdPacket& a, const TPdPacket& b) {
    if (a.SopKind != b.SopKind || a.Header != b.Header) return false;
    for (int i = 0; i < a.ObjectCount(); ++i) {
        if (a.Objects[size_t(i)] != b.Objects[size_t(i)]) return false;
    }
    return true;
}

// b is the GoodCRC with which the other end of a's SOP answers a.
bool Answers(const TPdPacket& a, const TPdPacket& b) {
    // The GoodCRC must come from the other side on the same SOP, carry the same MessageID and
    // start no earlier than a ends.
    return b.Is(T::GoodCrc) && b.SopKind == a.SopKind && b.Head.Side != a.Head.Side &&
           b.Head.MessageId == a.Head.MessageId && b.StartTick >= a.EndTick;
}

bool IsVdmRequest(const TPdPacket& p) {
    // Only a structured VDM with command type 0 counts as a request; other command types are taken
    // as answers.
    return p.Is(T::VendorDefined) && p.ObjectCount() > 0 && VdmIsStructured(p.Objects[0]) &&
           VdmCommandType(p.Objects[0]) == 0;
}

// Whether answer is a message that only the receipt of ask can draw from its receiver.
bool DrawnBy(const TPdPacket& ask, const TPdPacket& answer) {
    const T a = answer.Head.Type;
    switch (ask.Head.Type) {
        case T::Request:
        case T::EprRequest:
            // A request draws Accept, Reject or Wait.
            return a == T::Accept || a == T::Reject || a == T::Wait;
        case T::SourceCapabilities:
            return a == T::Request;
        case T::SoftReset:
        case T::DataReset:
        case T::PrSwap:
        case T::DrSwap:
        case T::VconnSwap:
            return a == T::Accept || a == T::Reject || a == T::Wait;
        case T::GetSourceCap:
            return a == T::SourceCapabilities;
        case T::GetSinkCap:
            return a == T::SinkCapabilities;
        case T::GetSourceCapExtended:
            return a == T::SourceCapabilitiesExtended;
        case T::GetSinkCapExtended:
            return a == T::SinkCapabilitiesExtended;
        case T::GetStatus:
            return a == T::Status;
        case T::GetPpsStatus:
            return a == T::PpsStatus;
        case T::EprMode:
            return a == T::EprMode;
        case T::ExtendedControl:
            // An Extended_Control may be answered by another Extended_Control or by EPR Source
            // Capabilities.
            return a == T::ExtendedControl || a == T::EprSourceCapabilities;
        case T::VendorDefined:
            // The answer must itself not be a VDM request, so two requests in a row are not
            // paired.
            return IsVdmRequest(ask) && a == T::VendorDefined && !IsVdmRequest(answer);
        default:
            return false;
    }
}

// Whether a message draws an answer from its receiver (the receiver's answer proves it arrived).
bool DrawsAnswer(const TPdPacket& ask) {
    // Extended_Control, which DrawnBy handles, is not listed here, so a lost peer message after it
    // is not taken as its answer.
    switch (ask.Head.Type) {
        case T::Request:
        case T::EprRequest:
        case T::SourceCapabilities:
        case T::SoftReset:
        case T::DataReset:
        case T::PrSwap:
        case T::DrSwap:
        case T::VconnSwap:
        case T::GetSourceCap:
        case T::GetSinkCap:
        case T::GetSourceCapExtended:
        case T::GetSinkCapExtended:
        case T::GetStatus:
        case T::GetPpsStatus:
        case T::EprMode:
            return true;
        case T::VendorDefined:
            return IsVdmRequest(ask);
        default:
            return false;
    }
}

// Retries and GoodCRCs: what answers what, and which try repeats which.
void PairTries(std::span<const TPdPacket> packets, std::vector<TPacketAnalysis>& out) {
    // Only neighbours are paired: a GoodCRC or retry must be the very next packet, or the message
    // stays unlinked for later passes.
    for (size_t i = 0; i + 1 < packets.size(); ++i) {
        if (!IsMessage(packets[i])) continue;
        const TPdPacket& next = packets[i + 1];
        if (Answers(packets[i], next)) {
            out[i].AckIndex = int(i + 1);
            // Later than a retry of the message could have ended: it answers a retry the capture lost.
            const int64_t gap = int64_t{next.StartTick} - packets[i].EndTick;
            // For a message of duration D, a retry would have ended within kRetryMax + D after it,
            // plus kReceiveMax for its GoodCRC; a later GoodCRC must answer that lost retry.
            if (gap > timing::kReceiveMax + timing::kRetryMax +
                          (int64_t{packets[i].EndTick} - packets[i].StartTick))
                out[i].Delivery = TDelivery::AckedLostTry;
        } else if (SameMessage(packets[i], next) &&
                   int64_t{next.StartTick} - packets[i].EndTick <= timing::kRetryWindow) {
            // Retries chain pairwise, so a third try has a Transmission count two above the first
            // try's.
            out[i].NextTry = int(i + 1);
            out[i + 1].RetryOf = int(i);
            out[i + 1].Transmission = out[i].Transmission + 1;
        }
    }
}

// A GoodCRC that follows no message of its own: the capture lost what it answers. When the sender's
// last captured try of a message with that MessageID went unanswered, the GoodCRC answers a retry of
// it that the capture lost; otherwise a whole message was lost.
void MatchOrphanGoodCrcs(std::span<const TPdPacket> packets, std::vector<TPacketAnalysis>& out) {
    for (size_t g = 0; g < packets.size(); ++g) {
        const TPdPacket& crc = packets[g];
        if (!crc.Is(T::GoodCrc)) continue;
        // A GoodCRC already claimed by PairTries needs no match.
        if (g > 0 && out[g - 1].AckIndex == int(g)) continue;
        // Marked as answering an unknown lost message until a lost retry is proved below.
        out[g].Lost = TLostMessage::Unknown;
        // Walks back to the nearest non-GoodCRC packet from the other side on the same SOP and
        // tests only that one; a reset ends the search.
        for (size_t k = g; k-- > 0;) {
            const TPdPacket& p = packets[k];
            if (p.IsReset()) break;
            if (p.SopKind != crc.SopKind || p.Head.Side == crc.Head.Side || p.Is(T::GoodCrc)) continue;
            // The reach covers every try a sender may make: the retry window times the retry count
            // plus the first try.
            const int32_t reach = timing::kRetryWindow * (timing::kRetryCountRev20 + 1);
            // Only an unanswered last try with the same MessageID can have had a retry that this
            // GoodCRC answered.
            if (p.Head.MessageId == crc.Head.MessageId && out[k].AckIndex < 0 && out[k].LastTry() &&
                int64_t{crc.StartTick} - p.EndTick <= reach) {
                out[k].AckIndex = int(g);
                out[k].Delivery = TDelivery::AckedLostTry;
                out[g].Lost = TLostMessage::None;
            }
            break;
        }
    }
}

// The next message (no GoodCRC, no reset) after packet i from the given side on SOP, or -1.
int NextMessageFrom(std::span<const TPdPacket> packets, size_t i, int side) {
    for (size_t j = i + 1; j < packets.size(); ++j) {
        if (packets[j].IsReset()) return -1;
        // Only SOP messages are searched, whatever SOP packet i used.
        if (packets[j].SopKind == kSop && IsMessage(packets[j]) && packets[j].Head.Side == side)
            return int(j);
    }
    return -1;
}

// An unanswered last try: what later packets prove about its arrival.
void InferDelivery(std::span<const TPdPacket> packets, size_t i, std::vector<TPacketAnalysis>& out) {
    const TPdPacket& p = packets[i];
    TPacketAnalysis& a = out[i];
    for (size_t j = i + 1; j < packets.size(); ++j) {
        const TPdPacket& q = packets[j];
        // Evidence must start within kSenderResponseMax of p's end; a reset ends the search.
        if (q.IsReset() || int64_t{q.StartTick} - p.EndTick > timing::kSenderResponseMax) break;
        if (q.SopKind != p.SopKind) continue;
        const bool fromSender = q.Head.Side == p.Head.Side;
        if (IsMessage(q)) {
            // Only an SOP Accept followed by the same sender's PS_RDY counts.
            if (fromSender && p.Is(T::Accept) && q.Is(T::PsRdy) && p.SopKind == kSop) {
                // A source whose Accept failed resets instead of finishing the transition.
                a.Delivery = TDelivery::Inferred;
                a.Evidence = TDeliveryEvidence::SenderGoesOn;
                a.EvidenceIndex = int(j);
                return;
            }
            if (fromSender) break;  // the sender moved on without an answer
            if (DrawnBy(p, q)) {
                a.Delivery = TDelivery::Inferred;
                a.Evidence = TDeliveryEvidence::Answer;
                a.EvidenceIndex = int(j);
                return;
            }
            // A peer message that p does not draw is skipped, and the search goes on.
            continue;
        }
        // The sender acknowledged a message of its peer that the capture lost: the peer answered.
        if (fromSender && out[j].Lost != TLostMessage::None && DrawsAnswer(p)) {
            a.Delivery = TDelivery::Inferred;
            a.Evidence = TDeliveryEvidence::PeerGoodCrc;
            a.EvidenceIndex = int(j);
            // A request's lost answer followed by PS_RDY was its Accept.
            if (p.SopKind == kSop && (p.Is(T::Request) || p.Is(T::EprRequest))) {
                // 1 - side is the request's receiver, so its next SOP message is what follows the
                // lost answer.
                const int next = NextMessageFrom(packets, j, 1 - p.Head.Side);
                if (next >= 0 && packets[size_t(next)].Is(T::PsRdy)) out[j].Lost = TLostMessage::Accept;
            }
            return;
        }
    }
}

void ClassifyDelivery(std::span<const TPdPacket> packets, int32_t endTick,
                      std::vector<TPacketAnalysis>& out) {
    // Checks run in order: a lost try acknowledged stays so, then Acked, Retried, Unknown near the
    // capture end, and otherwise NotDelivered, which InferDelivery may raise to Inferred.
    for (size_t i = 0; i < packets.size(); ++i) {
        TPacketAnalysis& a = out[i];
        if (!IsMessage(packets[i])) {
            a.Delivery = TDelivery::NotMessage;
            continue;
        }
        if (a.Delivery == TDelivery::AckedLostTry) continue;
        if (a.AckIndex >= 0) {
            a.Delivery = TDelivery::Acked;
        } else if (a.NextTry >= 0) {
            a.Delivery = TDelivery::Retried;
        } else if (i + 1 == packets.size() && int64_t{endTick} - packets[i].EndTick <= timing::kReceiveMax) {
            a.Delivery = TDelivery::Unknown;
        } else {
            a.Delivery = TDelivery::NotDelivered;
            InferDelivery(packets, i, out);
        }
    }
}

// The MessageID and revision each sender used last, per SOP kind (0..4) and side; -1: unknown.
struct SenderState {
    // Indexed by SOP kind (0..4), then by side (0 or 1).
    std::array<std::array<int, 2>, 5> Id{};
    std::array<std::array<int, 2>, 5> Revision{};
    SenderState() { Forget(); }
    void Forget() {
        for (auto& s : Id) s = {-1, -1};
        for (auto& s : Revision) s = {-1, -1};
    }
    // 7 makes the next expected MessageID (7 + 1) & 7 = 0 on both sides.
    void Reset(int sop) { Id[size_t(sop)] = {7, 7}; }
    void ResetAll() {
        for (int s = 0; s < 5; ++s) Reset(s);
    }
};

bool Unexpected(const SenderState& s, const TPdPacket& p) {
    const int last = s.Id[size_t(p.SopKind)][size_t(p.Head.Side)];
    // Example: last 7 expects 0, so 0 is not unexpected but 3 is; an unknown last (-1) never
    // flags.
    return last >= 0 && ((last + 1) & 7) != p.Head.MessageId;
}

// A sender counting from MessageID 0 again, and what else shows that it restarted.
uint8_t RestartEvidence(std::span<const TPdPacket> packets, const std::vector<TPacketAnalysis>& out,
                        const SenderState& s, size_t k) {
    const TPdPacket& p = packets[k];
    // Only a MessageID 0 that the counter did not expect starts the evidence.
    if (p.Head.MessageId != 0 || !Unexpected(s, p)) return 0;
    uint8_t bits = kRestartIdZero;
    const int revision = s.Revision[size_t(p.SopKind)][size_t(p.Head.Side)];
    if (revision >= 0 && revision != p.Head.Revision) bits |= kRestartNewRevision;
    if (p.Is(T::SourceCapabilities) && p.Head.FromSource()) bits |= kRestartNewOffer;
    // For a cable plug's packet, the next first try on SOP shows whether the port partner
    // restarted too.
    if (p.SopKind != kSop) {
        for (size_t j = k + 1; j < packets.size(); ++j) {
            const TPdPacket& q = packets[j];
            if (q.IsReset()) break;
            if (q.SopKind != kSop || !IsMessage(q) || out[j].RetryOf >= 0) continue;
            if (q.Head.MessageId == 0 && Unexpected(s, q)) bits |= kRestartOnEverySop;
            if (q.Is(T::SourceCapabilities) && q.Head.FromSource() && q.Head.MessageId == 0)
                bits |= kRestartNewOffer;
            break;
        }
    }
    return bits;
}

class SessionWalk {
public:
    SessionWalk(std::span<const TPdPacket> packets, int32_t endTick, TCaptureAnalysis& a)
        : P(packets), EndTick(endTick), A(a), N(std::numeric_limits<int32_t>::max()) {}

    // Sessions starts with the capture-start entry; after each Visit the packet takes the current
    // session, offer and contract indices, or -1 for offer and contract when the negotiation holds
    // none.
    void Run() {
        A.Sessions.push_back({TSessionCause::CaptureStart, 0, 0});
        for (size_t k = 0; k < P.size(); ++k) {
            Visit(k);
            TPacketAnalysis& pa = A.Packets[k];
            pa.Session = int(A.Sessions.size()) - 1;
            pa.Offer = N.OfferSeen() && !A.Offers.empty() ? int(A.Offers.size()) - 1 : -1;
            pa.Contract = N.InForce() && !A.Contracts.empty() ? int(A.Contracts.size()) - 1 : -1;
            pa.EprMode = N.EprMode();
        }
        A.Negotiation = N;
    }

private:
    void StartSession(size_t k, TSessionCause cause, uint8_t evidence = 0) {
        // When the very first packet starts a session, it replaces the capture-start entry instead
        // of leaving an empty session before it.
        if (k == 0 && A.Sessions.size() == 1) {
            A.Sessions[0] = {cause, 0, evidence};
        } else {
            A.Sessions.push_back({cause, int(k), evidence});
        }
        A.Packets[k].StartsSession = true;
    }

    void EndContract(size_t k, TContractEnd end) {
        // At most one contract is open; it ends where packet k starts.
        if (!ContractOpen) return;
        TContractAnalysis& c = A.Contracts.back();
        c.WindowEnd = P[k].StartTick;
        c.End = end;
        c.EndIndex = int(k);
        ContractOpen = false;
    }

    void Visit(size_t k) {
        const TPdPacket& p = P[k];
        TPacketAnalysis& pa = A.Packets[k];
        // A hard reset ends the session and the contract, sets every MessageID counter to expect
        // 0, and resets the negotiation.
        if (p.SopKind == kHardReset) {
            StartSession(k, TSessionCause::HardReset);
            EndContract(k, TContractEnd::HardReset);
            Ids.ResetAll();
            N.HardReset();
            pa.Step = Step::HardReset;
            return;
        }
        if (p.SopKind == kCableReset) {
            // A cable reset restarts only the SOP' and SOP'' counters and leaves sessions and
            // contracts untouched.
            Ids.Reset(kSopPrime);
            Ids.Reset(kSopDoublePrime);
            return;
        }
        if (p.Is(T::GoodCrc)) {
            // The other side sent the lost message, so its counter takes the GoodCRC's MessageID
            // and its next message is checked from there.
            if (pa.Lost != TLostMessage::None && p.SopKind <= kSopDoublePrimeDebug)
                Ids.Id[size_t(p.SopKind)][size_t(1 - p.Head.Side)] = p.Head.MessageId;
            if (pa.Lost == TLostMessage::Accept) TakeLostAccept(k);
            return;
        }
        // Debug SOP kinds and beyond have no counter slot, and they do not reach the negotiation.
        if (p.SopKind > kSopDoublePrimeDebug) return;
        // Retries repeat their MessageID, so only first tries are tested for a restart.
        if (pa.RetryOf < 0) NoteSession(k);
        if (pa.Delivered()) Take(k);
        // The outcome of the whole exchange decides what the sender counts on from.
        if (pa.LastTry()) {
            // An undelivered exchange leaves the counter unknown, so that sender's next MessageID
            // is not flagged.
            Ids.Id[size_t(p.SopKind)][size_t(p.Head.Side)] = pa.Delivered() ? p.Head.MessageId : -1;
            Ids.Revision[size_t(p.SopKind)][size_t(p.Head.Side)] = p.Head.Revision;
        }
    }

    void NoteSession(size_t k) {
        const TPdPacket& p = P[k];
        // A source's MessageID 0 offer after a silence longer than kTypeCSinkWaitCapMaxTicks is
        // taken as a fresh attach.
        const bool offerAfterSilence = p.Is(T::SourceCapabilities) && p.Head.FromSource() &&
                                       p.Head.MessageId == 0 && k > 0 &&
                                       int64_t{p.StartTick} - P[k - 1].EndTick > kTypeCSinkWaitCapMaxTicks;
        if (offerAfterSilence) {
            Restart(k, TSessionCause::Attach, 0);
            return;
        }
        // A revision may drop within a session (to the partner's), but a new offer or MessageID 0 on
        // SOP as well proves a restart; so does a new revision towards a cable plug, which never
        // follows the partner's.
        const uint8_t evidence = RestartEvidence(P, A.Packets, Ids, k);
        const bool proved = (evidence & (kRestartOnEverySop | kRestartNewOffer)) != 0 ||
                            ((evidence & kRestartNewRevision) != 0 && P[k].SopKind != kSop);
        if (proved) Restart(k, TSessionCause::Restart, evidence);
    }

    void Restart(size_t k, TSessionCause cause, uint8_t evidence) {
        StartSession(k, cause, evidence);
        EndContract(k, TContractEnd::NewSession);
        // Both ends count afresh; what the other senders use next is not known yet.
        Ids.Forget();
        N.Restart();
        NewSession = true;
    }

    void Take(size_t k) {
        const TPdPacket& p = P[k];
        Step step = N.Take(p, int(k));
        // The first offer after a restart is recorded as NewSession; only an SOP message clears
        // the flag, so cable traffic in between does not.
        if (step == Step::Offer && NewSession) step = Step::NewSession;
        if (p.SopKind == kSop) NewSession = false;
        Record(k, step);
    }

    void TakeLostAccept(size_t k) {
        // The Accept the capture lost is built from the source side (1) with the GoodCRC's
        // MessageID and fed to the negotiation at the GoodCRC's start tick.
        TPdHeader h;
        h.SopKind = kSop;
        h.Class = TPdMessageClass::Control;
        h.Type = T::Accept;
        h.Side = 1;
        h.MessageId = P[k].Head.MessageId;
        Record(k, N.Take(h, {}, P[k].StartTick, int(k)));
    }

    void Record(size_t k, Step step) {
        TPacketAnalysis& pa = A.Packets[k];
        pa.Step = step;
        switch (step) {
            case Step::NewSession:
            case Step::Offer:
                // Each offer step stores a snapshot of the negotiation's offer, with the packet
                // that carried it.
                A.Offers.push_back({N.Offer(), N.EprOffer(), int(k)});
                break;
            case Step::Request:
                EndContract(k, TContractEnd::NewRequest);
                break;
            case Step::Accepted:
                // The contract window starts at the end of the Accept's GoodCRC, or at the
                // Accept's own end when it was not acknowledged.
                AcceptEnd = pa.AckIndex >= 0 ? P[size_t(pa.AckIndex)].EndTick : P[k].EndTick;
                break;
            case Step::InForce:
                // A PS_RDY step that leaves no contract in force records the accepted request as
                // invalid instead of opening a contract.
                if (!N.InForce()) {
                    A.InvalidAccepted = N.LastAccepted();
                    A.InvalidAcceptedIndex = int(k);
                    break;
                }
                A.InvalidAccepted.reset();
                // A new contract runs to the capture end until EndContract closes it.
                A.Contracts.push_back({*N.InForce(), AcceptEnd, EndTick, TContractEnd::CaptureEnd, -1});
                ContractOpen = true;
                break;
            default:
                break;
        }
    }

    std::span<const TPdPacket> P;
    int32_t EndTick;
    TCaptureAnalysis& A;
    TNegotiation N;
    SenderState Ids;
    bool NewSession = false;
    bool ContractOpen = false;
    int32_t AcceptEnd = 0;
};

// Every Source_Capabilities and whole EPR_Source_Capabilities the source sent, answered or not: what
// the source offers even when no sink took it up.
void NoteOffersSent(std::span<const TPdPacket> packets, TCaptureAnalysis& a) {
    // A separate negotiation that sees only the source's first tries of capabilities on SOP,
    // whatever their delivery.
    TNegotiation sent(std::numeric_limits<int32_t>::max());
    for (size_t k = 0; k < packets.size(); ++k) {
        const TPdPacket& p = packets[k];
        if (p.SopKind != kSop || !IsMessage(p) || !p.Head.FromSource() || a.Packets[k].RetryOf >= 0) continue;
        if (!p.Is(T::SourceCapabilities) && !p.Is(T::EprSourceCapabilities)) continue;
        // Only steps that the negotiation counts as an offer are recorded, so an EPR offer is
        // noted only when it is whole.
        if (sent.Take(p, int(k)) != Step::Offer) continue;
        if (sent.EprOffer()) {
            a.LastEprOfferSent = sent.Offer();
        } else {
            a.LastSprOfferSent = sent.Offer();
            ++a.SprOffersSent;
        }
    }
}

}  // namespace

const TContractAnalysis* TCaptureAnalysis::FinalContract() const {
    // Nothing when no contract is in force at the end, even if earlier contracts were recorded.
    return Negotiation.InForce() && !Contracts.empty() ? &Contracts.back() : nullptr;
}

const TContractAnalysis* TCaptureAnalysis::ContractAfter(int i) const {
    if (i < 0 || size_t(i) >= Packets.size() || Packets[size_t(i)].Contract < 0) return nullptr;
    return &Contracts[size_t(Packets[size_t(i)].Contract)];
}

const TOfferAnalysis* TCaptureAnalysis::OfferBefore(int i) const {
    // The offer of packet i - 1 is the one in force before packet i: index 0 has none, and i may
    // equal the packet count, which gives the last packet's offer.
    if (i <= 0 || size_t(i) > Packets.size() || Packets[size_t(i - 1)].Offer < 0) return nullptr;
    return &Offers[size_t(Packets[size_t(i - 1)].Offer)];
}

const uint32_t* TCaptureAnalysis::OfferedObject(const TPdPacket& request, int i) const {
    const TOfferAnalysis* offer = OfferBefore(i);
    // The RDO's position is 1-based; a request with no objects gives 0, and so no object.
    const int position = request.ObjectCount() > 0 ? RdoObjectPosition(request.Objects[0]) : 0;
    if (!offer || position < 1 || size_t(position) > offer->Objects.size()) return nullptr;
    const uint32_t& pdo = offer->Objects[size_t(position - 1)];
    // A zero object is an unused position, read as nothing offered.
    return pdo != 0 ? &pdo : nullptr;
}

TRequestReading TCaptureAnalysis::ReadRequestAt(const TPdPacket& request, int i) const {
    return ReadRequestMessage(request, OfferedObject(request, i));
}

TRequestReading ReadRequestMessage(const TPdPacket& request, const uint32_t* offered) {
    const uint32_t rdo = request.ObjectCount() > 0 ? request.Objects[0] : 0;
    // An EPR_Request's second object is its copy of the requested power object.
    const uint32_t* copy =
        request.Is(T::EprRequest) && request.ObjectCount() > 1 ? &request.Objects[1] : nullptr;
    // The object found in the offer is preferred over the request's own copy.
    return ReadRequest(rdo, offered ? offered : copy);
}

TCaptureAnalysis AnalyseCapture(std::span<const TPdPacket> packets, int32_t endTick) {
    TCaptureAnalysis a;
    a.Packets.resize(packets.size());
    // Order matters: each pass reads the links and grades the earlier passes wrote.
    PairTries(packets, a.Packets);
    MatchOrphanGoodCrcs(packets, a.Packets);
    ClassifyDelivery(packets, endTick, a.Packets);
    SessionWalk(packets, endTick, a).Run();
    NoteOffersSent(packets, a);
    return a;
}

}  // namespace tq
