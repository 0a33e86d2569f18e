#pragma once
// Fields of alternate-mode and USB4 entry traffic that more than the full decode reads (the message
// list, the checker's alternate-mode reading, the virtual dock and the tests): the DisplayPort
// objects, the Thunderbolt 3 mode objects, the Enter_USB object and the identity fields that gate
// USB4. One entry each; the full decode's tables list them.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "pd/message_fields.h"

namespace tq {

// Standard and vendor IDs a structured VDM names.
inline constexpr uint32_t kPdSid = 0xFF00;
inline constexpr uint32_t kDisplayPortSvid = 0xFF01;
inline constexpr uint32_t kThunderboltSvid = 0x8087;

// Structured VDM commands (VDM header bits 4..0) and command types (bits 7..6).
enum class TVdmCommand : int {
    DiscoverIdentity = 1,
    DiscoverSvids = 2,
    DiscoverModes = 3,
    EnterMode = 4,
    ExitMode = 5,
    Attention = 6,
    DpStatusUpdate = 0x10,  // SVID 0xFF01 only
    DpConfigure = 0x11,     // SVID 0xFF01 only
};
enum class TVdmCommandType : int { Req = 0, Ack = 1, Nak = 2, Busy = 3 };

// DisplayPort pin assignments by letter: bit i of a pin assignment field is letter 'A' + i.
// "C, D" for the letters set in a pin assignment field; "none" for none.
std::string DpPinAssignmentLetters(uint32_t bits);

inline constexpr std::array<std::string_view, 4> kDpPortCapabilityNames = {
    "Reserved", "UFP_D-capable", "DFP_D-capable", "DFP_D and UFP_D capable"};
inline constexpr std::array<std::string_view, 2> kDpReceptacleNames = {"USB Type-C plug",
                                                                       "USB Type-C receptacle"};
inline constexpr std::array<std::string_view, 4> kDpConnectedNames = {"Neither DFP_D nor UFP_D connected",
                                                                      "DFP_D connected", "UFP_D connected",
                                                                      "Both DFP_D and UFP_D connected"};
inline constexpr std::array<std::string_view, 2> kDpHpdNames = {"HPD_Low", "HPD_High"};
// The HPD state as the message list writes it.
inline constexpr std::array<std::string_view, 2> kDpHpdWords = {"HPD low", "HPD high"};
inline constexpr std::array<std::string_view, 3> kDpConfigurationNames = {
    "Set configuration for USB", "Set configuration for UFP_U as DFP_D",
    "Set configuration for UFP_U as UFP_D"};

// Thunderbolt 3 mode objects as the USB Type-C standard's Thunderbolt 3 compatibility appendix and its
// change notice give them. The adapter bit reads as the change notice corrected it (0 = TBT3).
inline constexpr std::array<std::string_view, 2> kTbtAdapterNames = {"TBT3 Adapter", "TBT2 Legacy Adapter"};
inline constexpr std::array<std::string_view, 4> kTbtCableSpeedNames = {
    "Reserved", "USB3.1 Gen1 Cable (10 Gbps TBT support)", "10 Gbps (USB 3.2 Gen1 and Gen2 passive cables)",
    "10 Gbps and 20 Gbps (TBT 3rd Gen active cables and 20 Gbps passive cables)"};
// The fastest Thunderbolt 3 link of each cable speed, as the message list writes it.
inline constexpr std::array<std::string_view, 4> kTbtCableSpeedWords = {"", "10 Gbps", "10 Gbps", "20 Gbps"};
inline constexpr std::array<std::string_view, 2> kTbtRoundedNames = {
    "3rd Gen Non-Rounded TBT", "3rd & 4th Gen Rounded and Non-Rounded TBT"};
inline constexpr std::array<std::string_view, 2> kTbtCableTypeNames = {"Non-Optical", "Optical"};
inline constexpr std::array<std::string_view, 2> kTbtLinkTrainingNames = {
    "Active with bi-directional LSRX1 communication or when Passive",
    "Active with uni-directional LSRX1 communication"};
inline constexpr std::array<std::string_view, 2> kTbtActivePassiveNames = {"Passive cable", "Active cable"};

// Enter_USB Data Object (USB PD R3.2, section 6.4.8). USB4 runs from Gen2 on: a cable speed (and a
// cable's USB Highest Speed, the same codes) below it cannot carry USB4; Gen2, Gen3 and Gen4 run at
// 20, 40 and 80 Gbit/s.
inline constexpr uint32_t kEudoUsb4Mode = 2;
inline constexpr uint32_t kUsb4LowestCableSpeed = 2;
inline constexpr int Usb4Gbps(uint32_t cableSpeed) {
    return cableSpeed >= kUsb4LowestCableSpeed ? 20 << (cableSpeed - kUsb4LowestCableSpeed) : 0;
}
inline constexpr std::array<std::string_view, 3> kEudoUsbModeNames = {"USB 2.0", "USB 3.2", "USB4"};
inline constexpr std::array<std::string_view, 5> kEudoCableSpeedNames = {
    "USB 2.0 only", "USB 3.2 Gen1", "USB 3.2 Gen2 and USB4 Gen2", "USB4 Gen3", "USB4 Gen4"};
inline constexpr std::array<std::string_view, 4> kEudoCableTypeNames = {
    "Passive", "Active Re-timer", "Active Re-driver", "Optically Isolated"};
inline constexpr std::array<std::string_view, 4> kEudoCableCurrentNames = {"VBUS is not supported",
                                                                           "Reserved", "3 A", "5 A"};
inline constexpr std::array<std::string_view, 2> kSupportedInvertedNames = {"Supported", "Not supported"};

// The names of the capability bits set in a UFP VDO's Device Capability / a DFP VDO's Host Capability.
std::string UfpDeviceCapabilityText(uint32_t bits);
std::string DfpHostCapabilityText(uint32_t bits);

inline constexpr std::array<std::string_view, 4> kUfpProductNames = {"Not a UFP", "PDUSB Hub",
                                                                     "PDUSB Peripheral", "PSD"};
inline constexpr std::array<std::string_view, 4> kDfpProductNames = {"Not a DFP", "PDUSB Hub", "PDUSB Host",
                                                                     "Power Brick"};

namespace pdf {

// ID Header VDO of a port (SOP): its UFP product type, whether it has modes to enter, its DFP product
// type.
inline constexpr TPdBits kIdHeaderUfpType =
    PdEnum("vdo.id_header.sop_product_type_ufp", "SOP Product Type (UFP)", 29, 27, kUfpProductNames);
inline constexpr TPdBits kIdHeaderModal =
    PdFlag("vdo.id_header.modal_operation_supported", "Modal Operation Supported", 26);
inline constexpr TPdBits kIdHeaderDfpType =
    PdEnum("vdo.id_header.product_type_dfp", "Product Type (DFP)", 25, 23, kDfpProductNames);

// Discover SVIDs Responder VDO: two SVIDs per object, 0 ends the list.
inline constexpr TPdBits kSvidN = PdHexField("vdo.svids.svid_n", "SVID n", 31, 16, 4);
inline constexpr TPdBits kSvidNPlus1 = PdHexField("vdo.svids.svid_n_plus_1", "SVID n+1", 15, 0, 4);

// DisplayPort Capabilities (a mode of Discover Modes on SVID 0xFF01).
inline constexpr TPdBits kDpCapsReserved = PdReserved("vdo.dp.capabilities.reserved_31_24", 31, 24);
inline constexpr TPdBits kDpCapsUfpDPins =
    WithMeaning(PdHexField("vdo.dp.capabilities.ufp_d_pin_assignments_supported",
                           "UFP_D Pin Assignments Supported", 23, 16, 2),
                DpPinAssignmentLetters);
inline constexpr TPdBits kDpCapsDfpDPins =
    WithMeaning(PdHexField("vdo.dp.capabilities.dfp_d_pin_assignments_supported",
                           "DFP_D Pin Assignments Supported", 15, 8, 2),
                DpPinAssignmentLetters);
inline constexpr TPdBits kDpCapsUsb2NotUsed =
    PdFlag("vdo.dp.capabilities.usb_r2_0_signaling_not_used", "USB r2.0 Signaling Not Used", 7);
inline constexpr TPdBits kDpCapsReceptacle =
    PdEnum("vdo.dp.capabilities.receptacle_indication", "Receptacle Indication", 6, 6, kDpReceptacleNames);
inline constexpr TPdBits kDpCapsSignaling =
    PdHexField("vdo.dp.capabilities.signaling_for_transport_of_displayport_protocol",
               "Signaling for Transport of DisplayPort Protocol", 5, 2, 1);
inline constexpr TPdBits kDpCapsPortCapability =
    PdEnum("vdo.dp.capabilities.port_capability", "Port Capability", 1, 0, kDpPortCapabilityNames);

// DisplayPort Status (DisplayPort Status Update and Attention).
inline constexpr TPdBits kDpStatusReserved = PdReserved("vdo.dp.status.reserved_31_9", 31, 9);
inline constexpr TPdBits kDpStatusIrqHpd = PdFlag("vdo.dp.status.irq_hpd", "IRQ_HPD", 8);
inline constexpr TPdBits kDpStatusHpd = PdEnum("vdo.dp.status.hpd_state", "HPD State", 7, 7, kDpHpdNames);
inline constexpr TPdBits kDpStatusExitRequest =
    PdFlag("vdo.dp.status.exit_displayport_mode_request", "Exit DisplayPort Mode request", 6);
inline constexpr TPdBits kDpStatusUsbRequest =
    PdFlag("vdo.dp.status.usb_configuration_request", "USB Configuration Request", 5);
inline constexpr TPdBits kDpStatusMultiFunction =
    PdFlag("vdo.dp.status.multi_function_preferred", "Multi-function Preferred", 4);
inline constexpr TPdBits kDpStatusEnabled = PdFlag("vdo.dp.status.enabled", "Enabled", 3);
inline constexpr TPdBits kDpStatusPowerLow = PdFlag("vdo.dp.status.power_low", "Power Low", 2);
inline constexpr TPdBits kDpStatusConnected =
    PdEnum("vdo.dp.status.dfp_d_ufp_d_connected", "DFP_D/UFP_D Connected", 1, 0, kDpConnectedNames);

// DisplayPort Configurations (DisplayPort Configure).
inline constexpr TPdBits kDpConfigReserved31 = PdReserved("vdo.dp.configure.reserved_31_16", 31, 16);
inline constexpr TPdBits kDpConfigPins = WithMeaning(
    PdHexField("vdo.dp.configure.configure_ufp_u_pin_assignment", "Configure UFP_U Pin Assignment", 15, 8, 2),
    DpPinAssignmentLetters);
inline constexpr TPdBits kDpConfigReserved7 = PdReserved("vdo.dp.configure.reserved_7_6", 7, 6);
inline constexpr TPdBits kDpConfigSignaling =
    PdHexField("vdo.dp.configure.signaling_for_transport_of_displayport_protocol",
               "Signaling for Transport of DisplayPort Protocol", 5, 2, 1);
inline constexpr TPdBits kDpConfigSelect =
    PdEnum("vdo.dp.configure.select_configuration", "Select Configuration", 1, 0, kDpConfigurationNames);

// Thunderbolt 3 Device Discover Mode VDO (SOP).
inline constexpr TPdBits kTbtDeviceVendorB1 =
    PdFlag("vdo.tbt3.device.vendor_specific_b1", "Vendor specific B1", 31);
inline constexpr TPdBits kTbtDeviceVendorB0 =
    PdFlag("vdo.tbt3.device.vendor_specific_b0", "Vendor specific B0", 30);
inline constexpr TPdBits kTbtDeviceReserved29 = PdReserved("vdo.tbt3.device.reserved_29_27", 29, 27);
inline constexpr TPdBits kTbtDeviceIntelB0 =
    PdFlag("vdo.tbt3.device.intel_specific_b0", "Intel specific B0", 26);
inline constexpr TPdBits kTbtDeviceReserved25 = PdReserved("vdo.tbt3.device.reserved_25_17", 25, 17);
inline constexpr TPdBits kTbtDeviceAdapter =
    PdEnum("vdo.tbt3.device.tbt_adapter", "TBT Adapter", 16, 16, kTbtAdapterNames);
inline constexpr TPdBits kTbtDeviceMode =
    PdHexField("vdo.tbt3.device.tbt_alternate_mode", "TBT Alternate Mode", 15, 0, 4);

// Thunderbolt 3 Cable Discover Mode VDO (SOP').
inline constexpr TPdBits kTbtCableReserved31 = PdReserved("vdo.tbt3.cable.reserved_31_26", 31, 26);
inline constexpr TPdBits kTbtCableActive =
    PdEnum("vdo.tbt3.cable.active_passive", "Active Passive", 25, 25, kTbtActivePassiveNames);
inline constexpr TPdBits kTbtCableReserved24 = PdReserved("vdo.tbt3.cable.reserved_24_24", 24, 24);
inline constexpr TPdBits kTbtCableLinkTraining =
    PdEnum("vdo.tbt3.cable.active_cable_plug_link_training", "Active Cable Plug Link Training", 23, 23,
           kTbtLinkTrainingNames);
inline constexpr TPdBits kTbtCableRetimer = PdFlag("vdo.tbt3.cable.re_timer", "Re-timer", 22);
inline constexpr TPdBits kTbtCableType =
    PdEnum("vdo.tbt3.cable.cable_type", "Cable Type", 21, 21, kTbtCableTypeNames);
inline constexpr TPdBits kTbtCableRounded =
    PdEnum("vdo.tbt3.cable.tbt_rounded_support", "TBT_Rounded_Support", 20, 19, kTbtRoundedNames);
inline constexpr TPdBits kTbtCableSpeed =
    PdEnum("vdo.tbt3.cable.cable_speed", "Cable Speed", 18, 16, kTbtCableSpeedNames);
inline constexpr TPdBits kTbtCableMode =
    PdHexField("vdo.tbt3.cable.tbt_alternate_mode", "TBT Alternate Mode", 15, 0, 4);

// Thunderbolt 3 Device Enter Mode VDO (SOP).
inline constexpr TPdBits kTbtEnterVendorB1 =
    PdFlag("vdo.tbt3.enter.vendor_specific_b1", "Vendor specific B1", 31);
inline constexpr TPdBits kTbtEnterVendorB0 =
    PdFlag("vdo.tbt3.enter.vendor_specific_b0", "Vendor specific B0", 30);
inline constexpr TPdBits kTbtEnterReserved29 = PdReserved("vdo.tbt3.enter.reserved_29_27", 29, 27);
inline constexpr TPdBits kTbtEnterIntelB0 =
    PdFlag("vdo.tbt3.enter.intel_specific_b0", "Intel specific B0", 26);
inline constexpr TPdBits kTbtEnterActive =
    PdEnum("vdo.tbt3.enter.active_passive", "Active_Passive", 25, 25, kTbtActivePassiveNames);
inline constexpr TPdBits kTbtEnterAdapter =
    PdEnum("vdo.tbt3.enter.tbt_adapter", "TBT Adapter", 24, 24, kTbtAdapterNames);
inline constexpr TPdBits kTbtEnterLinkTraining = PdEnum(
    "vdo.tbt3.enter.active_cable_link_training", "Active Cable Link Training", 23, 23, kTbtLinkTrainingNames);
inline constexpr TPdBits kTbtEnterRetimer = PdFlag("vdo.tbt3.enter.re_timer", "Re-timer", 22);
inline constexpr TPdBits kTbtEnterCableType =
    PdEnum("vdo.tbt3.enter.cable_type", "Cable Type", 21, 21, kTbtCableTypeNames);
inline constexpr TPdBits kTbtEnterRounded =
    PdEnum("vdo.tbt3.enter.tbt_rounded_support", "TBT_Rounded_Support", 20, 19, kTbtRoundedNames);
inline constexpr TPdBits kTbtEnterCableSpeed =
    PdEnum("vdo.tbt3.enter.cable_speed", "Cable Speed", 18, 16, kTbtCableSpeedNames);
inline constexpr TPdBits kTbtEnterMode =
    PdHexField("vdo.tbt3.enter.tbt_alternate_mode", "TBT Alternate Mode", 15, 0, 4);

// Enter_USB Data Object.
inline constexpr TPdBits kEudoReserved31 = PdReserved("eudo.reserved_31_31", 31, 31);
inline constexpr TPdBits kEudoUsbMode = PdEnum("eudo.usb_mode", "USB Mode", 30, 28, kEudoUsbModeNames);
inline constexpr TPdBits kEudoReserved27 = PdReserved("eudo.reserved_27_27", 27, 27);
inline constexpr TPdBits kEudoUsb4Drd = PdFlag("eudo.usb4_drd", "USB4 DRD", 26);
inline constexpr TPdBits kEudoUsb3Drd = PdFlag("eudo.usb3_drd", "USB3 DRD", 25);
inline constexpr TPdBits kEudoReserved24 = PdReserved("eudo.reserved_24_24", 24, 24);
inline constexpr TPdBits kEudoCableSpeed =
    PdEnum("eudo.cable_speed", "Cable Speed", 23, 21, kEudoCableSpeedNames);
inline constexpr TPdBits kEudoCableType =
    PdEnum("eudo.cable_type", "Cable Type", 20, 19, kEudoCableTypeNames);
inline constexpr TPdBits kEudoCableCurrent =
    PdEnum("eudo.cable_current", "Cable Current", 18, 17, kEudoCableCurrentNames);
inline constexpr TPdBits kEudoPcie = PdFlag("eudo.pcie_support", "PCIe Support", 16);
inline constexpr TPdBits kEudoDp = PdFlag("eudo.dp_support", "DP Support", 15);
inline constexpr TPdBits kEudoTbt = PdFlag("eudo.tbt_support", "TBT Support", 14);
inline constexpr TPdBits kEudoHostPresent = PdFlag("eudo.host_present", "Host Present", 13);
inline constexpr TPdBits kEudoReserved12 = PdReserved("eudo.reserved_12_0", 12, 0);

// Identity fields that gate USB4: the UFP VDO's device capability (bit 3 of the field: USB4 Device),
// the DFP VDO's host capability (bit 2: USB4 Host) and Active Cable VDO2's USB4 Supported (0 = yes).
inline constexpr int kUfpUsb4DeviceBit = 3;
inline constexpr int kDfpUsb4HostBit = 2;
inline constexpr TPdBits kUfpDeviceCapability = WithMeaning(
    PdHexField("vdo.ufp.device_capability", "Device Capability", 27, 24, 1), UfpDeviceCapabilityText);
inline constexpr TPdBits kDfpHostCapability =
    WithMeaning(PdHexField("vdo.dfp.host_capability", "Host Capability", 26, 24, 1), DfpHostCapabilityText);
inline constexpr TPdBits kActiveCableUsbSpeed =
    PdEnum("vdo.cable.active.usb_highest_speed", "USB Highest Speed", 2, 0, kUsbSpeedNames);
inline constexpr TPdBits kActiveCable2Usb4 =
    PdEnum("vdo.cable.active2.usb4_supported", "USB4 Supported", 8, 8, kSupportedInvertedNames);

}  // namespace pdf

// The VDM header's object position (bits 10..8): the mode an Enter/Exit Mode names.
inline int VdmObjectPosition(uint32_t vdmHeader) {
    return int(PdWordValue(pdf::kVdmObjectPosition, vdmHeader));
}
inline bool VdmIs(uint32_t vdmHeader, TVdmCommand command) {
    return VdmIsStructured(vdmHeader) && VdmCommand(vdmHeader) == int(command);
}
inline TVdmCommandType VdmTypeOf(uint32_t vdmHeader) {
    return TVdmCommandType(VdmCommandType(vdmHeader));
}

// DisplayPort pin assignments B, D and F carry USB beside two DisplayPort lanes (multi-function).
inline bool DpPinIsMultiFunction(uint32_t pinBit) {
    return (pinBit & 0b101010u) != 0;
}

// The pin assignments a DisplayPort Capabilities VDO offers as UFP_D: a device with a receptacle
// gives them in bits 23..16, a plug (a captive cable) in bits 15..8.
inline uint32_t DpUfpDPinAssignments(uint32_t capabilities) {
    return PdWordValue(pdf::kDpCapsReceptacle, capabilities)
               ? PdWordValue(pdf::kDpCapsUfpDPins, capabilities)
               : PdWordValue(pdf::kDpCapsDfpDPins, capabilities);
}

}  // namespace tq
