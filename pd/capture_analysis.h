#pragma once
// One reading of a decoded capture, made once and kept with it: which messages reached their receiver
// (and what proves it when the capture lost the GoodCRC), which try repeats which, which session each
// packet belongs to (attach, Hard Reset, Soft Reset, a restart inferred from its evidence), what each
// message did to the negotiation and which contract is in force after it. The checker, the message
// list, the analysis tree, the full decode, the exports and the sweep read it; none works it out again.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "pd/contract_tracker.h"
#include "pd/decode_lists.h"

namespace tq {

// How a packet's arrival is known.
enum class TDelivery : uint8_t {
    NotMessage,    // a reset or a GoodCRC
    Acked,         // its GoodCRC was captured
    AckedLostTry,  // a GoodCRC answers a retry of it that the capture lost
    Inferred,      // the capture lost its GoodCRC; Evidence proves it arrived
    Retried,       // an unanswered try that a retry repeats
    NotDelivered,  // no GoodCRC, no retry, and nothing proves it arrived
    Unknown,       // the capture ends before its GoodCRC was due
};

// What proves a message arrived although its GoodCRC is missing.
enum class TDeliveryEvidence : uint8_t {
    None,
    Answer,        // the receiver answered with a message only a received message draws
    PeerGoodCrc,   // the sender acknowledged the receiver's next message, which the capture lost
    SenderGoesOn,  // the sender sends what follows only a delivered message (PS_RDY after its Accept)
};

// A message the capture lost, known from the GoodCRC that answered it.
enum class TLostMessage : uint8_t {
    None,
    Unknown,  // a message of unknown type
    Accept,   // the Accept of a delivered Request: a PS_RDY follows it
};

// Why a session starts.
enum class TSessionCause : uint8_t {
    CaptureStart,
    Attach,  // a Source_Capabilities with MessageID 0 after longer than tTypeCSinkWaitCap of silence
    HardReset,
    SoftReset,
    Restart,  // a sender counts from MessageID 0 again, with the evidence below
};

// The evidence of an inferred restart (a set of bits).
enum TRestartEvidence : uint8_t {
    kRestartIdZero = 1,       // MessageID 0 where the sender's next ID was another
    kRestartOnEverySop = 2,   // the sender's next message on SOP is MessageID 0 as well
    kRestartNewRevision = 4,  // the sender's header names another PD revision than before
    kRestartNewOffer = 8,     // a Source_Capabilities with MessageID 0 (another offer than before)
};

struct TPacketAnalysis {
    TDelivery Delivery = TDelivery::NotMessage;
    TDeliveryEvidence Evidence = TDeliveryEvidence::None;
    int EvidenceIndex = -1;  // the packet that proves the delivery
    int AckIndex = -1;       // the GoodCRC that answers this packet (or a retry of it the capture lost)
    int RetryOf = -1;        // the earlier, unanswered try of the same message this one repeats
    int NextTry = -1;        // the retry that follows this try
    int Transmission = 1;    // 1 for a first try, 2 for the first retry, ...
    TLostMessage Lost = TLostMessage::None;  // GoodCRC packets: the message the capture lost
    int Session = 0;                         // index into Sessions
    bool StartsSession = false;
    TNegotiationStep Step = TNegotiationStep::None;
    int Offer = -1;        // the offer in force after this packet (index into Offers), -1 before any
    int Contract = -1;     // the contract in force after this packet (index into Contracts), -1 for none
    bool EprMode = false;  // the port is in EPR Mode after this packet

    bool Delivered() const {
        return Delivery == TDelivery::Acked || Delivery == TDelivery::AckedLostTry ||
               Delivery == TDelivery::Inferred || Delivery == TDelivery::Unknown;
    }
    bool LastTry() const { return NextTry < 0; }
};

struct TSessionAnalysis {
    TSessionCause Cause = TSessionCause::CaptureStart;
    int FirstPacket = 0;
    uint8_t Evidence = 0;  // TRestartEvidence bits, for a restart
};

// How a contract ended.
enum class TContractEnd : uint8_t { CaptureEnd, NewRequest, HardReset, NewSession };

struct TContractAnalysis {
    TPdContract Contract;
    int32_t AcceptEnd = 0;  // end of the Accept's GoodCRC (or of the Accept): the transition starts here
    int32_t WindowEnd = 0;  // the contract holds until the next request, a reset or the capture's end
    TContractEnd End = TContractEnd::CaptureEnd;
    int EndIndex = -1;  // the packet that ended it
};

// An offer as the source made it (Source_Capabilities or a whole EPR_Source_Capabilities).
struct TOfferAnalysis {
    std::vector<uint32_t> Objects;
    bool Epr = false;
    int Index = -1;  // the packet that completed it
};

struct TCaptureAnalysis {
    std::vector<TPacketAnalysis> Packets;  // one per decoded packet
    std::vector<TSessionAnalysis> Sessions;
    std::vector<TOfferAnalysis> Offers;        // delivered offers, in order
    std::vector<TContractAnalysis> Contracts;  // contracts that came into force, in order
    // The offers the source sent whether or not a sink answered: the last SPR and the last EPR one.
    std::vector<uint32_t> LastSprOfferSent;
    int SprOffersSent = 0;
    std::vector<uint32_t> LastEprOfferSent;
    // A request was accepted for an object the offer does not hold: no valid contract came of it.
    std::optional<TRequestReading> InvalidAccepted;
    int InvalidAcceptedIndex = -1;
    TNegotiation Negotiation;  // as the capture leaves it

    // The contract in force at the capture's end, or null.
    const TContractAnalysis* FinalContract() const;
    // The contract in force after packet i, or null.
    const TContractAnalysis* ContractAfter(int i) const;
    // The offer in force when packet i was sent (before it), or null.
    const TOfferAnalysis* OfferBefore(int i) const;
    // The offered object a Request / EPR_Request at packet i points at, in the offer in force when it
    // was sent; null when no offer was seen or the offer holds no object at its position.
    const uint32_t* OfferedObject(const TPdPacket& request, int i) const;
    // A Request / EPR_Request at packet i read against the offer in force when it was sent.
    TRequestReading ReadRequestAt(const TPdPacket& request, int i) const;
};

// A Request / EPR_Request read against the offered object it points at; without one, an EPR_Request
// by the copy of the object it carries, and a Request by its own look.
TRequestReading ReadRequestMessage(const TPdPacket& request, const uint32_t* offered);

// packets: a capture's decoded packets in time order; endTick: the capture's duration.
TCaptureAnalysis AnalyseCapture(std::span<const TPdPacket> packets, int32_t endTick);

}  // namespace tq
