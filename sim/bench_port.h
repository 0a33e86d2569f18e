#pragma once
// The port under test on the virtual bench: the charger (a PD source), the e-marked cable and the
// instrument's own sink (Rd on CC1). In the dock profile a laptop's port is the source (and DFP) and
// a DisplayPort dock the sink (and UFP): the instrument's sink commands plug the dock in and out. Every
// action is planned ahead in simulated time: the messages on the CC line with their GoodCRCs, VBUS, and the
// sink's state, so the captures and the live readings read one and the same story.
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "capture/bmc_encoder.h"
#include "pd/contract_tracker.h"
#include "sim/pd_messages.h"
#include "sim/simulated_source.h"
#include "sim/vbus_curve.h"

namespace tq::sim {

struct TimedMessage {
    SimMicros Start = 0;
    EncodedMessage Message;
};

// The messages of one exchange on the CC line, from the moment the instrument starts recording.
struct PlannedExchange {
    SimMicros Start = 0;           // recording starts here
    SimMicros LastMessageEnd = 0;  // the line is quiet from here on
    std::vector<TimedMessage> Messages;
};

// The sink side at one moment.
struct PortState {
    bool RdAttached = false;
    bool Vconn = false;  // the source powers the cable's e-marker on CC2
    int LoadMa = 0;      // what the load behind the instrument draws while VBUS is up
};

// How long a message takes on the line, in microseconds (preamble to the end of its hold).
SimMicros MessageMicros(const EncodedMessage& m);

// Two exchanges as one recording (the second's messages after the first's), e.g. the attach and a
// request, so that one capture holds the offer and the request made from it.
PlannedExchange JoinExchanges(const PlannedExchange& first, const PlannedExchange& second);

class BenchPort {
public:
    explicit BenchPort(uint32_t seed, const SourceFaults& faults = {},
                       SourceProfile profile = SourceProfile::Standard);

    // The instrument powers up at t: nothing attached, VBUS off, counters reset.
    void PowerUp(SimMicros t);

    // Connects Rd on CC1: the source turns VBUS on, offers its capabilities and the sink asks for
    // 5 V. In the dock profile the laptop then discovers the cable and the dock and enters
    // DisplayPort alternate mode (as the dock faults allow). With an EPR charger the sink then enters EPR
    // mode: EPR_Mode Enter, the source's acknowledgement, its Discover Identity of the cable, Enter
    // Succeeded, the chunked EPR_Source_Capabilities and an EPR_Request for 5 V. Nothing when Rd is already
    // connected.
    std::optional<PlannedExchange> Attach(SimMicros at, std::string& note);
    // Removes Rd: the source drops VBUS. No messages.
    void Detach(SimMicros at, std::string& note);
    // The sink sends a request data object (in EPR mode as an EPR_Request with a copy of the object);
    // the source accepts (and moves VBUS, then PS_RDY) or rejects. Nothing without an attached source.
    std::optional<PlannedExchange> Request(SimMicros at, uint32_t rdo, std::string& note);
    // The instrument's own request for the object at a position: the request object is made for the
    // kind of object offered there (fixed, PPS or AVS). millivolts 0: a programmable object's lowest
    // voltage.
    std::optional<PlannedExchange> RequestObject(SimMicros at, int position, int milliamps, int millivolts,
                                                 std::string& note);
    // In EPR mode the sink keeps the mode alive: EPR_KeepAlive and the source's acknowledgement,
    // added where they fall between the exchange's last message and until.
    void AddKeepAlives(PlannedExchange& ex, SimMicros until);
    // Discover Identity to the cable plug on SOP' and its ACK with the identity objects.
    PlannedExchange DiscoverCableIdentity(SimMicros at);

