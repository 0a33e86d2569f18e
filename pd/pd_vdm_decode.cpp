#include "pd/pd_vdm_decode.h"

#include <array>
#include <string_view>

#include "pd/message_catalogue.h"

namespace tq {

namespace {

using SV = std::string_view;

constexpr uint32_t kPdSid = 0xFF00;
constexpr uint32_t kDisplayPortSid = 0xFF01;
constexpr int kDiscoverIdentity = 1;
constexpr int kDiscoverSvids = 2;
constexpr int kDiscoverModes = 3;
constexpr int kEnterMode = 4;
constexpr int kExitMode = 5;
constexpr int kAttention = 6;
constexpr int kDisplayPortStatusUpdate = 0x10;
constexpr int kDisplayPortConfigure = 0x11;
constexpr int kAck = 1;

// Structured VDM Header: USB PD R3.2, section 6.4.4.2 (Table "Structured VDM Header").
constexpr std::array<SV, 2> kVdmTypes = {"Unstructured VDM", "Structured VDM"};
constexpr std::array<SV, 2> kVersionsMajor = {"Version 1.0", "Version 2.x"};
constexpr std::array<SV, 2> kVersionsMinor = {"Version 2.0", "Version 2.1"};
constexpr std::array<SV, 4> kCommandTypes = {"REQ", "ACK", "NAK", "BUSY"};
const TPdBits kStructuredHeader[] = {
    PdHexField("SVID", 31, 16, 4),
    PdEnum("VDM Type", 15, 15, kVdmTypes),
    PdEnum("Structured VDM Version (Major)", 14, 13, kVersionsMajor),
    PdEnum("Structured VDM Version (Minor)", 12, 11, kVersionsMinor),
    PdNumber("Object Position", 10, 8),
    PdEnum("Command Type", 7, 6, kCommandTypes),
    PdReserved(5, 5),
    PdNumber("Command", 4, 0),
};
// Unstructured VDM Header: USB PD R3.2, section 6.4.4.1.
const TPdBits kUnstructuredHeader[] = {
    PdHexField("Vendor ID (VID)", 31, 16, 4),
    PdEnum("VDM Type", 15, 15, kVdmTypes),
    PdHexField("Vendor Use", 14, 0, 4),
};

// ID Header VDO: USB PD R3.2, section 6.4.4.3.1.1. Bits 29..27 are the UFP product type on SOP and
// the cable plug's on SOP'/SOP''; bits 25..23 the DFP product type.
constexpr std::array<SV, 4> kUfpProducts = {"Not a UFP", "PDUSB Hub", "PDUSB Peripheral", "PSD"};
constexpr std::array<SV, 7> kCableProducts = {"Not a Cable Plug/VPD",    "Reserved",     "Reserved",
                                              "Passive Cable",           "Active Cable", "Reserved",
                                              "VCONN Powered USB Device"};
constexpr std::array<SV, 4> kDfpProducts = {"Not a DFP", "PDUSB Hub", "PDUSB Host", "Power Brick"};
constexpr std::array<SV, 4> kConnectorTypes = {"Reserved", "Reserved", "USB Type-C Receptacle",
                                               "USB Type-C Plug"};
const TPdBits kIdHeaderPort[] = {
    PdFlag("USB Communications Capable as USB Host", 31),
    PdFlag("USB Communications Capable as a USB Device", 30),
    PdEnum("SOP Product Type (UFP)", 29, 27, kUfpProducts),
    PdFlag("Modal Operation Supported", 26),
    PdEnum("Product Type (DFP)", 25, 23, kDfpProducts),
    PdEnum("Connector Type", 22, 21, kConnectorTypes),
    PdReserved(20, 16),
    PdHexField("USB Vendor ID", 15, 0, 4),
};
const TPdBits kIdHeaderCable[] = {
    PdFlag("USB Communications Capable as USB Host", 31),
    PdFlag("USB Communications Capable as a USB Device", 30),
    PdEnum("SOP' Product Type (Cable Plug/VPD)", 29, 27, kCableProducts),
    PdFlag("Modal Operation Supported", 26),
    PdReserved(25, 23),
    PdEnum("Connector Type", 22, 21, kConnectorTypes),
    PdReserved(20, 16),
    PdHexField("USB Vendor ID", 15, 0, 4),
};

// Cert Stat VDO and Product VDO: USB PD R3.2, sections 6.4.4.3.1.2 and 6.4.4.3.1.3.
const TPdBits kCertStat[] = {
    PdHexField("XID", 31, 0, 8),
};
const TPdBits kProduct[] = {
    PdHexField("USB Product ID", 31, 16, 4),
    PdHexField("bcdDevice", 15, 0, 4),
};

constexpr std::array<SV, 5> kUsbSpeeds = {"USB 2.0 only", "USB 3.2 Gen1", "USB 3.2/USB4 Gen2", "USB4 Gen3",
                                          "USB4 Gen4"};
constexpr std::array<SV, 7> kVconnPowers = {"1 W", "1.5 W", "2 W", "3 W", "4 W", "5 W", "6 W"};

// UFP VDO: USB PD R3.2, section 6.4.4.3.1.4. Device capability bits: USB2.0, USB2.0 Billboard only,
// USB3.2, USB4. VBUS Required reads inverted: 0 = VBUS is needed.
constexpr std::array<SV, 4> kUfpVdoVersions = {"Reserved", "Reserved", "Reserved", "Version 1.3"};
std::string UfpCapabilities(uint32_t bits) {
    constexpr std::array<SV, 4> names = {"USB2.0 Device", "USB2.0 Device (Billboard only)", "USB3.2 Device",
                                         "USB4 Device"};
    std::string text;
    for (size_t i = 0; i < names.size(); ++i) {
        if ((bits >> i) & 1) text += (text.empty() ? "" : ", ") + std::string(names[i]);
    }
    return text;
}
std::string UfpAlternateModes(uint32_t bits) {
    constexpr std::array<SV, 3> names = {"TBT3 Alternate Mode", "reconfiguring Alternate Modes",
                                         "non-reconfiguring Alternate Modes"};
    std::string text;
    for (size_t i = 0; i < names.size(); ++i) {
        if ((bits >> i) & 1) text += (text.empty() ? "" : ", ") + std::string(names[i]);
    }
    return text;
}
constexpr std::array<SV, 2> kVbusRequired = {"VBUS required", "VBUS not required"};
const TPdBits kUfpVdo[] = {
    PdEnum("UFP VDO Version", 31, 29, kUfpVdoVersions),
    PdReserved(28, 28),
    WithMeaning(PdHexField("Device Capability", 27, 24, 1), UfpCapabilities),
    PdReserved(23, 11),
    PdEnum("VCONN Power", 10, 8, kVconnPowers),
    PdFlag("VCONN Required", 7),
    PdEnum("VBUS Required", 6, 6, kVbusRequired),
    WithMeaning(PdHexField("Alternate Modes", 5, 3, 1), UfpAlternateModes),
    PdEnum("USB Highest Speed", 2, 0, kUsbSpeeds),
};

// DFP VDO: USB PD R3.2, section 6.4.4.3.1.5. Host capability bits: USB2.0, USB3.2, USB4.
constexpr std::array<SV, 3> kDfpVdoVersions = {"Version 1.0", "Version 1.1", "Version 1.2"};
std::string DfpCapabilities(uint32_t bits) {
    constexpr std::array<SV, 3> names = {"USB2.0 Host", "USB3.2 Host", "USB4 Host"};
    std::string text;
    for (size_t i = 0; i < names.size(); ++i) {
        if ((bits >> i) & 1) text += (text.empty() ? "" : ", ") + std::string(names[i]);
    }
    return text;
}
const TPdBits kDfpVdo[] = {
    PdEnum("DFP VDO Version", 31, 29, kDfpVdoVersions),
    PdReserved(28, 27),
    WithMeaning(PdHexField("Host Capability", 26, 24, 1), DfpCapabilities),
    PdReserved(23, 5),
    PdNumber("Port Number", 4, 0),
};

// Cable VDOs: USB PD R3.2, sections 6.4.4.3.1.6 (Passive Cable VDO) and 6.4.4.3.1.7 (Active Cable
// VDO1 and VDO2). Latency codes 1..8 are the cable's length in steps of about a metre.
constexpr std::array<SV, 4> kPlugTypes = {"Reserved", "Reserved", "USB Type-C", "Captive"};
constexpr std::array<SV, 9> kLatencies = {"Reserved",        "<10 ns (~1 m)",   "10-20 ns (~2 m)",
                                          "20-30 ns (~3 m)", "30-40 ns (~4 m)", "40-50 ns (~5 m)",
                                          "50-60 ns (~6 m)", "60-70 ns (~7 m)", "> 70 ns (>~7 m)"};
constexpr std::array<SV, 4> kPassiveTerminations = {"VCONN not required", "VCONN required", "Reserved",
                                                    "Reserved"};
constexpr std::array<SV, 4> kActiveTerminations = {"Reserved", "Reserved", "One end Active, one end passive",
                                                   "Both ends Active"};
constexpr std::array<SV, 4> kMaxVbus = {"20 V", "30 V (deprecated)", "40 V (deprecated)", "50 V"};
constexpr std::array<SV, 4> kVbusCurrents = {"Reserved", "3 A", "5 A", "Reserved"};
const TPdBits kPassiveCable[] = {
    PdNumber("HW Version", 31, 28),
    PdNumber("Firmware Version", 27, 24),
    PdNumber("VDO Version", 23, 21),
    PdReserved(20, 20),
    PdEnum("USB Type-C plug to USB Type-C/Captive", 19, 18, kPlugTypes),
    PdFlag("EPR Capable", 17),
    PdEnum("Cable Latency", 16, 13, kLatencies),
    PdEnum("Cable Termination Type", 12, 11, kPassiveTerminations),
    PdEnum("Maximum VBUS Voltage", 10, 9, kMaxVbus),
    PdReserved(8, 7),
    PdEnum("VBUS Current Handling Capability", 6, 5, kVbusCurrents),
    PdReserved(4, 3),
    PdEnum("USB Highest Speed", 2, 0, kUsbSpeeds),
};
constexpr std::array<SV, 2> kSbuSupport = {"SBUs connections supported",
                                           "SBUs connections are not supported"};
constexpr std::array<SV, 2> kSbuTypes = {"SBU is passive", "SBU is active"};
const TPdBits kActiveCable1[] = {
    PdNumber("HW Version", 31, 28),
    PdNumber("Firmware Version", 27, 24),
    PdNumber("VDO Version", 23, 21),
    PdReserved(20, 20),
    PdEnum("USB Type-C plug to USB Type-C/Captive", 19, 18, kPlugTypes),
    PdFlag("EPR Capable", 17),
    PdEnum("Cable Latency", 16, 13, kLatencies),
    PdEnum("Cable Termination Type", 12, 11, kActiveTerminations),
    PdEnum("Maximum VBUS Voltage", 10, 9, kMaxVbus),
    PdEnum("SBU Supported", 8, 8, kSbuSupport),
    PdEnum("SBU Type", 7, 7, kSbuTypes),
    PdEnum("VBUS Current Handling Capability", 6, 5, kVbusCurrents),
    PdFlag("VBUS Through Cable", 4),
    PdFlag("SOP'' Controller Present", 3),
    PdEnum("USB Highest Speed", 2, 0, kUsbSpeeds),
};
// Active Cable VDO2: several bits read inverted (0 = supported).
constexpr std::array<SV, 2> kSupportedInverted = {"Supported", "Not supported"};
constexpr std::array<SV, 8> kU3Powers = {">10 mW",     "5-10 mW",   "1-5 mW", "0.5-1 mW",
                                         "0.2-0.5 mW", "50-200 uW", "<50 uW", "Reserved"};
constexpr std::array<SV, 2> kU3Transitions = {"U3 to U0 direct", "U3 to U0 through U3S"};
constexpr std::array<SV, 2> kPhysical = {"Copper", "Optical"};
constexpr std::array<SV, 2> kActiveElements = {"Active Redriver", "Active Retimer"};
constexpr std::array<SV, 2> kLanes = {"One lane", "Two lanes"};
constexpr std::array<SV, 2> kUsbGens = {"Gen 1", "Gen 2 or higher"};
const TPdBits kActiveCable2[] = {
    PdUnits("Maximum Operating Temperature", 31, 24, 1000, "C", 0),
    PdUnits("Shutdown Temperature", 23, 16, 1000, "C", 0),
    PdReserved(15, 15),
    PdEnum("U3/CLd Power", 14, 12, kU3Powers),
    PdEnum("U3 to U0 transition mode", 11, 11, kU3Transitions),
    PdEnum("Physical connection", 10, 10, kPhysical),
    PdEnum("Active element", 9, 9, kActiveElements),
    PdEnum("USB4 Supported", 8, 8, kSupportedInverted),
    PdNumber("USB 2.0 Hub Hops Consumed", 7, 6),
    PdEnum("USB 2.0 Supported", 5, 5, kSupportedInverted),
    PdEnum("USB 3.2 Supported", 4, 4, kSupportedInverted),
    PdEnum("USB Lanes Supported", 3, 3, kLanes),
    PdFlag("Optically Isolated Active Cable", 2),
    PdFlag("USB4 Asymmetric Mode Supported", 1),
    PdEnum("USB Gen", 0, 0, kUsbGens),
};

// VPD VDO: USB PD R3.2, section 6.4.4.3.1.8; impedances in 2 mOhm and 1 mOhm.
constexpr std::array<SV, 2> kChargeThroughCurrents = {"3 A capable", "5 A capable"};
const TPdBits kVpdVdo[] = {
    PdNumber("HW Version", 31, 28),
    PdNumber("Firmware Version", 27, 24),
    PdNumber("VDO Version", 23, 21),
    PdReserved(20, 17),
    PdEnum("Maximum VBUS Voltage", 16, 15, kMaxVbus),
    PdEnum("Charge Through Current Support", 14, 14, kChargeThroughCurrents),
    PdReserved(13, 13),
    PdUnits("VBUS Impedance", 12, 7, 2, "Ohm", 3),
    PdUnits("Ground Impedance", 6, 1, 1, "Ohm", 3),
    PdFlag("Charge Through Support", 0),
};

// Discover SVIDs Responder VDO: two SVIDs per object, 0 ends the list.
const TPdBits kSvids[] = {
    PdHexField("SVID n", 31, 16, 4),
    PdHexField("SVID n+1", 15, 0, 4),
};

// DisplayPort objects (DisplayPort Alt Mode on USB Type-C): Capabilities (a mode of Discover Modes),
// Status (DisplayPort Status Update and Attention) and Configurations.
constexpr std::array<SV, 4> kDpPortCapabilities = {"Reserved", "UFP_D-capable", "DFP_D-capable",
                                                   "DFP_D and UFP_D capable"};
std::string PinAssignments(uint32_t bits) {
    std::string text;
    for (int i = 0; i < 8; ++i) {
        if ((bits >> i) & 1) text += (text.empty() ? "" : ", ") + std::string(1, char('A' + i));
    }
    return text.empty() ? "none" : text;
}
constexpr std::array<SV, 2> kReceptacle = {"USB Type-C plug", "USB Type-C receptacle"};
const TPdBits kDpCapabilities[] = {
    PdReserved(31, 24),
    WithMeaning(PdHexField("UFP_D Pin Assignments Supported", 23, 16, 2), PinAssignments),
    WithMeaning(PdHexField("DFP_D Pin Assignments Supported", 15, 8, 2), PinAssignments),
    PdFlag("USB r2.0 Signaling Not Used", 7),
    PdEnum("Receptacle Indication", 6, 6, kReceptacle),
    PdHexField("Signaling for Transport of DisplayPort Protocol", 5, 2, 1),
    PdEnum("Port Capability", 1, 0, kDpPortCapabilities),
};
constexpr std::array<SV, 4> kDpConnected = {"Neither DFP_D nor UFP_D connected", "DFP_D connected",
                                            "UFP_D connected", "Both DFP_D and UFP_D connected"};
constexpr std::array<SV, 2> kHpdStates = {"HPD_Low", "HPD_High"};
const TPdBits kDpStatus[] = {
    PdReserved(31, 9),
    PdFlag("IRQ_HPD", 8),
    PdEnum("HPD State", 7, 7, kHpdStates),
    PdFlag("Exit DisplayPort Mode request", 6),
    PdFlag("USB Configuration Request", 5),
    PdFlag("Multi-function Preferred", 4),
    PdFlag("Enabled", 3),
    PdFlag("Power Low", 2),
    PdEnum("DFP_D/UFP_D Connected", 1, 0, kDpConnected),
};
constexpr std::array<SV, 3> kDpConfigurations = {"Set configuration for USB",
                                                 "Set configuration for UFP_U as DFP_D",
                                                 "Set configuration for UFP_U as UFP_D"};
const TPdBits kDpConfigure[] = {
    PdReserved(31, 16),
    WithMeaning(PdHexField("Configure UFP_U Pin Assignment", 15, 8, 2), PinAssignments),
    PdReserved(7, 6),
    PdHexField("Signaling for Transport of DisplayPort Protocol", 5, 2, 1),
    PdEnum("Select Configuration", 1, 0, kDpConfigurations),
};

std::string SvidName(uint32_t svid) {
    switch (svid) {
        case kPdSid:
            return "PD SID";
        case kDisplayPortSid:
            return "DisplayPort";
        default:
            return {};
    }
}

std::string CommandName(uint32_t vdmHeader) {
    const int command = int(vdmHeader & 0x1F);
    if (command < 16) return std::string(VdmCommandName(command));
    if ((vdmHeader >> 16) == kDisplayPortSid) {
        if (command == kDisplayPortStatusUpdate) return "DisplayPort Status Update";
        if (command == kDisplayPortConfigure) return "DisplayPort Configure";
    }
    return "SVID Specific Command";
}

TPdField ObjectNode(std::string name, uint32_t object, std::string text, TPdTable table) {
    TPdField node{std::move(name), PdHex(object, 8), std::move(text), {}};
    AddPdFields(node.Children, table, object);
    return node;
}

TPdField HeaderNode(uint32_t vdmHeader) {
    const bool structured = (vdmHeader >> 15) & 1;
    TPdField node = ObjectNode("VDM Header", vdmHeader, VdmSummary(vdmHeader),
                               structured ? TPdTable(kStructuredHeader) : TPdTable(kUnstructuredHeader));
    for (TPdField& field : node.Children) {
        if (field.Name == "SVID") field.Text = SvidName(vdmHeader >> 16);
        if (field.Name == "Command") field.Text = CommandName(vdmHeader);
    }
    return node;
}

void AddIdentityObjects(std::vector<TPdField>& out, std::span<const uint32_t> vdos, int sopKind) {
    // vdos: ID Header, Cert Stat, Product, then the product-type VDOs.
    const bool cable = sopKind == 1 || sopKind == 2;
    const uint32_t idHeader = vdos[0];
    out.push_back(ObjectNode("ID Header VDO", idHeader, {},
                             cable ? TPdTable(kIdHeaderCable) : TPdTable(kIdHeaderPort)));
    if (vdos.size() > 1) out.push_back(ObjectNode("Cert Stat VDO", vdos[1], {}, kCertStat));
    if (vdos.size() > 2) out.push_back(ObjectNode("Product VDO", vdos[2], {}, kProduct));
    const std::span<const uint32_t> rest = vdos.size() > 3 ? vdos.subspan(3) : std::span<const uint32_t>();
    const uint32_t upperType = (idHeader >> 27) & 7;
    std::vector<std::pair<std::string, TPdTable>> layout;
    if (cable) {
        if (upperType == 3) layout = {{"Passive Cable VDO", kPassiveCable}};
        if (upperType == 4)
            layout = {{"Active Cable VDO1", kActiveCable1}, {"Active Cable VDO2", kActiveCable2}};
        if (upperType == 6) layout = {{"VPD VDO", kVpdVdo}};
    } else {
        const uint32_t dfpType = (idHeader >> 23) & 7;
        const bool ufp = upperType == 1 || upperType == 2;
        const bool dfp = dfpType >= 1 && dfpType <= 3;
        if (ufp) layout.push_back({"UFP VDO", kUfpVdo});
        // A port that is both carries a pad object between its UFP VDO and its DFP VDO.
        if (ufp && dfp) layout.push_back({"Pad", {}});
        if (dfp) layout.push_back({"DFP VDO", kDfpVdo});
    }
    for (size_t i = 0; i < rest.size(); ++i) {
        if (i < layout.size()) {
            out.push_back(ObjectNode(layout[i].first, rest[i], {}, layout[i].second));
        } else {
            out.push_back(
                {"VDO " + std::to_string(i + 4), PdHex(rest[i], 8), "not used by the product type", {}});
        }
    }
}

void AddSvidObjects(std::vector<TPdField>& out, std::span<const uint32_t> vdos) {
    for (size_t i = 0; i < vdos.size(); ++i) {
        TPdField node = ObjectNode("SVIDs " + std::to_string(i + 1), vdos[i], {}, kSvids);
        const std::array<uint32_t, 2> svids = {vdos[i] >> 16, vdos[i] & 0xFFFF};
        for (size_t k = 0; k < node.Children.size(); ++k) {
            node.Children[k].Text = svids[k] == 0 ? "end of list" : SvidName(svids[k]);
        }
        out.push_back(std::move(node));
    }
}

}  // namespace

std::string VdmSummary(uint32_t vdmHeader) {
    const uint32_t svid = vdmHeader >> 16;
    std::string sid = PdHex(svid, 4);
    if (const std::string name = SvidName(svid); !name.empty()) sid += " (" + name + ")";
    if (((vdmHeader >> 15) & 1) == 0) return "Unstructured VDM, VID " + sid;
    return CommandName(vdmHeader) + " " + std::string(kCommandTypes[(vdmHeader >> 6) & 3]) + ", SVID " + sid;
}

void AddVdmFields(std::vector<TPdField>& out, std::span<const uint32_t> objects, int sopKind) {
    if (objects.empty()) return;
    const uint32_t header = objects[0];
    out.push_back(HeaderNode(header));
    const std::span<const uint32_t> vdos = objects.subspan(1);
    const bool structured = (header >> 15) & 1;
    const int command = int(header & 0x1F);
    const int commandType = int((header >> 6) & 3);
    const uint32_t svid = header >> 16;
    if (structured && command == kDiscoverIdentity && commandType == kAck && !vdos.empty()) {
        AddIdentityObjects(out, vdos, sopKind);
        return;
    }
    if (structured && command == kDiscoverSvids && commandType == kAck) {
        AddSvidObjects(out, vdos);
        return;
    }
    if (structured && (command == kEnterMode || command == kExitMode)) {
        out.push_back({"Mode", std::to_string((header >> 8) & 7), "Object Position of the mode", {}});
    }
    const bool displayPort = structured && svid == kDisplayPortSid;
    for (size_t i = 0; i < vdos.size(); ++i) {
        const std::string name = "VDO " + std::to_string(i + 1);
        if (displayPort && command == kDiscoverModes && commandType == kAck) {
            out.push_back(ObjectNode("DisplayPort Capabilities", vdos[i], name, kDpCapabilities));
        } else if (displayPort && (command == kAttention || command == kDisplayPortStatusUpdate)) {
            out.push_back(ObjectNode("DisplayPort Status", vdos[i], name, kDpStatus));
        } else if (displayPort && command == kDisplayPortConfigure) {
            out.push_back(ObjectNode("DisplayPort Configurations", vdos[i], name, kDpConfigure));
        } else {
            out.push_back({structured && command == kDiscoverModes ? "Mode " + std::to_string(i + 1) : name,
                           PdHex(vdos[i], 8),
                           {},
                           {}});
        }
    }
}

}  // namespace tq
