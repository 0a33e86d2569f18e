#include "sim/bench_port.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "pd/decode_lists.h"

namespace tq::sim {
namespace {

// Timing of the bench, in microseconds; each range is drawn anew per exchange.
constexpr SimMicros kGoodCrcGapMin = 110, kGoodCrcGapMax = 190;  // receiver turns the line round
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

constexpr int kDefaultLoadMa = 500;
constexpr int kContractLoadMa = 1200;

}  // namespace

SimMicros MessageMicros(const EncodedMessage& m) {
    constexpr double kPreambleBits = 64;
    constexpr double kHoldMicros = 9;
    const double bits = kPreambleBits + 5.0 * static_cast<double>(CaptureBuilder::MessageSymbols(m).size());
    return static_cast<SimMicros>(std::ceil(bits * CaptureBuilder::kTicksPerBit / 10.0 + kHoldMicros));
}

BenchPort::BenchPort(uint32_t seed) : Random(seed) {}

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
    const int maxMa = static_cast<int>(pdos.front() & 0x3FF) * 10;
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
    SimMicros t = at + kRequestLead;
    t = PutWithGoodCrc(ex, t, MakeMessage(Sender::Sink, kSop, kRequestMessage, SinkIds.Next(), {rdo}),
                       Sender::Source);
    const RequestDecision decision = Charger.Evaluate(rdo);
    t += Delay(kSourceResponseMin, kSourceResponseMax);
    if (!decision.Accepted) {
        PutWithGoodCrc(ex, t, MakeMessage(Sender::Source, kSop, kReject, SourceIds.Next()), Sender::Sink);
        note = "request rejected: " + decision.Reason;
        return ex;
    }
    t = PutWithGoodCrc(ex, t, MakeMessage(Sender::Source, kSop, kAccept, SourceIds.Next()), Sender::Sink);

    // The source moves VBUS after the transition time and reports PS_RDY once it has settled.
    const int from = VbusLine.At(t + kSourceTransition);
    const int to = decision.NewContract.VoltageMv;
    const SimMicros rampStart = t + kSourceTransition;
    const SimMicros rampEnd =
        rampStart + std::max<SimMicros>(1000, std::abs(to - from) * kMicrosPerMillivoltSlew);
    VbusLine.RampTo(rampStart, rampEnd, to);
    t = PutWithGoodCrc(ex, rampEnd + kSettleBeforePsRdy,
                       MakeMessage(Sender::Source, kSop, kPsRdy, SourceIds.Next()), Sender::Sink);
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
