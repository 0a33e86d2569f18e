/*
 * Builds the short text the message list shows after a DisplayPort or Thunderbolt 3 structured
 * VDM's command and type, and for an Enter_USB Data Object. AltModeVdmDetail splits the header
 * into SVID, command and type, then passes the objects after the header to the builder for that
 * SVID. Each builder chooses its text by command and by whether the message is a request or an
 * ACK. Fields are read through PdWordValue and the tables of alt_mode_fields.h, and Joined strings
 * the parts together.
 */
#include "pd/alt_mode_description.h"

#include "pd/alt_mode_fields.h"

namespace tq {

namespace {

// Adds ", " only when both sides have text: Joined("", "HPD low") gives "HPD low", and
// Joined("TBT3 cable", "") gives "TBT3 cable".
std::string Joined(const std::string& text, std::string_view more) {
    if (more.empty()) return text;
    return text.empty() ? std::string(more) : text + ", " + std::string(more);
}

// The meaning the field's table entry gives its value in word.
std::string MeaningIn(const TPdBits& bits, uint32_t word) {
    return PdFieldOf(bits, PdWordValue(bits, word)).Text;
}

// The flags of a DisplayPort Status that ask for something or say something is wrong, by their names.
std::string DpStatusFlags(uint32_t status) {
    std::string text;
    // The flags are checked in this fixed order, and the text keeps it. Enabled and Multi-function
    // Preferred are never listed.
    for (const TPdBits* flag : {&pdf::kDpStatusIrqHpd, &pdf::kDpStatusPowerLow, &pdf::kDpStatusExitRequest,
                                &pdf::kDpStatusUsbRequest}) {
        if (PdWordValue(*flag, status)) text = Joined(text, flag->Name);
    }
    return text;
}

std::string DpHpd(uint32_t status) {
    // HPD State is a one-bit field, so its value always indexes the two-entry word table.
    return std::string(kDpHpdWords[PdWordValue(pdf::kDpStatusHpd, status)]);
}

// "UFP_D connected, HPD high" (DP Status Update) or "HPD high" (Attention), and the flags set.
std::string DpStatusDetail(uint32_t status, bool withConnection) {
    // Attention passes false and leaves out the connection. For status 0x180 (bits 8 and 7) it
    // gives "HPD high, IRQ_HPD".
    std::string text = withConnection ? MeaningIn(pdf::kDpStatusConnected, status) : std::string();
    return Joined(Joined(text, DpHpd(status)), DpStatusFlags(status));
}

// "pin D", "pin D as DFP_D" or "USB".
std::string DpConfigureDetail(uint32_t configuration) {
    const uint32_t select = PdWordValue(pdf::kDpConfigSelect, configuration);
    // Select 0 is the USB configuration, which has no pins to name. Select 1 adds " as DFP_D", and
    // 2 or 3 give the pins alone. For 0x0801 the pin field is 0x08, bit 3, so the text is "pin D
    // as DFP_D".
    if (select == 0) return "USB";
    const std::string pins = "pin " + DpPinAssignmentLetters(PdWordValue(pdf::kDpConfigPins, configuration));
    return select == 1 ? pins + " as DFP_D" : pins;
}

// "DP pins C, D" for each DisplayPort mode a Discover Modes ACK offers.
std::string DpModesDetail(std::span<const uint32_t> modes) {
    std::string text;
    for (const uint32_t caps : modes) {
        // Modes are separated by "; ". An ACK with no VDOs falls back to plain "DP".
        const std::string mode = "DP pins " + DpPinAssignmentLetters(DpUfpDPinAssignments(caps));
        text = text.empty() ? mode : text + "; " + mode;
    }
    return text.empty() ? "DP" : text;
}

std::string DisplayPortDetail(TVdmCommand command, TVdmCommandType type, std::span<const uint32_t> vdos) {
    // Only Req and Ack produce text. Nak and Busy reach the empty results of every case.
    const bool answered = type == TVdmCommandType::Ack;
    const bool asked = type == TVdmCommandType::Req;
    switch (command) {
        case TVdmCommand::DiscoverModes:
            if (answered) return DpModesDetail(vdos);
            return asked ? "DP" : "";
        case TVdmCommand::EnterMode:
        case TVdmCommand::ExitMode:
            return asked || answered ? "DP" : "";
        case TVdmCommand::Attention:
            // Attention's status is read only from a request's first VDO, and none gives empty
            // text.
            return asked && !vdos.empty() ? DpStatusDetail(vdos[0], false) : "";
        case TVdmCommand::DpStatusUpdate:
            return (asked || answered) && !vdos.empty() ? DpStatusDetail(vdos[0], true) : "";
        case TVdmCommand::DpConfigure:
            return asked && !vdos.empty() ? DpConfigureDetail(vdos[0]) : "";
        default:
            return {};
    }
}

std::string TbtCableSpeed(const TPdBits& speed, uint32_t word) {
    const uint32_t value = PdWordValue(speed, word);
    // The speed field has three bits but the word table has four entries, so values 4 to 7 give
    // empty text. Callers treat that as no speed.
    return value < kTbtCableSpeedWords.size() ? std::string(kTbtCableSpeedWords[value]) : std::string();
}

std::string ThunderboltDetail(TVdmCommand command, TVdmCommandType type, std::span<const uint32_t> vdos,
                              bool cable) {
    const bool answered = type == TVdmCommandType::Ack;
    const bool asked = type == TVdmCommandType::Req;
    switch (command) {
        case TVdmCommand::DiscoverModes:
            // A cable plug's ACK carries the Cable Discover Mode VDO. Speed 3 gives "TBT3 cable,
            // 20 Gbps".
            if (answered && cable && !vdos.empty())
                return Joined("TBT3 cable", TbtCableSpeed(pdf::kTbtCableSpeed, vdos[0]));
            return asked || answered ? "TBT3" : "";
        case TVdmCommand::EnterMode:
            // A port's Enter Mode request carries the cable speed in bits 18..16. Value 1 gives
            // "TBT3, 10 Gbps cable", and value 0 gives plain "TBT3".
            if (asked && !cable && !vdos.empty()) {
                const std::string speed = TbtCableSpeed(pdf::kTbtEnterCableSpeed, vdos[0]);
                return speed.empty() ? "TBT3" : "TBT3, " + speed + " cable";
            }
            return asked || answered ? "TBT3" : "";
        case TVdmCommand::ExitMode:
            return asked || answered ? "TBT3" : "";
        default:
            return {};
    }
}

}  // namespace

std::string AltModeVdmDetail(std::span<const uint32_t> objects, int sopKind) {
    if (objects.empty() || !VdmIsStructured(objects[0])) return {};
    const uint32_t header = objects[0];
    const auto command = TVdmCommand(VdmCommand(header));
    const TVdmCommandType type = VdmTypeOf(header);
    const std::span<const uint32_t> vdos = objects.subspan(1);
    switch (VdmSvid(header)) {
        case kDisplayPortSvid:
            return DisplayPortDetail(command, type, vdos);
        case kThunderboltSvid:
            // sopKind 1 or 2 (SOP', SOP'') marks a message to a cable plug.
            return ThunderboltDetail(command, type, vdos, sopKind == 1 || sopKind == 2);
        default:
            return {};
    }
}

std::string AltModeCommandName(uint32_t vdmHeader) {
    // Commands 0x10 and 0x11 are SVID-specific, so the DisplayPort SVID must be checked as well.
    if (VdmIs(vdmHeader, TVdmCommand::DpStatusUpdate) && VdmSvid(vdmHeader) == kDisplayPortSvid)
        return "DP Status Update";
    if (VdmIs(vdmHeader, TVdmCommand::DpConfigure) && VdmSvid(vdmHeader) == kDisplayPortSvid)
        return "DP Configure";
    return {};
}

std::string EnterUsbDetail(uint32_t eudo) {
    return MeaningIn(pdf::kEudoUsbMode, eudo) + ", " + MeaningIn(pdf::kEudoCableSpeed, eudo) + " cable";
}

}  // namespace tq
