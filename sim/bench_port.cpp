#include "sim/bench_port.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "pd/decode_lists.h"
#include "pd/power_objects.h"

namespace tq::sim {
namespace {

// Timing of the bench, in microseconds; each range is drawn anew per exchange.
// The receiver turns the line round: within tTransmit (195 us) of the end of the message, its hold included.
constexpr SimMicros kGoodCrcGapMin = 100, kGoodCrcGapMax = 175;
constexpr SimMicros kGoodCrcWait = 1000;  // a sender's wait before it retries
constexpr SimMicros kSinkResponseMin = 1500, kSinkResponseMax = 4000;
constexpr SimMicros kSourceResponseMin = 900, kSourceResponseMax = 2000;
constexpr SimMicros kSourceTransition = 25000;    // from Accept to the start of the VBUS change
constexpr SimMicros kMicrosPerMillivoltSlew = 3;  // 4 V take 12 ms
constexpr SimMicros kSettleBeforePsRdy = 3000;
constexpr SimMicros kAttachDebounceMin = 110000, kAttachDebounceMax = 150000;
constexpr SimMicros kVbusRise = 8000;
constexpr SimMicros kFirstSourceCap = 140000;  // after VBUS is up
constexpr SimMicros kRequestLead = 500;        // from the command to the Request on the line
constexpr SimMicros kVbusDischarge = 40000;
// The faulty source (SourceFaults).
constexpr SimMicros kSlowRamp = 600000;
constexpr int kOvershootMv = 2000;
constexpr SimMicros kOvershootHold = 3000;
constexpr SimMicros kLatePsRdy = 700000;

constexpr int kDefaultLoadMa = 500;
constexpr int kContractLoadMa = 1200;

}  // namespace

SimMicros MessageMicros(const EncodedMessage& m) {
    constexpr double kPreambleBits = 64;
    constexpr double kHoldMicros = 9;
    const double bits = kPreambleBits + 5.0 * static_cast<double>(CaptureBuilder::MessageSymbols(m).size());
    return static_cast<SimMicros>(std::ceil(bits * CaptureBuilder::kTicksPerBit / 10.0 + kHoldMicros));
}

BenchPort::BenchPort(uint32_t seed, const SourceFaults& faults) : Random(seed), Charger(faults) {}

PlannedExchange JoinExchanges(const PlannedExchange& first, const PlannedExchange& second) {
    PlannedExchange joined = first;
    joined.Messages.insert(joined.Messages.end(), second.Messages.begin(), second.Messages.end());
    joined.LastMessageEnd = std::max(first.LastMessageEnd, second.LastMessageEnd);
    return joined;
}

void BenchPort::PowerUp(SimMicros t) {
    VbusLine.Reset();
    VbusLine.RampTo(t, t + 1, 0);
    State.Reset(PortState{});
    CurrentContract = Contract{};
    SourceIds.Reset();
    SinkIds.Reset();
    SinkCableIds.Reset();
    CableIds.Reset();
}

SimMicros BenchPort::Delay(SimMicros low, SimMicros high) {
    const double unit = static_cast<double>(Random()) / 4294967296.0;  // [0, 1)
    return low + static_cast<SimMicros>(unit * static_cast<double>(high - low + 1));
}

int BenchPort::LoadFor(const Contract& c) const {
    return c.Explicit ? std::min(kContractLoadMa, c.CurrentMa) : kDefaultLoadMa;
}

SimMicros BenchPort::Put(PlannedExchange& ex, SimMicros start, EncodedMessage m) {
    const SimMicros end = start + MessageMicros(m);
    ex.Messages.push_back({start, std::move(m)});
    ex.LastMessageEnd = std::max(ex.LastMessageEnd, end);
    return end;
}

SimMicros BenchPort::PutWithGoodCrc(PlannedExchange& ex, SimMicros start, EncodedMessage m, Sender receiver) {
    EncodedMessage ack = GoodCrcFor(m, receiver);
    const SimMicros end = Put(ex, start, std::move(m));
    return Put(ex, end + Delay(kGoodCrcGapMin, kGoodCrcGapMax), std::move(ack));
}

SimMicros BenchPort::PutUnanswered(PlannedExchange& ex, SimMicros start, const EncodedMessage& m) {
    constexpr int kTries = 3;  // the first try and nRetryCount (2) retries of a revision 3 sender
    SimMicros end = start;
    for (int i = 0; i < kTries; ++i) {
        end = Put(ex, start, m);
        start = end + kGoodCrcWait + Delay(kGoodCrcGapMin, kGoodCrcGapMax);
    }
    return end;
}

SimMicros BenchPort::PutAccept(PlannedExchange& ex, SimMicros start) {
    EncodedMessage accept = MakeMessage(Sender::Source, kSop, kAccept, SourceIds.Next());
    if (Charger.Faults().BadCrc) {
        EncodedMessage damaged = accept;
        damaged.CrcFlip = 0x00040000;
        start = Put(ex, start, damaged) + kGoodCrcWait + Delay(kGoodCrcGapMin, kGoodCrcGapMax);
    }
    return PutWithGoodCrc(ex, start, std::move(accept), Sender::Sink);
}

std::optional<PlannedExchange> BenchPort::Attach(SimMicros at, std::string& note) {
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
    State.Set(at, PortState{true, false, 0});
    VbusLine.RampTo(vbusOn, vbusOn + kVbusRise, 5000);
    State.Set(vbusOn, PortState{true, true, kDefaultLoadMa});

    SimMicros t = vbusOn + kVbusRise + kFirstSourceCap;
    const auto& pdos = Charger.Capabilities();
    t = PutWithGoodCrc(ex, t,
                       MakeMessage(Sender::Source, kSop, kSourceCapabilitiesMessage, SourceIds.Next(), pdos),
                       Sender::Sink);

    // The sink asks for 5 V at the full current of the first object.
    const int maxMa = FixedPdoMaxCurrentMa(pdos.front());
    const uint32_t rdo = FixedRdo(1, maxMa);
    t += Delay(kSinkResponseMin, kSinkResponseMax);
    t = PutWithGoodCrc(ex, t, MakeMessage(Sender::Sink, kSop, kRequestMessage, SinkIds.Next(), {rdo}),
                       Sender::Source);
    const RequestDecision decision = Charger.Evaluate(rdo);
    t += Delay(kSourceResponseMin, kSourceResponseMax);
    t = PutWithGoodCrc(ex, t, MakeMessage(Sender::Source, kSop, kAccept, SourceIds.Next()), Sender::Sink);
    t += kSourceTransition;
    t = PutWithGoodCrc(ex, t, MakeMessage(Sender::Source, kSop, kPsRdy, SourceIds.Next()), Sender::Sink);
    CurrentContract = decision.NewContract;
    State.Set(t, PortState{true, true, LoadFor(CurrentContract)});
    note = "Rd connected on CC1";
    return ex;
}

void BenchPort::Detach(SimMicros at, std::string& note) {
    if (!Attached()) {
        note = "Rd already disconnected";
        return;
    }
    State.Set(at, PortState{false, false, 0});
    VbusLine.RampTo(at + 5000, at + 5000 + kVbusDischarge, 0);
    CurrentContract = Contract{};
    SourceIds.Reset();
    SinkIds.Reset();
    note = "Rd disconnected";
}

std::optional<PlannedExchange> BenchPort::Request(SimMicros at, uint32_t rdo, std::string& note) {
    if (!Attached()) {
        note = "no source attached, request not sent";
        return std::nullopt;
    }
    PlannedExchange ex;
    ex.Start = at;
    ex.LastMessageEnd = at;
    const SourceFaults& faults = Charger.Faults();
    SimMicros t = at + kRequestLead;
    EncodedMessage request = MakeMessage(Sender::Sink, kSop, kRequestMessage, SinkIds.Next(), {rdo});
    if (faults.DropGoodCrc) {
        PutUnanswered(ex, t, request);
        note = "request not acknowledged by the source";
        return ex;
    }
    t = PutWithGoodCrc(ex, t, std::move(request), Sender::Source);
    const RequestDecision decision = Charger.Evaluate(rdo);
    t += Delay(kSourceResponseMin, kSourceResponseMax);
    if (!decision.Accepted) {
        PutWithGoodCrc(ex, t, MakeMessage(Sender::Source, kSop, kReject, SourceIds.Next()), Sender::Sink);
        note = "request rejected: " + decision.Reason;
        return ex;
    }
    t = PutAccept(ex, t);
    const SimMicros acceptEnd = t;

    // The source moves VBUS after the transition time and reports PS_RDY once it has settled.
    const int from = VbusLine.At(t + kSourceTransition);
    const int to = decision.NewContract.VoltageMv;
    const SimMicros rampStart = t + kSourceTransition;
    const SimMicros rampEnd =
        rampStart + std::max<SimMicros>(1000, std::abs(to - from) * kMicrosPerMillivoltSlew);
    SimMicros psRdyAt = rampEnd + kSettleBeforePsRdy;
    if (faults.SlowVbus) {
        VbusLine.RampTo(rampStart, rampStart + kSlowRamp, to);
    } else if (faults.VbusOvershoot) {
        VbusLine.RampTo(rampStart, rampEnd, to + kOvershootMv);
        VbusLine.RampTo(rampEnd + kOvershootHold, rampEnd + kOvershootHold + 1000, to);
        psRdyAt += kOvershootHold + 1000;
    } else {
        VbusLine.RampTo(rampStart, rampEnd, to);
    }
    if (faults.LatePsRdy) psRdyAt = std::max(psRdyAt, acceptEnd + kLatePsRdy);
    t = PutWithGoodCrc(ex, psRdyAt, MakeMessage(Sender::Source, kSop, kPsRdy, SourceIds.Next()),
                       Sender::Sink);
    CurrentContract = decision.NewContract;
    State.Set(t, PortState{true, true, LoadFor(CurrentContract)});
    note = "request accepted: " + std::to_string(to) + " mV";
    return ex;
}

PlannedExchange BenchPort::DiscoverCableIdentity(SimMicros at) {
    PlannedExchange ex;
    ex.Start = at;
    ex.LastMessageEnd = at;
    SimMicros t = at + kRequestLead;
    t = PutWithGoodCrc(ex, t,
                       MakeMessage(Sender::Sink, kSopPrime, kVendorDefinedMessage, SinkCableIds.Next(),
                                   {DiscoverIdentityVdmHeader(false)}),
                       Sender::CablePlug);
    const CableIdentity id = BenchCableIdentity();
    t += Delay(kSourceResponseMin / 2, kSourceResponseMax / 2);
    PutWithGoodCrc(ex, t,
                   MakeMessage(Sender::CablePlug, kSopPrime, kVendorDefinedMessage, CableIds.Next(),
                               {DiscoverIdentityVdmHeader(true), id.IdHeaderVdo, id.CertStatVdo,
                                id.ProductVdo, id.CableVdo}),
                   Sender::Sink);
    return ex;
}

void BenchPort::ForgetBefore(SimMicros t) {
    VbusLine.ForgetBefore(t);
    State.ForgetBefore(t);
}

}  // namespace tq::sim