    bool Attached() const { return State.Last().RdAttached; }
    bool InEprMode() const { return Negotiation.EprMode(); }
    // The identity the cable's e-Marker answers with.
    CableIdentity Cable() const;
    // The contract the port's negotiation holds in force (the default 5 V before the first).
    Contract PlannedContract() const;
    const SimulatedSource& Source() const { return Charger; }
    const VbusCurve& Vbus() const { return VbusLine; }
    PortState StateAt(SimMicros t) const { return State.At(t); }
    // Drops what lies before t (keeps the state at t).
    void ForgetBefore(SimMicros t);

private:
    // Appends m at the given time and returns when it ends.
    SimMicros Put(PlannedExchange& ex, SimMicros start, EncodedMessage m);
    // m from its sender, then the receiver's GoodCRC after the interframe gap; returns the end. The
    // port's negotiation follows every message that reached its receiver.
    SimMicros PutWithGoodCrc(PlannedExchange& ex, SimMicros start, EncodedMessage m, Sender receiver);
    // m and its retries, none of them answered; returns the end of the last try.
    SimMicros PutUnanswered(PlannedExchange& ex, SimMicros start, const EncodedMessage& m);
    // The source's Accept; with the BadCrc fault its first try is damaged and ignored, then retried.
    SimMicros PutAccept(PlannedExchange& ex, SimMicros start);
    // A uniformly drawn delay in [low, high] microseconds (own mapping: same seed, same bench).
    SimMicros Delay(SimMicros low, SimMicros high);
    int LoadFor(const Contract& c) const;
    // From VBUS up at vbusUp: the source's offer, the sink's 5 V request, Accept and PS_RDY, and EPR
    // mode entry with an EPR charger; returns the end of the last message.
    SimMicros OfferFirstContract(PlannedExchange& ex, SimMicros vbusUp);
    // The sink's SenderResponseTimer ran out: its Hard Reset at at, the source's return to vSafe0V and
    // vSafe5V, and the new first contract; returns the end of the last message.
    SimMicros HardResetBySink(PlannedExchange& ex, SimMicros at);
    // The steps of EPR mode entry after the SPR contract; returns the end of the last message.
    SimMicros EnterEpr(PlannedExchange& ex, SimMicros t);
    SimMicros DiscoverCableFromSource(PlannedExchange& ex, SimMicros t);
    SimMicros SendEprCapabilities(PlannedExchange& ex, SimMicros t);
    // The dock profile after the first contract: the laptop's Discover Identity, SVIDs and Modes, Enter
    // Mode, DisplayPort Status Update and Configure with the dock's answers, then the dock's Attention;
    // returns the end of the last message (sim/display_port_entry.cpp).
    SimMicros EnterDisplayPort(PlannedExchange& ex, SimMicros t);
    // A VDM of the laptop and the dock's answer after its response time; returns the end of the
    // answer's GoodCRC.
    SimMicros AskDock(PlannedExchange& ex, SimMicros t, std::vector<uint32_t> request,
                      std::vector<uint32_t> answer);
    // The Request or EPR_Request message of the sink for rdo.
    EncodedMessage RequestMessage(uint32_t rdo);
    // Moves VBUS to the new contract's voltage and returns when PS_RDY goes out.
    SimMicros PlanTransition(SimMicros acceptEnd, const Contract& next);
    // Keep-alives that went by unrecorded before at still counted MessageIDs.
    void CatchUpKeepAlives(SimMicros at);

    std::mt19937 Random;
    SimulatedSource Charger;
    VbusCurve VbusLine;
    StepTimeline<PortState> State{PortState{}};
    // What both sides agreed, followed by the program's contract tracker: the offer in force, EPR
    // mode and the contract once PS_RDY went out. This is the port's own protocol state, known as it
    // plans each message (not read back from a capture): the tracker is handed only messages the
    // port knows arrived, and a detach or a power-up starts the new session.
    TNegotiation Negotiation;
    MessageCounter SourceIds, SinkIds, SinkCableIds, CableIds, SourceCableIds;
    SimMicros NextKeepAlive = 0;
    int RequestsSinceAttach = 0;
};

}  // namespace tq::sim
