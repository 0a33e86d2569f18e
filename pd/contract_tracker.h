#pragma once
// The one follower of a power negotiation: the offers (Source_Capabilities, EPR_Source_Capabilities put
// together from its chunks), the requests (Request, EPR_Request) read as the object they point at,
// Accept / Reject / Wait, PS_RDY, the resets, Data_Reset, EPR Mode entry and exit, EPR keep-alives and
// a new attach. The checker, the capability list, the full decode and the virtual source all ask it
// which contract is in force.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "pd/decode_lists.h"
#include "pd/extended_chunks.h"
#include "pd/pd_header.h"
#include "pd/power_objects.h"

namespace tq {

// tTypeCSinkWaitCap (USB PD R3.2, Table 6.68: 310..620 ms): a source that stays silent longer than
// this before a Source_Capabilities with MessageID 0 has been detached or restarted.
inline constexpr int32_t kTypeCSinkWaitCapMaxTicks = 620 * 10000;

// How the request in a contract reads: its kind is the kind of the object it points at.
enum class TContractKind : uint8_t { Fixed, Pps, Avs, Battery, Variable };
TContractKind ContractKindOf(const TRequestReading& request);
// "fixed", "pps", "avs", "battery", "variable".
std::string_view ContractKindName(TContractKind kind);

struct TPdContract {
    TRequestReading Request;
    int RequestIndex = -1;  // the caller's index of the Request / EPR_Request, Accept and PS_RDY
    int AcceptIndex = -1;
    int PsRdyIndex = -1;
    int32_t PsRdyTick = 0;
    bool Epr() const { return Request.Epr(); }
    TContractKind Kind() const { return ContractKindOf(Request); }
};

// What one message did to the negotiation.
enum class TNegotiationStep : uint8_t {
    None,
    NewSession,  // a Source_Capabilities after a detach or a source restart (also taken as Offer)
    Offer,
    Request,
    Accepted,
    Rejected,  // Reject or Wait
    InForce,   // PS_RDY after an Accept: the requested contract is in force
    SoftReset,
    HardReset,
    EprEnter,         // EPR_Mode Enter from the sink
    EprAcknowledged,  // EPR_Mode Enter Acknowledged
    EprEntered,       // EPR_Mode Enter Succeeded
    EprEnterFailed,   // EPR_Mode Enter Failed
    EprExit,
    KeepAlive,     // EPR_KeepAlive from the sink
    KeepAliveAck,  // EPR_KeepAlive_Ack from the source
    DataReset,
    DataResetAccepted,
    DataResetComplete,
};

class TNegotiation {
public:
    // silenceTicks: a longer silence before a Source_Capabilities with MessageID 0 starts a new session.
    TNegotiation() : TNegotiation(kTypeCSinkWaitCapMaxTicks) {}
    explicit TNegotiation(int32_t silenceTicks);

    // One message on SOP that reached its receiver, in capture order; tick: its start (0.1 us), index:
    // the caller's tag, kept in the contract. Messages of other SOP kinds are left alone.
    TNegotiationStep Take(const TPdHeader& header, std::span<const uint32_t> objects, int32_t tick,
                          int index = -1);
    TNegotiationStep Take(const TPdPacket& packet, int index = -1);
    // A Hard Reset: everything starts over.
    void HardReset();
    // A new session (a new attach or a restart the caller inferred): everything starts over.
    void Restart();

    // The offer in force: object positions 1.. (EPR capabilities: 1..7 the SPR part, 8.. the EPR part).
    const std::vector<uint32_t>& Offer() const { return Offer_; }
    bool OfferSeen() const { return OfferSeen_; }
    bool EprOffer() const { return EprOffer_; }
    // The object at a 1-based position of the offer, or null.
    const uint32_t* ObjectAt(int position) const;
    // A request read against the offer (an EPR_Request's copy of the object when the offer lacks it).
    TRequestReading Read(uint32_t rdo, const uint32_t* copy = nullptr) const;

    const std::optional<TRequestReading>& Pending() const { return Pending_; }    // asked, not answered
    const std::optional<TRequestReading>& Accepted() const { return Accepted_; }  // accepted, no PS_RDY yet
    const std::optional<TPdContract>& InForce() const { return InForce_; }
    // The request the last PS_RDY closed; a request for an object the offer does not hold makes no
    // contract, though a source may accept it.
    const std::optional<TRequestReading>& LastAccepted() const { return LastAccepted_; }
    bool ExplicitContract() const { return InForce_.has_value(); }
    bool EprMode() const { return EprMode_; }
    bool EprEntering() const { return EprEntering_; }
    bool DataResetPending() const { return DataResetPending_; }
    bool DataResetAccepted() const { return DataResetAccepted_; }
    int Session() const { return Session_; }
    int32_t LastTick() const { return LastTick_; }

private:
    TNegotiationStep TakeControl(const TPdHeader& h, int32_t tick, int index);
    TNegotiationStep TakeData(const TPdHeader& h, std::span<const uint32_t> objects, int32_t tick, int index);
    TNegotiationStep TakeExtended(const TPdHeader& h, std::span<const uint32_t> objects);
    void SetOffer(std::span<const uint32_t> pdos, bool epr);
    void StartSession();

    int32_t SilenceTicks_;
    std::vector<uint32_t> Offer_;
    bool OfferSeen_ = false;
    bool EprOffer_ = false;
    std::optional<TRequestReading> Pending_;
    int PendingIndex_ = -1;
    std::optional<TRequestReading> Accepted_;
    int RequestIndex_ = -1;
    int AcceptIndex_ = -1;
    std::optional<TPdContract> InForce_;
    std::optional<TRequestReading> LastAccepted_;
    bool EprMode_ = false;
    bool EprEntering_ = false;
    bool DataResetPending_ = false;
    bool DataResetAccepted_ = false;
    bool SeenAny_ = false;
    int Session_ = 0;
    int32_t LastTick_ = 0;
    // EPR_Source_Capabilities under way.
    TChunkAssembler Chunks_;
};

// Follows a whole capture. delivered[i] says whether packet i reached its receiver (empty: every
// message counts, except a try that the same message repeats at once).
TNegotiation TrackCapture(std::span<const TPdPacket> packets, std::span<const bool> delivered = {});

}  // namespace tq
