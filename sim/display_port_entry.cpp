// The dock profile's DisplayPort entry: the laptop (source and DFP) leads, the dock (sink and UFP)
// answers each request within a few milliseconds, as tVDMSenderResponse (24..30 ms) wants.
#include <utility>

#include "sim/bench_port.h"
#include "sim/dock_messages.h"

namespace tq::sim {
namespace {

// Timing of the entry, in microseconds; each range is drawn anew per message.
constexpr SimMicros kDiscoveryAfterContractMin = 15000, kDiscoveryAfterContractMax = 30000;
constexpr SimMicros kDockAnswerMin = 1200, kDockAnswerMax = 3500;
constexpr SimMicros kLaptopNextMin = 800, kLaptopNextMax = 2500;
// From the Configure's ACK to the dock's Attention: the monitor's link comes up and raises HPD.
constexpr SimMicros kHpdAfterConfigureMin = 40000, kHpdAfterConfigureMax = 120000;
constexpr int kDpModePosition = 1;  // the dock's one DisplayPort mode

}  // namespace

SimMicros BenchPort::AskDock(PlannedExchange& ex, SimMicros t, std::vector<uint32_t> request,
                             std::vector<uint32_t> answer) {
    t = PutWithGoodCrc(
        ex, t, MakeMessage(Sender::Source, kSop, kVendorDefinedMessage, SourceIds.Next(), std::move(request)),
        Sender::Sink);
    t += Delay(kDockAnswerMin, kDockAnswerMax);
    return PutWithGoodCrc(
        ex, t, MakeMessage(Sender::Sink, kSop, kVendorDefinedMessage, SinkIds.Next(), std::move(answer)),
        Sender::Source);
}

SimMicros BenchPort::EnterDisplayPort(PlannedExchange& ex, SimMicros t) {
    using C = TVdmCommand;
    using T = TVdmCommandType;
    const DockFault fault = Charger.Faults().Dock;
    auto next = [this](SimMicros end) { return end + Delay(kLaptopNextMin, kLaptopNextMax); };
    // The laptop powers the cable's e-marker and makes sure of the cable first.
    t = DiscoverCableFromSource(ex, t + Delay(kDiscoveryAfterContractMin, kDiscoveryAfterContractMax));

    const DockIdentity id = BenchDockIdentity();
    t = AskDock(ex, next(t), {StructuredVdm(kPdSid, C::DiscoverIdentity)},
                {StructuredVdm(kPdSid, C::DiscoverIdentity, T::Ack), id.IdHeaderVdo, id.CertStatVdo,
                 id.ProductVdo, id.UfpVdo});
    t = AskDock(ex, next(t), {StructuredVdm(kPdSid, C::DiscoverSvids)},
                {StructuredVdm(kPdSid, C::DiscoverSvids, T::Ack), SingleSvidVdo(kDisplayPortSvid)});
    t = AskDock(
        ex, next(t), {StructuredVdm(kDisplayPortSvid, C::DiscoverModes)},
        {StructuredVdm(kDisplayPortSvid, C::DiscoverModes, T::Ack), DockDpCapabilities(kDockPinAssignments)});

    const T enterAnswer = fault == DockFault::NakEnter ? T::Nak : T::Ack;
    t = AskDock(ex, next(t), {StructuredVdm(kDisplayPortSvid, C::EnterMode, T::Req, kDpModePosition)},
                {StructuredVdm(kDisplayPortSvid, C::EnterMode, enterAnswer, kDpModePosition)});
    if (fault == DockFault::NakEnter) return t;

    // The dock is a UFP_D (its DisplayPort side) that also wants its USB 3 hub: multi-function.
    const bool monitorUp = fault != DockFault::NoHpd;
    t = AskDock(ex, next(t),
                {StructuredVdm(kDisplayPortSvid, C::DpStatusUpdate, T::Req, kDpModePosition),
                 DpStatusVdo({.Connected = 1})},
                {StructuredVdm(kDisplayPortSvid, C::DpStatusUpdate, T::Ack, kDpModePosition),
                 DpStatusVdo({.Connected = 2, .MultiFunction = true})});

    // With USB 3 wanted beside DisplayPort the laptop picks pin D; the faulty one pin E, which the dock
    // did not offer and refuses.
    const uint32_t pin = fault == DockFault::WrongPin ? DpPinBit('E') : DpPinBit('D');
    const T configureAnswer = (pin & kDockPinAssignments) != 0 ? T::Ack : T::Nak;
    t = AskDock(
        ex, next(t),
        {StructuredVdm(kDisplayPortSvid, C::DpConfigure, T::Req, kDpModePosition), DpConfigureVdo(pin)},
        {StructuredVdm(kDisplayPortSvid, C::DpConfigure, configureAnswer, kDpModePosition)});
    if (configureAnswer == T::Nak) return t;

    // The dock reports its state once configured: HPD high when the monitor answered, low without.
    t += Delay(kHpdAfterConfigureMin, kHpdAfterConfigureMax);
    return PutWithGoodCrc(
        ex, t,
        MakeMessage(
            Sender::Sink, kSop, kVendorDefinedMessage, SinkIds.Next(),
            {StructuredVdm(kDisplayPortSvid, C::Attention, T::Req, kDpModePosition),
             DpStatusVdo({.Connected = 2, .Enabled = true, .MultiFunction = true, .Hpd = monitorUp})}),
        Sender::Source);
}

}  // namespace tq::sim
