#pragma once
// Alternate-mode sessions written with the BMC encoder for the tests: a laptop (source, DFP) and a
// DisplayPort dongle or dock (sink, UFP) after a 5 V contract, with each way the entry can go wrong;
// a Thunderbolt 3 entry and a USB4 entry (Enter_USB) beside them. VDMs and their objects are built
// from the field table entries.
#include <cstdint>
#include <vector>

#include "pd/alt_mode_fields.h"
#include "pd/identity_fields.h"
#include "sim/pd_messages.h"
#include "tests/support/pd_session.h"

namespace tq::testing {

// A structured VDM header (SVDM version 2.0), as the virtual instrument writes it.
inline uint32_t Vdm(uint32_t svid, TVdmCommand command, TVdmCommandType type = TVdmCommandType::Req,
                    int position = 0) {
    return sim::StructuredVdm(svid, command, type, position);
}

// Pin assignment bits by letter.
constexpr uint32_t PinBit(char letter) {
    return 1u << (letter - 'A');
}

// DisplayPort Capabilities of a UFP_D with a receptacle offering pins.
inline uint32_t DpCapabilities(uint32_t pins) {
    uint32_t caps = With(0, pdf::kDpCapsPortCapability, 1);
    caps = With(With(caps, pdf::kDpCapsReceptacle, 1), pdf::kDpCapsSignaling, 1);
    return With(caps, pdf::kDpCapsUfpDPins, pins);
}
// DisplayPort Status: connected (1 DFP_D, 2 UFP_D), enabled, HPD.
inline uint32_t DpStatus(uint32_t connected, bool enabled, bool hpd, bool irq = false,
                         bool exitRequest = false) {
    uint32_t status = With(0, pdf::kDpStatusConnected, connected);
    status = With(With(status, pdf::kDpStatusEnabled, enabled), pdf::kDpStatusHpd, hpd);
    return With(With(status, pdf::kDpStatusIrqHpd, irq), pdf::kDpStatusExitRequest, exitRequest);
}
// DisplayPort Configure: the UFP_U as UFP_D on one pin assignment.
inline uint32_t DpConfigure(uint32_t pin) {
    return With(With(With(0, pdf::kDpConfigSelect, 2), pdf::kDpConfigSignaling, 1), pdf::kDpConfigPins, pin);
}

// The cable between them, as its plug answers Discover Identity on SOP'.
enum class AltCable { None, PassiveUsb2, PassiveUsb32, ActiveUsb4 };

inline std::vector<uint32_t> CableIdentity(AltCable cable) {
    const uint32_t ack = Vdm(kPdSid, TVdmCommand::DiscoverIdentity, TVdmCommandType::Ack);
    if (cable == AltCable::ActiveUsb4) {
        const uint32_t idHeader =
            With(With(0, pdf::kIdHeaderCableProductType, 4), pdf::kIdHeaderCableModal, 1);
        const uint32_t vdo1 = With(With(0, pdf::kActiveCableCurrent, 2), pdf::kActiveCableUsbSpeed, 3);
        const uint32_t vdo2 = With(0, pdf::kActiveCable2Usb4, 0);
        return {ack, idHeader, 0, 0, vdo1, vdo2};
    }
    const uint32_t idHeader = With(0, pdf::kIdHeaderCableProductType, 3);
    const uint32_t speed = cable == AltCable::PassiveUsb2 ? 0 : 2;
    const uint32_t vdo = With(With(0, pdf::kPassiveCableCurrent, 1), pdf::kPassiveCableUsbSpeed, speed);
    return {ack, idHeader, 0, 0, vdo};
}

// How a DisplayPort entry goes (the defaults: a good entry on pin D with a monitor that lights up).
struct DpSession {
    bool dpSvid = true;  // the dongle lists SVID 0xFF01 in Discover SVIDs
    uint32_t pinsOffered = PinBit('C') | PinBit('D');
    bool enterNak = false;   // the dongle NAKs Enter Mode
    bool enterBusy = false;  // the dongle answers Enter Mode with BUSY first
    uint32_t pinConfigured = PinBit('D');
    uint32_t connected = 2;       // what the dongle's DP Status reports: 2 UFP_D connected
    bool hpd = true;              // its Attention reports HPD high
    bool exitAfter = false;       // the laptop exits the mode at the end
    bool hardResetAfter = false;  // a Hard Reset ends the session
    AltCable cable = AltCable::None;
    double responseMs = 2;  // how long each VDM answer takes
};

inline TStoredCapture DpStored(const DpSession& s) {
    Line line;
    Contract(line, {Fixed(5000, 3000)}, FixedRdo(1, 3000), 5000);
    auto ask = [&](std::vector<uint32_t> request, std::vector<uint32_t> answer) {
        line.Send(From::Source, TPdMessageType::VendorDefined, std::move(request));
        line.After(s.responseMs).Send(From::Sink, TPdMessageType::VendorDefined, std::move(answer));
        line.After(2);
    };
    using C = TVdmCommand;
    using T = TVdmCommandType;
    if (s.cable != AltCable::None) {
        line.Send(From::Port, TPdMessageType::VendorDefined, {Vdm(kPdSid, C::DiscoverIdentity)});
        line.After(1).Send(From::Cable, TPdMessageType::VendorDefined, CableIdentity(s.cable));
        line.After(2);
    }
    const uint32_t idHeader = With(With(0, pdf::kIdHeaderUfpType, 2), pdf::kIdHeaderModal, 1);
    ask({Vdm(kPdSid, C::DiscoverIdentity)}, {Vdm(kPdSid, C::DiscoverIdentity, T::Ack), idHeader, 0, 0});
    const uint32_t svids = s.dpSvid ? kDisplayPortSvid << 16 : 0x12340000u;
    ask({Vdm(kPdSid, C::DiscoverSvids)}, {Vdm(kPdSid, C::DiscoverSvids, T::Ack), svids});
    if (!s.dpSvid) return line.Stored();
    ask({Vdm(kDisplayPortSvid, C::DiscoverModes)},
        {Vdm(kDisplayPortSvid, C::DiscoverModes, T::Ack), DpCapabilities(s.pinsOffered)});
    if (s.enterBusy)
        ask({Vdm(kDisplayPortSvid, C::EnterMode, T::Req, 1)},
            {Vdm(kDisplayPortSvid, C::EnterMode, T::Busy, 1)});
    ask({Vdm(kDisplayPortSvid, C::EnterMode, T::Req, 1)},
        {Vdm(kDisplayPortSvid, C::EnterMode, s.enterNak ? T::Nak : T::Ack, 1)});
    if (s.enterNak) return line.Stored();
    ask({Vdm(kDisplayPortSvid, C::DpStatusUpdate, T::Req, 1), DpStatus(1, false, false)},
        {Vdm(kDisplayPortSvid, C::DpStatusUpdate, T::Ack, 1), DpStatus(s.connected, false, false)});
    ask({Vdm(kDisplayPortSvid, C::DpConfigure, T::Req, 1), DpConfigure(s.pinConfigured)},
        {Vdm(kDisplayPortSvid, C::DpConfigure, T::Ack, 1)});
    line.After(20).Send(From::Sink, TPdMessageType::VendorDefined,
                        {Vdm(kDisplayPortSvid, C::Attention, T::Req, 1), DpStatus(s.connected, true, s.hpd)});
    if (s.exitAfter)
        ask({Vdm(kDisplayPortSvid, C::ExitMode, T::Req, 1)}, {Vdm(kDisplayPortSvid, C::ExitMode, T::Ack, 1)});
    if (s.hardResetAfter) line.After(10).HardReset();
    return line.Stored();
}

inline TCaptureRecord DpCapture(const DpSession& s) {
    return BuildCaptureRecord(DpStored(s));
}

// A Thunderbolt 3 entry: the dock's TBT3 mode, the cable's TBT3 mode on SOP', Enter Mode to the
// cable plug and then to the dock.
inline TStoredCapture TbtStored(bool enterAcked = true) {
    using C = TVdmCommand;
    using T = TVdmCommandType;
    Line line;
    Contract(line, {Fixed(5000, 3000), Fixed(20000, 5000)}, FixedRdo(2, 5000), 20000);
    auto ask = [&](From from, From to, std::vector<uint32_t> request, std::vector<uint32_t> answer) {
        line.Send(from, TPdMessageType::VendorDefined, std::move(request));
        line.After(2).Send(to, TPdMessageType::VendorDefined, std::move(answer));
        line.After(2);
    };
    const uint32_t idHeader = With(With(0, pdf::kIdHeaderUfpType, 1), pdf::kIdHeaderModal, 1);
    ask(From::Source, From::Sink, {Vdm(kPdSid, C::DiscoverIdentity)},
        {Vdm(kPdSid, C::DiscoverIdentity, T::Ack), idHeader, 0, 0});
    ask(From::Source, From::Sink, {Vdm(kPdSid, C::DiscoverSvids)},
        {Vdm(kPdSid, C::DiscoverSvids, T::Ack), kThunderboltSvid << 16 | kDisplayPortSvid});
    const uint32_t deviceMode = With(0, pdf::kTbtDeviceMode, 1);
    ask(From::Source, From::Sink, {Vdm(kThunderboltSvid, C::DiscoverModes)},
        {Vdm(kThunderboltSvid, C::DiscoverModes, T::Ack), deviceMode});
    const uint32_t cableMode = With(With(0, pdf::kTbtCableMode, 1), pdf::kTbtCableSpeed, 3);
    ask(From::Port, From::Cable, {Vdm(kThunderboltSvid, C::DiscoverModes)},
        {Vdm(kThunderboltSvid, C::DiscoverModes, T::Ack), cableMode});
    const uint32_t enter = With(With(0, pdf::kTbtEnterMode, 1), pdf::kTbtEnterCableSpeed, 3);
    ask(From::Port, From::Cable, {Vdm(kThunderboltSvid, C::EnterMode, T::Req, 1)},
        {Vdm(kThunderboltSvid, C::EnterMode, T::Ack, 1)});
    ask(From::Source, From::Sink, {Vdm(kThunderboltSvid, C::EnterMode, T::Req, 1), enter},
        {Vdm(kThunderboltSvid, C::EnterMode, enterAcked ? T::Ack : T::Nak, 1)});
    return line.Stored();
}

// A USB4 entry: the dock says it is a USB4 device, an active cable that carries USB4, Enter_USB.
inline uint32_t Eudo(int cableSpeed) {
    uint32_t eudo = With(0, pdf::kEudoUsbMode, 2);
    eudo = With(With(eudo, pdf::kEudoCableSpeed, uint32_t(cableSpeed)), pdf::kEudoCableType, 1);
    eudo = With(With(eudo, pdf::kEudoCableCurrent, 2), pdf::kEudoHostPresent, 1);
    return With(With(eudo, pdf::kEudoDp, 1), pdf::kEudoPcie, 1);
}
// dfpToo: the dock is a USB4 hub on its downstream side as well (its DFP VDO after a pad).
inline TStoredCapture Usb4Stored(int cableSpeed = 3, bool accepted = true, bool dfpToo = false) {
    using C = TVdmCommand;
    using T = TVdmCommandType;
    Line line;
    Contract(line, {Fixed(5000, 3000), Fixed(20000, 5000)}, FixedRdo(2, 5000), 20000);
    line.Send(From::Port, TPdMessageType::VendorDefined, {Vdm(kPdSid, C::DiscoverIdentity)});
    line.After(1).Send(From::Cable, TPdMessageType::VendorDefined, CableIdentity(AltCable::ActiveUsb4));
    line.After(2);
    const uint32_t idHeader = With(With(0, pdf::kIdHeaderUfpType, 1), pdf::kIdHeaderDfpType, dfpToo ? 1 : 0);
    const uint32_t ufpVdo = With(0, pdf::kUfpDeviceCapability, 1u << pdf::kUfpUsb4DeviceBit);
    std::vector<uint32_t> identity = {Vdm(kPdSid, C::DiscoverIdentity, T::Ack), idHeader, 0, 0, ufpVdo};
    if (dfpToo) {
        const uint32_t dfpVdo = With(0, pdf::kDfpHostCapability, 1u << pdf::kDfpUsb4HostBit);
        identity.insert(identity.end(), {0, dfpVdo});
    }
    line.Send(From::Source, TPdMessageType::VendorDefined, {Vdm(kPdSid, C::DiscoverIdentity)});
    line.After(2).Send(From::Sink, TPdMessageType::VendorDefined, std::move(identity));
    line.After(2).Send(From::Source, TPdMessageType::EnterUsb, {Eudo(cableSpeed)});
    line.After(2).Send(From::Sink, accepted ? TPdMessageType::Accept : TPdMessageType::Reject);
    line.After(5);
    return line.Stored();
}

}  // namespace tq::testing
