/*
 * Decodes Vendor Defined Messages into field trees: the VDM header first, then each VDO after it
 * with a table chosen from the header's command, command type and SVID, from the SOP kind, and for
 * Discover Identity from product-type bits of the ID Header. AddVdmFields is the entry point: it
 * adds the header node, passes Discover Identity and Discover SVIDs ACKs to their own builders,
 * and gives any other VDO the table ModeVdoOf returns, or bare hex when there is none.
 * ModeVdoChoices enumerates ModeVdoOf's rules; VdmTables, IdentityVdoLayout and the bit-range
 * accessors expose the tables and the layout rule.
 */
#include "pd/pd_vdm_decode.h"

#include "pd/identity_fields.h"

#include "pd/alt_mode_fields.h"

#include <array>
#include <string_view>

#include "pd/message_catalogue.h"
#include "pd/message_fields.h"

namespace tq {

namespace {

using SV = std::string_view;

// Structured VDM command numbers from the header's Command field; 0x10 and 0x11 are DisplayPort's
// own commands, above the standard range 0..15.
constexpr int kDiscoverIdentity = 1;
constexpr int kDiscoverSvids = 2;
constexpr int kDiscoverModes = 3;
constexpr int kEnterMode = 4;
constexpr int kExitMode = 5;
constexpr int kAttention = 6;
constexpr int kDisplayPortStatusUpdate = 0x10;
constexpr int kDisplayPortConfigure = 0x11;
// Command Type 1; ModeVdoOf reads type 0 as a request.
constexpr int kAck = 1;

// Structured VDM Header: USB PD R3.2, section 6.4.4.2 (Table "Structured VDM Header").
const TPdBits kStructuredHeader[] = {
    pdf::kVdmSvid,           pdf::kVdmType,        pdf::kVdmVersionMajor, pdf::kVdmVersionMinor,
    pdf::kVdmObjectPosition, pdf::kVdmCommandType, pdf::kVdmReserved5,    pdf::kVdmCommand,
};
// The same under Structured VDM Version 1.0: the Minor version bits are reserved there.
const TPdBits kStructuredHeaderV1[] = {
    pdf::kVdmSvid,           pdf::kVdmType,        pdf::kVdmVersionMajor, pdf::kVdmVersionMinorReserved,
    pdf::kVdmObjectPosition, pdf::kVdmCommandType, pdf::kVdmReserved5,    pdf::kVdmCommand,
};
// Unstructured VDM Header: USB PD R3.2, section 6.4.4.1.
const TPdBits kUnstructuredHeader[] = {
    PdHexField("vdm.unstructured.vendor_id_vid", "Vendor ID (VID)", 31, 16, 4),
    PdEnum("vdm.unstructured.vdm_type", "VDM Type", 15, 15, kVdmTypeNames),
    PdHexField("vdm.unstructured.vendor_use", "Vendor Use", 14, 0, 4),
};

// ID Header VDO: USB PD R3.2, section 6.4.4.3.1.1. Bits 29..27 are the UFP product type on SOP and
// the cable plug's on SOP'/SOP''; bits 25..23 the DFP product type.
constexpr std::array<SV, 4> kConnectorTypes = {"Reserved", "Reserved", "USB Type-C Receptacle",
                                               "USB Type-C Plug"};
// One name for the DFP product-type field, used by the port table, by IdentityVdoLayout and by
// IdentityLayoutLowBit, so all three read the same bits.
constexpr const TPdBits& kIdHeaderDfpType = pdf::kIdHeaderDfpType;
// ID Header as a port (SOP) sends it: UFP product type, modal flag and DFP product type.
const TPdBits kIdHeaderPort[] = {
    PdFlag("vdo.id_header.usb_communications_capable_as_usb_host", "USB Communications Capable as USB Host",
           31),
    PdFlag("vdo.id_header.usb_communications_capable_as_a_usb_device",
           "USB Communications Capable as a USB Device", 30),
    pdf::kIdHeaderUfpType,
    pdf::kIdHeaderModal,
    kIdHeaderDfpType,
    PdEnum("vdo.id_header.connector_type", "Connector Type", 22, 21, kConnectorTypes),
    PdReserved("vdo.id_header.reserved_20_16", 20, 16),
    PdHexField("vdo.id_header.usb_vendor_id", "USB Vendor ID", 15, 0, 4),
};
// ID Header as a cable plug sends it: one product type, with a reserved field where the port has
// its DFP type.
const TPdBits kIdHeaderCable[] = {
    pdf::kIdHeaderCableHost,
    pdf::kIdHeaderCableDevice,
    pdf::kIdHeaderCableProductType,
    pdf::kIdHeaderCableModal,
    pdf::kIdHeaderCableReserved25,
    PdEnum("vdo.id_header.cable.connector_type", "Connector Type", 22, 21, kConnectorTypes),
    pdf::kIdHeaderCableReserved20,
    pdf::kIdHeaderCableVendorId,
};

// Cert Stat VDO and Product VDO: USB PD R3.2, sections 6.4.4.3.1.2 and 6.4.4.3.1.3.
const TPdBits kCertStat[] = {
    pdf::kCertStatXid,
};
const TPdBits kProduct[] = {
    pdf::kProductId,
    pdf::kProductBcdDevice,
};

// Names for VCONN Power codes 0..6 in order.
constexpr std::array<SV, 7> kVconnPowers = {"1 W", "1.5 W", "2 W", "3 W", "4 W", "5 W", "6 W"};

// UFP VDO: USB PD R3.2, section 6.4.4.3.1.4. Device capability bits: USB2.0, USB2.0 Billboard only,
// USB3.2, USB4. VBUS Required reads inverted: 0 = VBUS is needed.
constexpr std::array<SV, 4> kUfpVdoVersions = {"Reserved", "Reserved", "Reserved", "Version 1.3"};
// Takes the 3-bit Alternate Modes value and names each set bit, lowest first: 0b101 gives "TBT3
// Alternate Mode, non-reconfiguring Alternate Modes", and 0 gives an empty string.
std::string UfpAlternateModes(uint32_t bits) {
    constexpr std::array<SV, 3> names = {"TBT3 Alternate Mode", "reconfiguring Alternate Modes",
                                         "non-reconfiguring Alternate Modes"};
    std::string text;
    for (size_t i = 0; i < names.size(); ++i) {
        // The separator goes only between names, never before the first.
        if ((bits >> i) & 1) text += (text.empty() ? "" : ", ") + std::string(names[i]);
    }
    return text;
}
// Indexed by the raw bit, so 0 reads as required.
constexpr std::array<SV, 2> kVbusRequired = {"VBUS required", "VBUS not required"};
const TPdBits kUfpVdo[] = {
    PdEnum("vdo.ufp.ufp_vdo_version", "UFP VDO Version", 31, 29, kUfpVdoVersions),
    PdReserved("vdo.ufp.reserved_28_28", 28, 28),
    pdf::kUfpDeviceCapability,
    PdReserved("vdo.ufp.reserved_23_11", 23, 11),
    PdEnum("vdo.ufp.vconn_power", "VCONN Power", 10, 8, kVconnPowers),
    PdFlag("vdo.ufp.vconn_required", "VCONN Required", 7),
    PdEnum("vdo.ufp.vbus_required", "VBUS Required", 6, 6, kVbusRequired),
    WithMeaning(PdHexField("vdo.ufp.alternate_modes", "Alternate Modes", 5, 3, 1), UfpAlternateModes),
    PdEnum("vdo.ufp.usb_highest_speed", "USB Highest Speed", 2, 0, kUsbSpeedNames),
};

// DFP VDO: USB PD R3.2, section 6.4.4.3.1.5. Host capability bits: USB2.0, USB3.2, USB4.
constexpr std::array<SV, 3> kDfpVdoVersions = {"Version 1.0", "Version 1.1", "Version 1.2"};
// The host capability field lies between the two reserved ranges, so in bits 26..24.
const TPdBits kDfpVdo[] = {
    PdEnum("vdo.dfp.dfp_vdo_version", "DFP VDO Version", 31, 29, kDfpVdoVersions),
    PdReserved("vdo.dfp.reserved_28_27", 28, 27),
    pdf::kDfpHostCapability,
    PdReserved("vdo.dfp.reserved_23_5", 23, 5),
    PdNumber("vdo.dfp.port_number", "Port Number", 4, 0),
};

// Cable VDOs: USB PD R3.2, sections 6.4.4.3.1.6 (Passive Cable VDO) and 6.4.4.3.1.7 (Active Cable
// VDO1 and VDO2). Latency codes 1..8 are the cable's length in steps of about a metre.
// Active cables may also be optical and long: from 1000b on the codes are 1000, 2000 and 3000 ns.
constexpr std::array<SV, 11> kActiveLatencies = {"Reserved",         "<10 ns (~1 m)",   "10-20 ns (~2 m)",
                                                 "20-30 ns (~3 m)",  "30-40 ns (~4 m)", "40-50 ns (~5 m)",
                                                 "50-60 ns (~6 m)",  "60-70 ns (~7 m)", "1000 ns (~100 m)",
                                                 "2000 ns (~200 m)", "3000 ns (~300 m)"};
// Only termination codes 2 and 3 are named for active cables.
constexpr std::array<SV, 4> kActiveTerminations = {"Reserved", "Reserved", "One end Active, one end passive",
                                                   "Both ends Active"};
// Passive Cable VDO; under SVDM 1.0 IdentityVdoLayout picks kCableSvdm1 instead.
const TPdBits kPassiveCable[] = {
    pdf::kPassiveCableHwVersion,  pdf::kPassiveCableFirmwareVersion,
    pdf::kPassiveCableVdoVersion, pdf::kPassiveCableReserved20,
    pdf::kPassiveCablePlugType,   pdf::kPassiveCableEprCapable,
    pdf::kPassiveCableLatency,    pdf::kPassiveCableTermination,
    pdf::kPassiveCableMaxVbus,    pdf::kPassiveCableReserved8,
    pdf::kPassiveCableCurrent,    PdReserved("vdo.cable.passive.reserved_4_3", 4, 3),
    pdf::kPassiveCableUsbSpeed,
};
// Also inverted: 0 means the SBUs are supported.
constexpr std::array<SV, 2> kSbuSupport = {"SBUs connections supported",
                                           "SBUs connections are not supported"};
constexpr std::array<SV, 2> kSbuTypes = {"SBU is passive", "SBU is active"};
// Active Cable VDO1 reads latency with kActiveLatencies, whose codes 8..10 reach long optical
// cables.
const TPdBits kActiveCable1[] = {
    PdNumber("vdo.cable.active.hw_version", "HW Version", 31, 28),
    PdNumber("vdo.cable.active.firmware_version", "Firmware Version", 27, 24),
    PdNumber("vdo.cable.active.vdo_version", "VDO Version", 23, 21),
    PdReserved("vdo.cable.active.reserved_20_20", 20, 20),
    PdEnum("vdo.cable.active.usb_type_c_plug_to_usb_type_c_captive", "USB Type-C plug to USB Type-C/Captive",
           19, 18, kCablePlugTypeNames),
    pdf::kActiveCableEprCapable,
    PdEnum("vdo.cable.active.cable_latency", "Cable Latency", 16, 13, kActiveLatencies),
    PdEnum("vdo.cable.active.cable_termination_type", "Cable Termination Type", 12, 11, kActiveTerminations),
    pdf::kActiveCableMaxVbus,
    PdEnum("vdo.cable.active.sbu_supported", "SBU Supported", 8, 8, kSbuSupport),
    PdEnum("vdo.cable.active.sbu_type", "SBU Type", 7, 7, kSbuTypes),
    pdf::kActiveCableCurrent,
    pdf::kActiveCableVbusThrough,
    pdf::kActiveCableSopDoublePrime,
    pdf::kActiveCableUsbSpeed,
};
// Active Cable VDO2: several bits read inverted (0 = supported).
constexpr std::array<SV, 8> kU3Powers = {">10 mW",     "5-10 mW",   "1-5 mW", "0.5-1 mW",
                                         "0.2-0.5 mW", "50-200 uW", "<50 uW", "Reserved"};
constexpr std::array<SV, 2> kU3Transitions = {"U3 to U0 direct", "U3 to U0 through U3S"};
constexpr std::array<SV, 2> kPhysical = {"Copper", "Optical"};
constexpr std::array<SV, 2> kActiveElements = {"Active Redriver", "Active Retimer"};
constexpr std::array<SV, 2> kLanes = {"One lane", "Two lanes"};
constexpr std::array<SV, 2> kUsbGens = {"Gen 1", "Gen 2 or higher"};
// Temperatures take one byte each and print without decimals.
const TPdBits kActiveCable2[] = {
    PdUnits("vdo.cable.active2.maximum_operating_temperature", "Maximum Operating Temperature", 31, 24, 1000,
            "C", 0),
    PdUnits("vdo.cable.active2.shutdown_temperature", "Shutdown Temperature", 23, 16, 1000, "C", 0),
    PdReserved("vdo.cable.active2.reserved_15_15", 15, 15),
    PdEnum("vdo.cable.active2.u3_cld_power", "U3/CLd Power", 14, 12, kU3Powers),
    PdEnum("vdo.cable.active2.u3_to_u0_transition_mode", "U3 to U0 transition mode", 11, 11, kU3Transitions),
    PdEnum("vdo.cable.active2.physical_connection", "Physical connection", 10, 10, kPhysical),
    PdEnum("vdo.cable.active2.active_element", "Active element", 9, 9, kActiveElements),
    pdf::kActiveCable2Usb4,
    PdNumber("vdo.cable.active2.usb_2_0_hub_hops_consumed", "USB 2.0 Hub Hops Consumed", 7, 6),
    PdEnum("vdo.cable.active2.usb_2_0_supported", "USB 2.0 Supported", 5, 5, kSupportedInvertedNames),
    PdEnum("vdo.cable.active2.usb_3_2_supported", "USB 3.2 Supported", 4, 4, kSupportedInvertedNames),
    PdEnum("vdo.cable.active2.usb_lanes_supported", "USB Lanes Supported", 3, 3, kLanes),
    PdFlag("vdo.cable.active2.optically_isolated_active_cable", "Optically Isolated Active Cable", 2),
    PdFlag("vdo.cable.active2.usb4_asymmetric_mode_supported", "USB4 Asymmetric Mode Supported", 1),
    PdEnum("vdo.cable.active2.usb_gen", "USB Gen", 0, 0, kUsbGens),
};

// Cable VDO under Structured VDM Version 1.0 (USB PD R2.0, section 6.4.4.3.1.5): bits 10..7 give the
// direction of each SuperSpeed pair, bit 4 says whether VBUS goes through the cable; no EPR, no
// maximum VBUS field (20 V).
const TPdBits kCableSvdm1[] = {
    pdf::kSvdm1CableHwVersion,   pdf::kSvdm1CableFirmwareVersion, pdf::kSvdm1CableReserved23,
    pdf::kSvdm1CablePlugType,    pdf::kSvdm1CableReserved17,      pdf::kSvdm1CableLatency,
    pdf::kSvdm1CableTermination, pdf::kSvdm1CableSstx1,           pdf::kSvdm1CableSstx2,
    pdf::kSvdm1CableSsrx1,       pdf::kSvdm1CableSsrx2,           pdf::kSvdm1CableCurrent,
    pdf::kSvdm1CableVbusThrough, pdf::kSvdm1CableSopDoublePrime,  pdf::kSvdm1CableSignaling,
};

// VPD VDO: USB PD R3.2, section 6.4.4.3.1.8; impedances in 2 mOhm and 1 mOhm.
constexpr std::array<SV, 2> kChargeThroughCurrents = {"3 A capable", "5 A capable"};
// Impedances use 2 and 1 as the PdUnits scale and print with three decimals of Ohm.
const TPdBits kVpdVdo[] = {
    PdNumber("vdo.vpd.hw_version", "HW Version", 31, 28),
    PdNumber("vdo.vpd.firmware_version", "Firmware Version", 27, 24),
    PdNumber("vdo.vpd.vdo_version", "VDO Version", 23, 21),
    PdReserved("vdo.vpd.reserved_20_17", 20, 17),
    PdEnum("vdo.vpd.maximum_vbus_voltage", "Maximum VBUS Voltage", 16, 15, kCableMaxVbusNames),
    PdEnum("vdo.vpd.charge_through_current_support", "Charge Through Current Support", 14, 14,
           kChargeThroughCurrents),
    PdReserved("vdo.vpd.reserved_13_13", 13, 13),
    PdUnits("vdo.vpd.vbus_impedance", "VBUS Impedance", 12, 7, 2, "Ohm", 3),
    PdUnits("vdo.vpd.ground_impedance", "Ground Impedance", 6, 1, 1, "Ohm", 3),
    PdFlag("vdo.vpd.charge_through_support", "Charge Through Support", 0),
};

// Discover SVIDs Responder VDO: two SVIDs per object, 0 ends the list.
const TPdBits kSvids[] = {
    pdf::kSvidN,
    pdf::kSvidNPlus1,
};

// DisplayPort objects (DisplayPort Alt Mode on USB Type-C): Capabilities (a mode of Discover Modes),
// Status (DisplayPort Status Update and Attention) and Configurations.
const TPdBits kDpCapabilities[] = {
    pdf::kDpCapsReserved,   pdf::kDpCapsUfpDPins,  pdf::kDpCapsDfpDPins,       pdf::kDpCapsUsb2NotUsed,
    pdf::kDpCapsReceptacle, pdf::kDpCapsSignaling, pdf::kDpCapsPortCapability,
};
// One table serves DisplayPort Status Update and Attention; ModeVdoOf picks it for both.
const TPdBits kDpStatus[] = {
    pdf::kDpStatusReserved,    pdf::kDpStatusIrqHpd,     pdf::kDpStatusHpd,
    pdf::kDpStatusExitRequest, pdf::kDpStatusUsbRequest, pdf::kDpStatusMultiFunction,
    pdf::kDpStatusEnabled,     pdf::kDpStatusPowerLow,   pdf::kDpStatusConnected,
};
// Read only for a Configure request, per ModeVdoOf.
const TPdBits kDpConfigure[] = {
    pdf::kDpConfigReserved31, pdf::kDpConfigPins,   pdf::kDpConfigReserved7,
    pdf::kDpConfigSignaling,  pdf::kDpConfigSelect,
};

// Thunderbolt 3 objects: the device's and the cable's mode of Discover Modes, and Enter Mode's VDO.
const TPdBits kTbtDeviceMode[] = {
    pdf::kTbtDeviceVendorB1,   pdf::kTbtDeviceVendorB0, pdf::kTbtDeviceReserved29, pdf::kTbtDeviceIntelB0,
    pdf::kTbtDeviceReserved25, pdf::kTbtDeviceAdapter,  pdf::kTbtDeviceMode,
};
// Chosen over kTbtDeviceMode when a Discover Modes ACK comes on SOP' or SOP''.
const TPdBits kTbtCableMode[] = {
    pdf::kTbtCableReserved31,   pdf::kTbtCableActive,  pdf::kTbtCableReserved24,
    pdf::kTbtCableLinkTraining, pdf::kTbtCableRetimer, pdf::kTbtCableType,
    pdf::kTbtCableRounded,      pdf::kTbtCableSpeed,   pdf::kTbtCableMode,
};
// Read only on an Enter Mode request that does not come on SOP' or SOP''.
const TPdBits kTbtEnterMode[] = {
    pdf::kTbtEnterVendorB1,  pdf::kTbtEnterVendorB0, pdf::kTbtEnterReserved29,   pdf::kTbtEnterIntelB0,
    pdf::kTbtEnterActive,    pdf::kTbtEnterAdapter,  pdf::kTbtEnterLinkTraining, pdf::kTbtEnterRetimer,
    pdf::kTbtEnterCableType, pdf::kTbtEnterRounded,  pdf::kTbtEnterCableSpeed,   pdf::kTbtEnterMode,
};

}  // namespace

// Names only the PD SID, DisplayPort and Thunderbolt SVIDs; any other gives an empty string, which
// VdmSummary tests before adding a name.
std::string VdmSvidName(uint32_t svid) {
    switch (svid) {
        case kPdSid:
            return "PD SID";
        case kDisplayPortSvid:
            return "DisplayPort";
        case kThunderboltSvid:
            return "Thunderbolt 3";
        default:
            return {};
    }
}

// Commands 0..15 take the standard's names from VdmCommandName. Above that a command is
// SVID-specific and only DisplayPort's 0x10 and 0x11 get names, so 0x11 under DisplayPort is
// "DisplayPort Configure" and under any other SVID "SVID Specific Command".
std::string VdmCommandNameOf(uint32_t vdmHeader) {
    const int command = VdmCommand(vdmHeader);
    if (command < 16) return std::string(VdmCommandName(command));
    if (VdmSvid(vdmHeader) == kDisplayPortSvid) {
        if (command == kDisplayPortStatusUpdate) return "DisplayPort Status Update";
        if (command == kDisplayPortConfigure) return "DisplayPort Configure";
    }
    return "SVID Specific Command";
}

namespace {

// Builds one object node: its name, the value as 8 hex digits, the caller's text and the table's
// fields as children.
TPdField ObjectNode(std::string name, uint32_t object, std::string text, TPdTable table) {
    TPdField node{std::move(name), PdHex(object, 8), std::move(text), {}};
    AddPdFields(node.Children, table, object);
    return node;
}

// Overwrites the text AddPdFields gave the SVID and Command children, matched by field Id, with
// names from this file; an unknown SVID leaves empty text.
TPdField HeaderNode(uint32_t vdmHeader) {
    TPdField node = ObjectNode("VDM Header", vdmHeader, VdmSummary(vdmHeader), VdmHeaderTable(vdmHeader));
    for (TPdField& field : node.Children) {
        if (field.Id == pdf::kVdmSvid.Id) field.Text = VdmSvidName(VdmSvid(vdmHeader));
        if (field.Id == pdf::kVdmCommand.Id) field.Text = VdmCommandNameOf(vdmHeader);
    }
    return node;
}

// vdos[0] must exist, as that ID Header picks the layout; AddVdmFields checks this. SOP' and SOP''
// (1 and 2) read as cable; the debug kinds 3 and 4 read as port.
void AddIdentityObjects(std::vector<TPdField>& out, std::span<const uint32_t> vdos, int sopKind, bool svdm1) {
    const std::vector<TIdentityVdo> layout = IdentityVdoLayout(sopKind == 1 || sopKind == 2, svdm1, vdos[0]);
    for (size_t i = 0; i < vdos.size(); ++i) {
        if (i < layout.size()) {
            // Named layout entries carry no summary text; a Pad entry comes with an empty table.
            out.push_back(ObjectNode(std::string(layout[i].Name), vdos[i], {}, layout[i].Table));
        } else {
            // VDOs past the layout keep a 1-based number: the eighth VDO is "VDO 8".
            out.push_back(
                {"VDO " + std::to_string(i + 1), PdHex(vdos[i], 8), "not used by the product type", {}});
        }
    }
}

// Each SVIDs VDO holds two SVIDs; both child texts are replaced, 0 marking the end of the list and
// unknown SVIDs getting empty text. The loop relies on kSvids yielding its two children in order.
void AddSvidObjects(std::vector<TPdField>& out, std::span<const uint32_t> vdos) {
    for (size_t i = 0; i < vdos.size(); ++i) {
        TPdField node = ObjectNode("SVIDs " + std::to_string(i + 1), vdos[i], {}, kSvids);
        const std::array<uint32_t, 2> svids = {PdWordValue(kSvids[0], vdos[i]),
                                               PdWordValue(kSvids[1], vdos[i])};
        for (size_t k = 0; k < node.Children.size(); ++k) {
            node.Children[k].Text = svids[k] == 0 ? "end of list" : VdmSvidName(svids[k]);
        }
        out.push_back(std::move(node));
    }
}

}  // namespace

TPdTable SvidsVdoTable() {
    return kSvids;
}

// Unstructured headers get their own table; a structured one with Version Major 0, SVDM 1.0, gets
// the table whose Minor bits are reserved.
TPdTable VdmHeaderTable(uint32_t vdmHeader) {
    if (!VdmIsStructured(vdmHeader)) return kUnstructuredHeader;
    return VdmVersionMajor(vdmHeader) == 0 ? TPdTable(kStructuredHeaderV1) : TPdTable(kStructuredHeader);
}

// Gives the names and tables of the VDOs after the VDM header, in order: the ID Header, Cert Stat
// and Product VDOs always, then VDOs by product type.
std::vector<TIdentityVdo> IdentityVdoLayout(bool cable, bool svdm1, uint32_t idHeader) {
    std::vector<TIdentityVdo> layout = {
        {"ID Header VDO", cable ? TPdTable(kIdHeaderCable) : TPdTable(kIdHeaderPort)},
        {"Cert Stat VDO", kCertStat},
        {"Product VDO", kProduct}};
    // Bits 29..27 are the cable plug's product type on SOP'/SOP'' and the UFP's on SOP.
    const uint32_t upperType = PdWordValue(pdf::kIdHeaderCableProductType, idHeader);
    // A cable plug's type chooses what follows: 3 a passive cable VDO, 4 an active one (one VDO
    // under SVDM 1.0, two after), 6 a VPD VDO; other types add nothing.
    if (cable) {
        if (upperType == 3)
            layout.push_back({"Passive Cable VDO", svdm1 ? TPdTable(kCableSvdm1) : TPdTable(kPassiveCable)});
        if (upperType == 4 && svdm1) layout.push_back({"Active Cable VDO", kCableSvdm1});
        if (upperType == 4 && !svdm1) {
            layout.push_back({"Active Cable VDO1", kActiveCable1});
            layout.push_back({"Active Cable VDO2", kActiveCable2});
        }
        if (upperType == 6) layout.push_back({"VPD VDO", kVpdVdo});
        return layout;
    }
    const uint32_t dfpType = PdWordValue(kIdHeaderDfpType, idHeader);
    // On SOP, UFP types 1 and 2 add a UFP VDO and DFP types 1..3 a DFP VDO.
    const bool ufp = upperType == 1 || upperType == 2;
    const bool dfp = dfpType >= 1 && dfpType <= 3;
    if (ufp) layout.push_back({"UFP VDO", kUfpVdo});
    // With both, a Pad entry sits between them, so the DFP VDO lands at index 5 of the layout: ID,
    // Cert Stat, Product, UFP, Pad, DFP.
    if (ufp && dfp) layout.push_back({"Pad", {}});
    if (dfp) layout.push_back({"DFP VDO", kDfpVdo});
    return layout;
}

// Low and high bits of the ID Header range IdentityVdoLayout reads: the DFP type's low bit up to
// the product type's high bit, 23..29 by the header's notes.
int IdentityLayoutLowBit() {
    return kIdHeaderDfpType.LowBit;
}
int IdentityLayoutHighBit() {
    return pdf::kIdHeaderCableProductType.HighBit;
}

// Structured headers read as "<command> <command type>, SVID <hex>", the SVID followed by its name
// in parentheses when known; unstructured ones as "Unstructured VDM, VID <hex>".
std::string VdmSummary(uint32_t vdmHeader) {
    const uint32_t svid = VdmSvid(vdmHeader);
    std::string sid = PdHex(svid, 4);
    if (const std::string name = VdmSvidName(svid); !name.empty()) sid += " (" + name + ")";
    if (!VdmIsStructured(vdmHeader)) return "Unstructured VDM, VID " + sid;
    return VdmCommandNameOf(vdmHeader) + " " +
           std::string(kVdmCommandTypeNames[size_t(VdmCommandType(vdmHeader))]) + ", SVID " + sid;
}

// objects[0] is the VDM header; an empty span adds nothing. Discover Identity and Discover SVIDs
// ACKs return after their own builders; everything else goes through the per-VDO loop.
void AddVdmFields(std::vector<TPdField>& out, std::span<const uint32_t> objects, int sopKind) {
    if (objects.empty()) return;
    const uint32_t header = objects[0];
    out.push_back(HeaderNode(header));
    const std::span<const uint32_t> vdos = objects.subspan(1);
    const bool structured = VdmIsStructured(header);
    const int command = VdmCommand(header);
    const int commandType = VdmCommandType(header);
    // The empty check matters because AddIdentityObjects reads vdos[0]; an ACK without VDOs falls
    // to the loop below, which then adds nothing.
    if (structured && command == kDiscoverIdentity && commandType == kAck && !vdos.empty()) {
        AddIdentityObjects(out, vdos, sopKind, VdmVersionMajor(header) == 0);
        return;
    }
    if (structured && command == kDiscoverSvids && commandType == kAck) {
        AddSvidObjects(out, vdos);
        return;
    }
    // Enter and Exit Mode add a node with the header's Object Position in decimal, ahead of any
    // VDOs.
    if (structured && (command == kEnterMode || command == kExitMode)) {
        out.push_back({"Mode",
                       std::to_string(PdWordValue(pdf::kVdmObjectPosition, header)),
                       "Object Position of the mode",
                       {}});
    }
    for (size_t i = 0; i < vdos.size(); ++i) {
        const std::string name = "VDO " + std::to_string(i + 1);
        // The choice depends only on the header and SOP kind, so every VDO of a message gets the
        // same table.
        const TModeVdo kind = ModeVdoOf(header, sopKind);
        if (!kind.Table.empty()) {
            out.push_back(ObjectNode(std::string(kind.Name), vdos[i], name, kind.Table));
        } else {
            // Without a table, Discover Modes VDOs are numbered as modes, since each holds one;
            // others stay "VDO n", bare hex without fields.
            out.push_back({structured && command == kDiscoverModes ? "Mode " + std::to_string(i + 1) : name,
                           PdHex(vdos[i], 8),
                           {},
                           {}});
        }
    }
}

// Maps a structured header to the table of its VDOs; command type 0 counts as request and 1 as
// ACK. Unstructured headers, other SVIDs and other commands return an empty TModeVdo.
TModeVdo ModeVdoOf(uint32_t vdmHeader, int sopKind) {
    if (!VdmIsStructured(vdmHeader)) return {};
    const int command = VdmCommand(vdmHeader);
    const bool ack = VdmCommandType(vdmHeader) == kAck;
    const bool request = VdmCommandType(vdmHeader) == 0;
    const bool cable = sopKind == 1 || sopKind == 2;
    switch (VdmSvid(vdmHeader)) {
        case kDisplayPortSvid:
            if (command == kDiscoverModes && ack) return {"DisplayPort Capabilities", kDpCapabilities};
            // Attention matches whatever its command type; Status Update only as request or ACK.
            if (command == kAttention || (command == kDisplayPortStatusUpdate && (ack || request)))
                return {"DisplayPort Status", kDpStatus};
            if (command == kDisplayPortConfigure && request)
                return {"DisplayPort Configurations", kDpConfigure};
            return {};
        case kThunderboltSvid:
            // The Thunderbolt mode VDO differs for cable plugs and devices, told apart by SOP
            // kind.
            if (command == kDiscoverModes && ack)
                return cable ? TModeVdo{"TBT3 Cable Discover Mode VDO", kTbtCableMode}
                             : TModeVdo{"TBT3 Device Discover Mode VDO", kTbtDeviceMode};
            if (command == kEnterMode && request && !cable) return {"TBT3 Enter Mode VDO", kTbtEnterMode};
            return {};
        default:
            return {};
    }
}

// Probes every combination of the two SVIDs, commands 1..31, command types 0..3 and SOP kinds 0
// and 1, 496 headers in all, and keeps those ModeVdoOf gives a table. With the rules there that is
// 19: 16 for DisplayPort and 3 for Thunderbolt.
std::vector<TModeVdoChoice> ModeVdoChoices() {
    std::vector<TModeVdoChoice> choices;
    for (const uint32_t svid : {kDisplayPortSvid, kThunderboltSvid}) {
        for (int command = 1; command < 32; ++command) {
            for (int type = 0; type < 4; ++type) {
                for (const int sop : {0, 1}) {
                    // Each probe starts from 0, so version and object position stay zero; VDM Type
                    // 1 makes the header structured.
                    uint32_t header = PdWordWith(pdf::kVdmSvid, 0, svid);
                    header = PdWordWith(pdf::kVdmType, header, 1);
                    header = PdWordWith(pdf::kVdmCommand, header, uint32_t(command));
                    header = PdWordWith(pdf::kVdmCommandType, header, uint32_t(type));
                    const TModeVdo vdo = ModeVdoOf(header, sop);
                    // sop == 1 is stored as the cable flag of the choice.
                    if (!vdo.Table.empty()) choices.push_back({svid, command, type, sop == 1, vdo});
                }
            }
        }
    }
    return choices;
}

// Lists the VDM tables in one vector, each once.
std::vector<TPdTable> VdmTables() {
    return {
        kStructuredHeader,
        kUnstructuredHeader,
        kIdHeaderPort,
        kIdHeaderCable,
        kCertStat,
        kProduct,
        kUfpVdo,
        kDfpVdo,
        kPassiveCable,
        kActiveCable1,
        kActiveCable2,
        kVpdVdo,
        kSvids,
        kDpCapabilities,
        kDpStatus,
        kDpConfigure,
        kTbtDeviceMode,
        kTbtCableMode,
        kTbtEnterMode,
    };
}

}  // namespace tq
