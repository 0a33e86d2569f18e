/*
 * Follows one power negotiation message by message. Take keeps only SOP messages that are not
 * GoodCRC and treats silence before a Source_Capabilities with MessageID 0 as a new attach;
 * otherwise it passes the message by class to TakeControl, TakeData or TakeExtended. These move
 * the shared state from the offer to a Pending_ request, then Accepted_, then the InForce_
 * contract at PS_RDY. StartSession clears that state on a Hard Reset, a restart or an attach, and
 * Chunks_ assembles chunked EPR_Source_Capabilities before they become the offer.
 */
#include "pd/contract_tracker.h"

#include <algorithm>
#include <array>

#include "pd/message_fields.h"
#include "pd/pd_extended_decode.h"

namespace tq {

namespace {

using T = TPdMessageType;
using Step = TNegotiationStep;

// An SPR offer has at most seven positions; SetOffer cuts a longer SPR list to this.
constexpr size_t kSprPositions = 7;

// Lays out up to seven words little-endian, four bytes each, so extended data can be read as
// bytes; word 0x11223344 at index 0 gives bytes 44 33 22 11 at 0..3, and unused bytes stay zero.
std::array<uint8_t, 28> ObjectBytes(std::span<const uint32_t> objects) {
    std::array<uint8_t, 28> bytes{};
    for (size_t i = 0; i < objects.size() && i < 7; ++i) {
        for (int b = 0; b < 4; ++b) bytes[4 * i + size_t(b)] = uint8_t(objects[i] >> (8 * b));
    }
    return bytes;
}

}  // namespace

// Both SPR and EPR AVS map to Avs; every type not listed, fixed included, falls back to Fixed.
TContractKind ContractKindOf(const TRequestReading& request) {
    switch (request.PointedAt) {
        case TPdoType::SprPps:
            return TContractKind::Pps;
        case TPdoType::SprAvs:
        case TPdoType::EprAvs:
            return TContractKind::Avs;
        case TPdoType::Battery:
            return TContractKind::Battery;
        case TPdoType::Variable:
            return TContractKind::Variable;
        default:
            return TContractKind::Fixed;
    }
}

// Indexed by the enum's value, so the names must stay in TContractKind's order.
std::string_view ContractKindName(TContractKind kind) {
    constexpr std::array<std::string_view, 5> names = {"fixed", "pps", "avs", "battery", "variable"};
    return names[size_t(kind)];
}

TNegotiation::TNegotiation(int32_t silenceTicks) : SilenceTicks_(silenceTicks) {}

// Positions are 1-based: position 1 reads Offer_[0], while 0, negatives and positions past the
// offer give null.
const uint32_t* TNegotiation::ObjectAt(int position) const {
    if (position < 1 || size_t(position) > Offer_.size()) return nullptr;
    const uint32_t* pdo = &Offer_[size_t(position - 1)];
    return *pdo != 0 ? pdo : nullptr;  // EPR capabilities fill unused SPR positions with zeros
}

// The offered object wins over an EPR_Request's copy; the copy is read only when the position
// holds no object, e.g. position 9 against a seven-object SPR offer.
TRequestReading TNegotiation::Read(uint32_t rdo, const uint32_t* copy) const {
    const uint32_t* pdo = ObjectAt(RdoObjectPosition(rdo));
    return ReadRequest(rdo, pdo ? pdo : copy);
}

// LastTick_, SeenAny_ and SilenceTicks_ survive, so silence is still measured across sessions;
// each call raises the session count.
void TNegotiation::StartSession() {
    Offer_.clear();
    OfferSeen_ = false;
    EprOffer_ = false;
    Pending_.reset();
    Accepted_.reset();
    InForce_.reset();
    LastAccepted_.reset();
    EprMode_ = false;
    EprEntering_ = false;
    DataResetPending_ = false;
    DataResetAccepted_ = false;
    Chunks_.Clear();
    ++Session_;
}

void TNegotiation::HardReset() {
    StartSession();
}

void TNegotiation::Restart() {
    StartSession();
}

// A new offer voids any request under way but leaves InForce_: the old contract holds until the
// next PS_RDY.
void TNegotiation::SetOffer(std::span<const uint32_t> pdos, bool epr) {
    Offer_.assign(pdos.begin(), pdos.end());
    if (!epr && Offer_.size() > kSprPositions) Offer_.resize(kSprPositions);
    OfferSeen_ = true;
    EprOffer_ = epr;
    Pending_.reset();
    Accepted_.reset();
}

// Cable Reset changes nothing. The packet's SopKind is copied into the header because the other
// Take checks the SOP there.
TNegotiationStep TNegotiation::Take(const TPdPacket& packet, int index) {
    if (packet.SopKind == kHardReset) {
        HardReset();
        return Step::HardReset;
    }
    if (packet.IsReset()) return Step::None;
    TPdHeader h = packet.Head;
    h.SopKind = packet.SopKind;
    return Take(h, std::span<const uint32_t>(packet.Objects.data(), size_t(packet.ObjectCount())),
                packet.StartTick, index);
}

TNegotiationStep TNegotiation::Take(const TPdHeader& h, std::span<const uint32_t> objects, int32_t tick,
                                    int index) {
    if (h.SopKind != kSop || h.Is(T::GoodCrc)) return Step::None;
    // Computed in 64 bits so a large gap or a lower tick cannot overflow; the default limit is
    // 6,200,000 ticks, 620 ms at 0.1 us a tick.
    const int64_t silence = int64_t{tick} - LastTick_;
    const bool wasSilent = SeenAny_ && silence > SilenceTicks_;
    LastTick_ = tick;
    SeenAny_ = true;
    // A source that was detached or restarted offers again with its counter at 0.
    if (h.Is(T::SourceCapabilities) && h.FromSource() && h.MessageId == 0 && wasSilent && OfferSeen_) {
        // OfferSeen_ keeps the capture's first offer from counting as a new session; the state is
        // cleared before the offer is taken, so NewSession is returned, not Offer.
        StartSession();
        TakeData(h, objects, tick, index);
        return Step::NewSession;
    }
    switch (h.Class) {
        case TPdMessageClass::Control:
            return TakeControl(h, tick, index);
        case TPdMessageClass::Data:
            return TakeData(h, objects, tick, index);
        case TPdMessageClass::Extended:
            return TakeExtended(h, objects);
    }
    return Step::None;
}

TNegotiationStep TNegotiation::TakeControl(const TPdHeader& h, int32_t tick, int index) {
    switch (h.Type) {
        case T::Accept:
            if (!h.FromSource()) return Step::None;
            // An Accept first answers a pending Data_Reset; only otherwise does it accept a
            // request, and with no request pending it is ignored.
            if (DataResetPending_) {
                DataResetPending_ = false;
                DataResetAccepted_ = true;
                return Step::DataResetAccepted;
            }
            if (!Pending_) return Step::None;
            Accepted_ = Pending_;
            Pending_.reset();
            // Kept at Accept so the contract built at PS_RDY names the Request, Accept and PS_RDY
            // packets.
            RequestIndex_ = PendingIndex_;
            AcceptIndex_ = index;
            return Step::Accepted;
        case T::Reject:
        case T::Wait:
            if (!h.FromSource()) return Step::None;
            // Reject or Wait also ends a pending Data_Reset, whether or not a request was pending.
            DataResetPending_ = false;
            if (!Pending_) return Step::None;
            Pending_.reset();
            return Step::Rejected;
        case T::PsRdy:
            if (!h.FromSource() || !Accepted_) return Step::None;
            LastAccepted_ = Accepted_;
            // With no offer seen, an accepted request still makes a contract; only a seen offer
            // that lacks the object voids it.
            if (OfferSeen_ && !Accepted_->OfferKnown) {
                InForce_.reset();  // the object asked for was never offered: no valid contract
            } else {
                InForce_ = TPdContract{*Accepted_, RequestIndex_, AcceptIndex_, index, tick};
            }
            Accepted_.reset();
            return Step::InForce;
        case T::SoftReset:
            // Soft Reset drops the request under way and any chunks, but keeps the offer, the
            // contract and EPR Mode.
            Pending_.reset();
            Accepted_.reset();
            DataResetPending_ = false;
            Chunks_.Clear();
            return Step::SoftReset;
        case T::DataReset:
            DataResetPending_ = true;
            DataResetAccepted_ = false;
            return Step::DataReset;
        case T::DataResetComplete:
            DataResetPending_ = false;
            DataResetAccepted_ = false;
            return Step::DataResetComplete;
        default:
            return Step::None;
    }
}

TNegotiationStep TNegotiation::TakeData(const TPdHeader& h, std::span<const uint32_t> objects,
                                        int32_t /*tick*/, int index) {
    // Checked before objects[0] is read below.
    if (objects.empty()) return Step::None;
    switch (h.Type) {
        case T::SourceCapabilities:
            if (!h.FromSource()) return Step::None;
            // Source_Capabilities in EPR Mode means the source left it (or never got in).
            EprMode_ = false;
            EprEntering_ = false;
            SetOffer(objects, false);
            return Step::Offer;
        case T::Request:
        case T::EprRequest: {
            if (h.FromSource()) return Step::None;
            // An EPR_Request's second object is the copy of the object it asks for.
            const bool hasCopy = h.Is(T::EprRequest) && objects.size() > 1;
            Pending_ = Read(objects[0], hasCopy ? &objects[1] : nullptr);
            PendingIndex_ = index;
            // A new request replaces an unanswered one and cancels an Accept still waiting for
            // PS_RDY.
            Accepted_.reset();
            return Step::Request;
        }
        case T::EprMode:
            // Unknown actions return None and change no state.
            switch (TEprModeAction(PdWordValue(pdf::kEprModeAction, objects[0]))) {
                case TEprModeAction::Enter:
                    EprEntering_ = true;
                    return Step::EprEnter;
                case TEprModeAction::EnterAcknowledged:
                    return Step::EprAcknowledged;
                case TEprModeAction::EnterSucceeded:
                    EprEntering_ = false;
                    EprMode_ = true;
                    return Step::EprEntered;
                case TEprModeAction::EnterFailed:
                    EprEntering_ = false;
                    return Step::EprEnterFailed;
                case TEprModeAction::Exit:
                    EprMode_ = false;
                    EprEntering_ = false;
                    return Step::EprExit;
                default:
                    return Step::None;
            }
        default:
            return Step::None;
    }
}

TNegotiationStep TNegotiation::TakeExtended(const TPdHeader& h, std::span<const uint32_t> objects) {
    if (h.Is(T::ExtendedControl)) {
        const int type = ExtendedControlTypeOf(objects);
        // Keep-alive counts only from the sink and its ack only from the source.
        if (type == int(TExtendedControlType::EprKeepAlive) && !h.FromSource()) return Step::KeepAlive;
        if (type == int(TExtendedControlType::EprKeepAliveAck) && h.FromSource()) return Step::KeepAliveAck;
        return Step::None;
    }
    if (!h.Is(T::EprSourceCapabilities) || !h.FromSource()) return Step::None;
    const std::array<uint8_t, 28> bytes = ObjectBytes(objects);
    // Only bytes the message carried are kept: three objects give 12 bytes.
    const std::span<const uint8_t> all(bytes.data(), std::min(bytes.size(), objects.size() * 4));
    if (all.size() < 2) return Step::None;
    const TExtendedHeader ext = ReadExtendedHeader(uint16_t(all[0] | all[1] << 8));
    // The first two bytes are the extended header and the rest is chunk data; nothing changes
    // until the message is complete.
    const TChunkTake take = Chunks_.Take(PdMessageNumber(h.Type), h.MessageId, ext, all.subspan(2));
    if (!take.Complete) return Step::None;
    std::vector<uint32_t> pdos = DataWords(take.Whole);
    // E.g. 30 bytes make 7 objects and the last two bytes are dropped.
    pdos.resize(take.Whole.size() / 4);  // a partial object at the end is no object
    SetOffer(pdos, true);
    return Step::Offer;
}

TNegotiation TrackCapture(std::span<const TPdPacket> packets, std::span<const bool> delivered) {
    TNegotiation n;
    for (size_t i = 0; i < packets.size(); ++i) {
        const TPdPacket& p = packets[i];
        // With a delivered list, packets past its end count; without one, only the last of
        // back-to-back identical tries is taken, and resets are never skipped.
        if (!delivered.empty()) {
            if (i < delivered.size() && !delivered[i]) continue;
        } else if (i + 1 < packets.size() && !p.IsReset()) {
            const TPdPacket& next = packets[i + 1];
            // A try repeated at once: the repeat counts.
            if (next.SopKind == p.SopKind && next.Header == p.Header && next.Objects == p.Objects) continue;
        }
        n.Take(p, int(i));
    }
    return n;
}

}  // namespace tq
