/*
 * Plans every bench action ahead in simulated microseconds. Each public action builds a
 * PlannedExchange by chaining Put and PutWithGoodCrc calls, each returning the end time the next
 * step starts from. The same steps schedule VBUS ramps on VbusLine and sink states on State.
 * PutWithGoodCrc also hands each delivered message to Negotiation, so PlannedContract and
 * InEprMode follow the plan. MessageCounters give the MessageIDs; the source and sink counters
 * restart on attach, detach, power-up and Hard Reset. All random delays come from the seeded
 * mt19937, so one seed replays one bench.
 */
#include "sim/bench_port.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "pd/decode_lists.h"
#include "pd/pd_timing.h"
#include "pd/power_objects.h"

namespace tq::sim {
namespace {

// Timing of the bench, in microseconds; each range is drawn anew per exchange.
// The receiver turns the line round: within tTransmit (195 us) of the end of the message, its hold included.
constexpr SimMicros kGoodCrcGapMin = 100, kGoodCrcGapMax = 175;
// Used by PutUnanswered and PutAccept: the next try starts this long plus a GoodCRC gap after the
// previous try ends.
constexpr SimMicros kGoodCrcWait = 1000;  // a sender's wait before it retries
constexpr SimMicros kSinkResponseMin = 1500, kSinkResponseMax = 4000;
constexpr SimMicros kSourceResponseMin = 900, kSourceResponseMax = 2000;
constexpr SimMicros kSourceTransition = 25000;    // from Accept to the start of the VBUS change
// PlanTransition floors a ramp at 1 ms: a 100 mV step would take 300 us but is given 1000 us, and
// 5 V to 20 V takes 45 ms.
constexpr SimMicros kMicrosPerMillivoltSlew = 3;  // 4 V take 12 ms
constexpr SimMicros kSettleBeforePsRdy = 3000;
constexpr SimMicros kAttachDebounceMin = 110000, kAttachDebounceMax = 150000;
constexpr SimMicros kVbusRise = 8000;
// So the first Source_Capabilities go out 148 ms after VBUS starts to rise (8 ms rise plus this).
constexpr SimMicros kFirstSourceCap = 140000;  // after VBUS is up
constexpr SimMicros kRequestLead = 500;        // from the command to the Request on the line
constexpr SimMicros kVbusDischarge = 40000;
// The sink's SenderResponseTimer (tSenderResponse, 27..33 ms): a request left unanswered this long
// ends in the sink's Hard Reset.
constexpr SimMicros kSenderResponse = 30000;
// The source's answer to a Hard Reset: VBUS falls to vSafe0V tPSHardReset (25..35 ms) after it and
// comes back to vSafe5V after tSrcRecover (0.66..1 s); then the source offers anew.
constexpr SimMicros kPsHardReset = 30000;
// With the 30 ms drop, the 40 ms discharge, this and the 8 ms rise, the new offer starts 918 ms
// after the Hard Reset ends.
constexpr SimMicros kSrcRecover = 700000;
// The faulty source (SourceFaults).
constexpr SimMicros kSlowRamp = 600000;
// VBUS is driven to the target plus 2 V, held 3 ms, then brought down over 1 ms; PS_RDY moves back
// by those 4 ms.
constexpr int kOvershootMv = 2000;
constexpr SimMicros kOvershootHold = 3000;
// PS_RDY goes out no earlier than this after the end of the Accept.
constexpr SimMicros kLatePsRdy = 700000;

// A contract draws its current up to kContractLoadMa: 3000 mA reads as 1200 mA, 900 mA stays 900
// mA.
constexpr int kDefaultLoadMa = 500;
constexpr int kContractLoadMa = 1200;

// The supply's ring after a ramp: its first swing is this share of the step (per mille).
constexpr int kRingPerMille = 40;
// At 20 V the ring must be within 200 mV before PS_RDY.
constexpr int kPsRdyWithinPercent = 1;  // how close the ring is to the target when PS_RDY goes out
// EPR mode: the power the sink asks for on entry (W), the keep-alive period of the sink (within
// tSinkEPRKeepAlive, 250..500 ms) and a keep-alive exchange's length on the line.
constexpr int kSinkEprWatts = 140;
constexpr SimMicros kKeepAliveMin = 300000, kKeepAliveMax = 450000;
// A keep-alive is placed only when this whole span fits before the limit.
constexpr SimMicros kKeepAliveSpan = 8000;
constexpr SimMicros kChunkRequestMin = 600, kChunkRequestMax = 1200;
constexpr SimMicros kCableResponseMin = 450, kCableResponseMax = 1000;

}  // namespace

// A Hard Reset is a bare ordered set of four symbols; other messages count the symbols
// CaptureBuilder encodes. Each symbol is five bits on the line, after 64 preamble bits. Rounding
// up keeps the end from falling inside the last bit.
SimMicros MessageMicros(const EncodedMessage& m) {
    constexpr double kPreambleBits = 64;
    constexpr double kHoldMicros = 9;
    constexpr double kOrderedSetSymbols = 4;
    const double symbols = m.SopKind == kHardReset
                               ? kOrderedSetSymbols
                               : static_cast<double>(CaptureBuilder::MessageSymbols(m).size());
    const double bits = kPreambleBits + 5.0 * symbols;
    // Dividing kTicksPerBit by 10 gives the microseconds the result is kept in.
    return static_cast<SimMicros>(std::ceil(bits * CaptureBuilder::kTicksPerBit / 10.0 + kHoldMicros));
}

BenchPort::BenchPort(uint32_t seed, const SourceFaults& faults, SourceProfile profile)
    : Random(seed), Charger(faults, profile) {}

// An EPR charger comes with the EPR cable's identity, otherwise the plain bench cable's.
CableIdentity BenchPort::Cable() const {
    return Charger.EprCapable() ? EprCableIdentity() : BenchCableIdentity();
}

// Start comes from first; the messages are appended, not re-sorted by time.
PlannedExchange JoinExchanges(const PlannedExchange& first, const PlannedExchange& second) {
    PlannedExchange joined = first;
    joined.Messages.insert(joined.Messages.end(), second.Messages.begin(), second.Messages.end());
    joined.LastMessageEnd = std::max(first.LastMessageEnd, second.LastMessageEnd);
    return joined;
}

// VBUS drops to 0 V within one microsecond of t. All five counters restart, and so does the
// negotiation, leaving no contract or EPR mode in force.
void BenchPort::PowerUp(SimMicros t) {
    VbusLine.Reset(t);
    VbusLine.RampTo(t, t + 1, 0);
    State.Reset(PortState{});
    SourceIds.Reset();
    SinkIds.Reset();
    SinkCableIds.Reset();
    CableIds.Reset();
    SourceCableIds.Reset();
    Negotiation.HardReset();
    RequestsSinceAttach = 0;
}

SimMicros BenchPort::Delay(SimMicros low, SimMicros high) {
    // A 32-bit draw over 2^32.
    const double unit = static_cast<double>(Random()) / 4294967296.0;  // [0, 1)
    // Truncating unit times the span plus one reaches every value low..high: for 100..175 the span
    // is 76, unit 0.5 gives 138 and a unit just under 1 gives 175.
    return low + static_cast<SimMicros>(unit * static_cast<double>(high - low + 1));
}

Contract BenchPort::PlannedContract() const {
    const std::optional<TPdContract>& agreed = Negotiation.InForce();
    // No contract in force yields the default Contract.
    return agreed ? ContractOf(agreed->Request, Negotiation.EprMode()) : Contract{};
}

int BenchPort::LoadFor(const Contract& c) const {
    return c.Explicit ? std::min(kContractLoadMa, c.CurrentMa) : kDefaultLoadMa;
}

// LastMessageEnd only grows, so a message put earlier than others does not shorten the exchange.
SimMicros BenchPort::Put(PlannedExchange& ex, SimMicros start, EncodedMessage m) {
    const SimMicros end = start + MessageMicros(m);
    ex.Messages.push_back({start, std::move(m)});
    ex.LastMessageEnd = std::max(ex.LastMessageEnd, end);
    return end;
}

SimMicros BenchPort::PutWithGoodCrc(PlannedExchange& ex, SimMicros start, EncodedMessage m, Sender receiver) {
    // Built before m is moved away.
    EncodedMessage ack = GoodCrcFor(m, receiver);
    // Ticks are not kept: the port itself knows when a new session starts.
    Negotiation.Take(ReadPdHeader(m.Header, m.SopKind), m.Objects, 0);
    const SimMicros end = Put(ex, start, std::move(m));
    // The GoodCRC starts 100..175 us after m ends; the returned time is the end of the GoodCRC.
    return Put(ex, end + Delay(kGoodCrcGapMin, kGoodCrcGapMax), std::move(ack));
}

// Neither a GoodCRC nor the negotiation sees these tries, so the contract in force stays as it
// was.
SimMicros BenchPort::PutUnanswered(PlannedExchange& ex, SimMicros start, const EncodedMessage& m) {
    // The first try and the nRetryCount retries of the sender's revision, the count the capture's
    // analysis reads retries by.
    const int tries = 1 + timing::RetryCount(ReadPdHeader(m.Header, m.SopKind).Revision);
    SimMicros end = start;
    // Every try is the same copy of m, MessageID included, as a retry carries.
    for (int i = 0; i < tries; ++i) {
        end = Put(ex, start, m);
        start = end + kGoodCrcWait + Delay(kGoodCrcGapMin, kGoodCrcGapMax);
    }
    return end;
}

SimMicros BenchPort::PutAccept(PlannedExchange& ex, SimMicros start) {
    EncodedMessage accept = MakeMessage(Sender::Source, kSop, kAccept, SourceIds.Next());
    // The damaged copy goes out with Put alone: no GoodCRC follows and the negotiation never takes
    // it, so only the intact Accept counts.
    if (Charger.Faults().BadCrc) {
        EncodedMessage damaged = accept;
        damaged.CrcFlip = 0x00040000;
        start = Put(ex, start, damaged) + kGoodCrcWait + Delay(kGoodCrcGapMin, kGoodCrcGapMax);
    }
    return PutWithGoodCrc(ex, start, std::move(accept), Sender::Sink);
}

std::optional<PlannedExchange> BenchPort::Attach(SimMicros at, std::string& note) {
    // A second attach changes nothing and returns nullopt.
    if (Attached()) {
        note = "Rd already connected on CC1";
        return std::nullopt;
    }
    SourceIds.Reset();
    SinkIds.Reset();
    PlannedExchange ex;
    ex.Start = at;
    ex.LastMessageEnd = at;

    // The source sees Rd, debounces it, switches VBUS and VCONN on, then offers its capabilities.
    const SimMicros vbusOn = at + Delay(kAttachDebounceMin, kAttachDebounceMax);
    // Rd shows at at, but VCONN and the default load only once VBUS switches on after the 110..150
    // ms debounce.
    State.Set(at, PortState{true, false, 0});
    // Rises to 5 V over 8 ms with a 200 mV ring (5000 * 40 / 1000).
    VbusLine.RampTo(vbusOn, vbusOn + kVbusRise, 5000, 5000 * kRingPerMille / 1000);
    State.Set(vbusOn, PortState{true, true, kDefaultLoadMa});

    // The returned end time is not needed: Put has already moved ex.LastMessageEnd.
    OfferFirstContract(ex, vbusOn + kVbusRise);
    // Cleared after the first contract, so the sink's own 5 V request made there does not count
    // towards IgnoreRequest.
    RequestsSinceAttach = 0;
    note = InEprMode() ? "Rd connected on CC1, EPR mode" : "Rd connected on CC1";
    return ex;
}

SimMicros BenchPort::OfferFirstContract(PlannedExchange& ex, SimMicros vbusUp) {
    SimMicros t = vbusUp + kFirstSourceCap;
    const auto& pdos = Charger.Capabilities();
    t = PutWithGoodCrc(ex, t,
                       MakeMessage(Sender::Source, kSop, kSourceCapabilitiesMessage, SourceIds.Next(), pdos),
                       Sender::Sink);

    // The sink asks for 5 V at the full current of the first object.
    const int maxMa = Charger.Object(1, false)->MaxMa;
    const uint32_t rdo = FixedRdo(1, maxMa, Charger.EprCapable());
    t += Delay(kSinkResponseMin, kSinkResponseMax);
    t = PutWithGoodCrc(ex, t, MakeMessage(Sender::Sink, kSop, kRequestMessage, SinkIds.Next(), {rdo}),
                       Sender::Source);
    t += Delay(kSourceResponseMin, kSourceResponseMax);
    t = PutWithGoodCrc(ex, t, MakeMessage(Sender::Source, kSop, kAccept, SourceIds.Next()), Sender::Sink);
    t += kSourceTransition;
    t = PutWithGoodCrc(ex, t, MakeMessage(Sender::Source, kSop, kPsRdy, SourceIds.Next()), Sender::Sink);
    // Negotiation has taken PS_RDY by now, so PlannedContract already gives the new contract's
    // load.
    State.Set(t, PortState{true, true, LoadFor(PlannedContract())});
    if (Charger.EprCapable()) t = EnterEpr(ex, t);
    if (Charger.Profile() == SourceProfile::Dock) t = EnterDisplayPort(ex, t);
    // Only read in EPR mode; drawn 300..450 ms after the last message.
    NextKeepAlive = t + Delay(kKeepAliveMin, kKeepAliveMax);
    return t;
}

SimMicros BenchPort::HardResetBySink(PlannedExchange& ex, SimMicros at) {
    // A Hard Reset gets no GoodCRC, so Put is used and the negotiation is reset directly.
    EncodedMessage hardReset;
    hardReset.SopKind = kHardReset;
    const SimMicros end = Put(ex, at, std::move(hardReset));
    // Both ends start their protocol anew: MessageIDs, the contract and EPR mode (no more keep-alives).
    SourceIds.Reset();
    SinkIds.Reset();
    Negotiation.HardReset();
    const SimMicros dropAt = end + kPsHardReset;
    VbusLine.RampTo(dropAt, dropAt + kVbusDischarge, 0);
    // Rd stays; VCONN and the load go when VBUS starts to fall, and return once it is switched on
    // again.
    State.Set(dropAt, PortState{true, false, 0});
    const SimMicros vbusOn = dropAt + kVbusDischarge + kSrcRecover;
    VbusLine.RampTo(vbusOn, vbusOn + kVbusRise, 5000, 5000 * kRingPerMille / 1000);
    State.Set(vbusOn, PortState{true, true, kDefaultLoadMa});
    return OfferFirstContract(ex, vbusOn + kVbusRise);
}

SimMicros BenchPort::EnterEpr(PlannedExchange& ex, SimMicros t) {
    // The order matters: each message reaches Negotiation through PutWithGoodCrc, and
    // RequestMessage below reads EPR mode from it after Enter Succeeded.
    t += Delay(kSinkResponseMin, kSinkResponseMax);
    t = PutWithGoodCrc(ex, t,
                       MakeMessage(Sender::Sink, kSop, kEprModeMessage, SinkIds.Next(),
                                   {EprModeDo(EprModeAction::Enter, kSinkEprWatts)}),
                       Sender::Source);
    t += Delay(kSourceResponseMin, kSourceResponseMax);
    t = PutWithGoodCrc(ex, t,
                       MakeMessage(Sender::Source, kSop, kEprModeMessage, SourceIds.Next(),
                                   {EprModeDo(EprModeAction::EnterAcknowledged)}),
                       Sender::Sink);
    // The source makes sure of the cable before it goes on.
    t = DiscoverCableFromSource(ex, t + Delay(kSourceResponseMin, kSourceResponseMax));
    t += Delay(kSourceResponseMin, kSourceResponseMax);
    t = PutWithGoodCrc(ex, t,
                       MakeMessage(Sender::Source, kSop, kEprModeMessage, SourceIds.Next(),
                                   {EprModeDo(EprModeAction::EnterSucceeded)}),
                       Sender::Sink);
    t = SendEprCapabilities(ex, t + Delay(kSourceResponseMin, kSourceResponseMax));

    // The sink answers the EPR offer: 5 V again, now as an EPR_Request.
    const uint32_t rdo = FixedRdo(1, Charger.Object(1, true)->MaxMa, true);
    t += Delay(kSinkResponseMin, kSinkResponseMax);
    t = PutWithGoodCrc(ex, t, RequestMessage(rdo), Sender::Source);
    t += Delay(kSourceResponseMin, kSourceResponseMax);
    t = PutWithGoodCrc(ex, t, MakeMessage(Sender::Source, kSop, kAccept, SourceIds.Next()), Sender::Sink);
    t += kSourceTransition;
    t = PutWithGoodCrc(ex, t, MakeMessage(Sender::Source, kSop, kPsRdy, SourceIds.Next()), Sender::Sink);
    State.Set(t, PortState{true, true, LoadFor(PlannedContract())});
    return t;
}

SimMicros BenchPort::DiscoverCableFromSource(PlannedExchange& ex, SimMicros t) {
    // SOP' traffic numbers with its own counters, apart from the SOP ones.
    t = PutWithGoodCrc(ex, t,
                       MakeMessage(Sender::PortToCable, kSopPrime, kVendorDefinedMessage,
                                   SourceCableIds.Next(), {DiscoverIdentityVdmHeader(false)}),
                       Sender::CablePlug);
    // The cable answers 450..1000 us after the GoodCRC with the header and four identity objects.
    const CableIdentity id = Cable();
    t += Delay(kCableResponseMin, kCableResponseMax);
    return PutWithGoodCrc(ex, t,
                          MakeMessage(Sender::CablePlug, kSopPrime, kVendorDefinedMessage, CableIds.Next(),
                                      {DiscoverIdentityVdmHeader(true), id.IdHeaderVdo, id.CertStatVdo,
                                       id.ProductVdo, id.CableVdo}),
                          Sender::PortToCable);
}

SimMicros BenchPort::SendEprCapabilities(PlannedExchange& ex, SimMicros t) {
    const std::vector<uint8_t> data = ObjectBytes(Charger.EprCapabilities());
    // Chunk 0 goes out unasked; every further chunk follows a Chunk Request from the sink, with a
    // 600..1200 us delay before and after it. Two chunks give chunk 0, request 1, chunk 1.
    const int chunks = ChunkCount(data.size());
    for (int chunk = 0; chunk < chunks; ++chunk) {
        if (chunk > 0) {  // the sink asks for each further chunk
            t += Delay(kChunkRequestMin, kChunkRequestMax);
            t = PutWithGoodCrc(
                ex, t, MakeChunkRequest(Sender::Sink, kEprSourceCapabilitiesMessage, SinkIds.Next(), chunk),
                Sender::Source);
            t += Delay(kChunkRequestMin, kChunkRequestMax);
        }
        t = PutWithGoodCrc(
            ex, t,
            MakeExtendedChunk(Sender::Source, kEprSourceCapabilitiesMessage, SourceIds.Next(), data, chunk),
            Sender::Sink);
    }
    return t;
}

EncodedMessage BenchPort::RequestMessage(uint32_t rdo) {
    if (!InEprMode()) return MakeMessage(Sender::Sink, kSop, kRequestMessage, SinkIds.Next(), {rdo});
    // In EPR mode the object at the RDO's position is copied beside it; a position with no object
    // copies 0.
    const std::optional<OfferedObject> object = Charger.Object(RdoObjectPosition(rdo), true);
    return MakeMessage(Sender::Sink, kSop, kEprRequestMessage, SinkIds.Next(),
                       {rdo, object ? object->Pdo : 0u});
}

// Each keep-alive whose whole span lies before at counts one sink and one source MessageID, so the
// next recorded exchange goes on with the IDs the line would have used. Nothing is added to an
// exchange or to Negotiation.
void BenchPort::CatchUpKeepAlives(SimMicros at) {
    if (!InEprMode()) return;
    while (NextKeepAlive + kKeepAliveSpan <= at) {
        SinkIds.Next();
        SourceIds.Next();
        NextKeepAlive += Delay(kKeepAliveMin, kKeepAliveMax);
    }
}

void BenchPort::AddKeepAlives(PlannedExchange& ex, SimMicros until) {
    if (!InEprMode() || !Attached()) return;
    // Any message of the sink starts its keep-alive period anew.
    NextKeepAlive = std::max(NextKeepAlive, ex.LastMessageEnd + kKeepAliveMin);
    while (NextKeepAlive + kKeepAliveSpan <= until) {
        SimMicros t = PutWithGoodCrc(ex, NextKeepAlive,
                                     MakeExtendedChunk(Sender::Sink, kExtendedControlMessage, SinkIds.Next(),
                                                       ExtendedControlData(kEprKeepAlive), 0),
                                     Sender::Source);
        t += Delay(kSourceResponseMin, kSourceResponseMax);
        t = PutWithGoodCrc(ex, t,
                           MakeExtendedChunk(Sender::Source, kExtendedControlMessage, SourceIds.Next(),
                                             ExtendedControlData(kEprKeepAliveAck), 0),
                           Sender::Sink);
        // Counted from the end of the acknowledgement's GoodCRC.
        NextKeepAlive = t + Delay(kKeepAliveMin, kKeepAliveMax);
    }
}

void BenchPort::Detach(SimMicros at, std::string& note) {
    if (!Attached()) {
        note = "Rd already disconnected";
        return;
    }
    // Rd goes at at; VBUS starts falling 5 ms later and reaches 0 V 40 ms after that. The cable
    // counters keep counting.
    State.Set(at, PortState{false, false, 0});
    VbusLine.RampTo(at + 5000, at + 5000 + kVbusDischarge, 0);
    SourceIds.Reset();
    SinkIds.Reset();
    Negotiation.HardReset();
    note = "Rd disconnected";
}

std::optional<PlannedExchange> BenchPort::Request(SimMicros at, uint32_t rdo, std::string& note) {
    if (!Attached()) {
        note = "no source attached, request not sent";
        return std::nullopt;
    }
    // Before RequestMessage draws a sink MessageID, so the request's ID follows the unrecorded
    // keep-alives.
    CatchUpKeepAlives(at);
    PlannedExchange ex;
    ex.Start = at;
    ex.LastMessageEnd = at;
    const SourceFaults& faults = Charger.Faults();
    SimMicros t = at + kRequestLead;
    EncodedMessage request = RequestMessage(rdo);
    // Read before request is moved: in EPR mode the copied object, or 0 when the message has none;
    // outside EPR, nullopt.
    const std::optional<uint32_t> copy =
        InEprMode() ? std::optional<uint32_t>(request.Objects.size() > 1 ? request.Objects[1] : 0u)
                    : std::nullopt;
    if (faults.DropGoodCrc) {
        PutUnanswered(ex, t, request);
        note = "request not acknowledged by the source";
        return ex;
    }
    t = PutWithGoodCrc(ex, t, std::move(request), Sender::Source);
    // With IgnoreRequest 2, the second request since attach goes unanswered; 0 never matches, as
    // the count is at least 1 here. The sink's timer runs from the end of the GoodCRC.
    if (++RequestsSinceAttach == faults.IgnoreRequest) {
        HardResetBySink(ex, t + kSenderResponse);
        note = "request not answered by the source: Hard Reset";
        return ex;
    }
    // The source judges the RDO with the object copy the sink sent beside it.
    const RequestDecision decision = Charger.Evaluate(rdo, InEprMode(), copy);
    t += Delay(kSourceResponseMin, kSourceResponseMax);
    if (!decision.Accepted) {
        // The negotiation takes the Reject, so the contract in force stays.
        PutWithGoodCrc(ex, t, MakeMessage(Sender::Source, kSop, kReject, SourceIds.Next()), Sender::Sink);
        note = "request rejected: " + decision.Reason;
        return ex;
    }
    t = PutAccept(ex, t);
    // PS_RDY starts at the time PlanTransition returns, not right after the Accept.
    t = PutWithGoodCrc(ex, PlanTransition(t, decision.NewContract),
                       MakeMessage(Sender::Source, kSop, kPsRdy, SourceIds.Next()), Sender::Sink);
    State.Set(t, PortState{true, true, LoadFor(PlannedContract())});
    // PlannedContract reads the contract from Negotiation, which took PS_RDY just before.
    note = "request accepted: " + std::to_string(PlannedContract().VoltageMv) + " mV";
    return ex;
}

SimMicros BenchPort::PlanTransition(SimMicros acceptEnd, const Contract& next) {
    // The source moves VBUS after the transition time, slew-limited, rings a little around the new
    // voltage and reports PS_RDY once it has settled.
    const SourceFaults& faults = Charger.Faults();
    const SimMicros rampStart = acceptEnd + kSourceTransition;
    // Read where the ramp starts, so a ramp still going or a ring still settling sets the step.
    const int from = VbusLine.At(rampStart);
    const int to = Charger.OutputMv(next);
    const SimMicros rampEnd =
        rampStart + std::max<SimMicros>(1000, std::abs(to - from) * kMicrosPerMillivoltSlew);
    // A sound source reports PS_RDY once the ring has died down well inside the new voltage's
    // tolerance (a big step down to a low PPS voltage rings longer than 3 ms).
    const int ringMv = (to - from) * kRingPerMille / 1000;
    SimMicros psRdyAt =
        rampEnd + std::max(kSettleBeforePsRdy, VbusCurve::RingWithin(ringMv, to * kPsRdyWithinPercent / 100));
    if (faults.SlowVbus) {
        // PS_RDY keeps its computed time while VBUS needs 600 ms to arrive.
        VbusLine.RampTo(rampStart, rampStart + kSlowRamp, to);
    } else if (faults.VbusOvershoot) {
        VbusLine.RampTo(rampStart, rampEnd, to + kOvershootMv);
        VbusLine.RampTo(rampEnd + kOvershootHold, rampEnd + kOvershootHold + 1000, to);
        psRdyAt += kOvershootHold + 1000;
    } else {
        VbusLine.RampTo(rampStart, rampEnd, to, ringMv);
    }
    // Never earlier than the sound source's PS_RDY.
    if (faults.LatePsRdy) psRdyAt = std::max(psRdyAt, acceptEnd + kLatePsRdy);
    return psRdyAt;
}

std::optional<PlannedExchange> BenchPort::RequestObject(SimMicros at, int position, int milliamps,
                                                        int millivolts, std::string& note) {
    const bool epr = Charger.EprCapable();
    // In EPR mode the position is looked up in the EPR offer.
    const std::optional<OfferedObject> object = Charger.Object(position, InEprMode());
    // A fixed RDO by default, also when no object lies at the position; the source decides on it.
    uint32_t rdo = FixedRdo(position, milliamps, epr);
    if (object && object->Programmable()) {
        // 0 or less takes the object's lowest voltage.
        const int mv = millivolts > 0 ? millivolts : object->MinMv;
        rdo = object->Type == OfferedObject::Kind::Pps ? PpsRdo(position, mv, milliamps, epr)
                                                       : AvsRdo(position, mv, milliamps, epr);
    }
    return Request(at, rdo, note);
}

PlannedExchange BenchPort::DiscoverCableIdentity(SimMicros at) {
    // A sink-initiated discovery: no Request is involved, so neither RequestsSinceAttach nor
    // IgnoreRequest play a part.
    CatchUpKeepAlives(at);
    PlannedExchange ex;
    ex.Start = at;
    ex.LastMessageEnd = at;
    SimMicros t = at + kRequestLead;
    t = PutWithGoodCrc(ex, t,
                       MakeMessage(Sender::Sink, kSopPrime, kVendorDefinedMessage, SinkCableIds.Next(),
                                   {DiscoverIdentityVdmHeader(false)}),
                       Sender::CablePlug);
    const CableIdentity id = Cable();
    // Half the source's range: 450..1000 us.
    t += Delay(kSourceResponseMin / 2, kSourceResponseMax / 2);
    // The returned end is not needed: Put has already moved ex.LastMessageEnd.
    PutWithGoodCrc(ex, t,
                   MakeMessage(Sender::CablePlug, kSopPrime, kVendorDefinedMessage, CableIds.Next(),
                               {DiscoverIdentityVdmHeader(true), id.IdHeaderVdo, id.CertStatVdo,
                                id.ProductVdo, id.CableVdo}),
                   Sender::Sink);
    return ex;
}

// VBUS and the sink state are trimmed together, so both still give their values at t.
void BenchPort::ForgetBefore(SimMicros t) {
    VbusLine.ForgetBefore(t);
    State.ForgetBefore(t);
}

}  // namespace tq::sim
