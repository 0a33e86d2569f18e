#pragma once
// Fields of the identity VDOs that the designed views read besides the full decode (the analysis tree's
// identity lines and the e-Marker window): one entry each, listed in the full decode's tables.
#include <array>
#include <string_view>

#include "pd/message_fields.h"

namespace tq {

inline constexpr std::array<std::string_view, 2> kSsDirectionNames = {"Fixed", "Configurable"};
inline constexpr std::array<std::string_view, 4> kSvdm1TerminationNames = {
    "Both ends Passive, VCONN not required", "Both ends Passive, VCONN required",
    "One end Active, one end passive, VCONN required", "Both ends Active, VCONN required"};
inline constexpr std::array<std::string_view, 5> kSvdm1SignalingNames = {
    "USB 2.0 only", "USB 3.1 Gen1", "USB 3.1 Gen1 and Gen2", "Reserved", "Reserved"};

namespace pdf {

// ID Header VDO of a cable plug (USB PD R3.2, section 6.4.4.3.1.1).
inline constexpr TPdBits kIdHeaderCableHost =
    PdFlag("vdo.id_header.cable.usb_communications_capable_as_usb_host",
           "USB Communications Capable as USB Host", 31);
inline constexpr TPdBits kIdHeaderCableDevice =
    PdFlag("vdo.id_header.cable.usb_communications_capable_as_a_usb_device",
           "USB Communications Capable as a USB Device", 30);
inline constexpr TPdBits kIdHeaderCableModal =
    PdFlag("vdo.id_header.cable.modal_operation_supported", "Modal Operation Supported", 26);
inline constexpr TPdBits kIdHeaderCableReserved25 = PdReserved("vdo.id_header.cable.reserved_25_23", 25, 23);
inline constexpr TPdBits kIdHeaderCableReserved20 = PdReserved("vdo.id_header.cable.reserved_20_16", 20, 16);

// Passive Cable VDO (section 6.4.4.3.1.6) and Active Cable VDO1 (section 6.4.4.3.1.7).
inline constexpr TPdBits kPassiveCableVdoVersion =
    PdNumber("vdo.cable.passive.vdo_version", "VDO Version", 23, 21);
inline constexpr TPdBits kPassiveCableReserved20 = PdReserved("vdo.cable.passive.reserved_20_20", 20, 20);
inline constexpr TPdBits kPassiveCableReserved8 = PdReserved("vdo.cable.passive.reserved_8_7", 8, 7);
inline constexpr TPdBits kActiveCableVbusThrough =
    PdFlag("vdo.cable.active.vbus_through_cable", "VBUS Through Cable", 4);
inline constexpr TPdBits kActiveCableSopDoublePrime =
    PdFlag("vdo.cable.active.sop_double_prime_controller_present", "SOP'' Controller Present", 3);

// Cert Stat VDO as the e-Marker window's first tab reads it: a 20-bit test ID under 12 reserved bits.
inline constexpr TPdBits kSvdm1CertStatTid = PdNumber("vdo.cert_stat.svdm1.tid", "USB TID", 19, 0);
inline constexpr TPdBits kSvdm1CertStatReserved = PdReserved("vdo.cert_stat.svdm1.reserved_31_20", 31, 20);

// Cable VDO under Structured VDM Version 1.0 (USB PD R2.0, section 6.4.4.3.1.5): bit 4 is "VBUS
// through cable", bits 10..7 the SuperSpeed directionality.
inline constexpr TPdBits kSvdm1CableHwVersion = PdNumber("vdo.cable.svdm1.hw_version", "HW Version", 31, 28);
inline constexpr TPdBits kSvdm1CableFirmwareVersion =
    PdNumber("vdo.cable.svdm1.firmware_version", "Firmware Version", 27, 24);
inline constexpr TPdBits kSvdm1CableReserved23 = PdReserved("vdo.cable.svdm1.reserved_23_20", 23, 20);
inline constexpr TPdBits kSvdm1CablePlugType = PdEnum(
    "vdo.cable.svdm1.plug_type", "USB Type-C plug to USB Type-A/B/C/Captive", 19, 18, kCablePlugTypeNames);
inline constexpr TPdBits kSvdm1CableReserved17 = PdReserved("vdo.cable.svdm1.reserved_17_17", 17, 17);
inline constexpr TPdBits kSvdm1CableLatency =
    PdEnum("vdo.cable.svdm1.cable_latency", "Cable Latency", 16, 13, kCableLatencyNames);
inline constexpr TPdBits kSvdm1CableTermination = PdEnum(
    "vdo.cable.svdm1.cable_termination_type", "Cable Termination Type", 12, 11, kSvdm1TerminationNames);
inline constexpr TPdBits kSvdm1CableSstx1 =
    PdEnum("vdo.cable.svdm1.sstx1_direction", "SSTX1 Directionality Support", 10, 10, kSsDirectionNames);
inline constexpr TPdBits kSvdm1CableSstx2 =
    PdEnum("vdo.cable.svdm1.sstx2_direction", "SSTX2 Directionality Support", 9, 9, kSsDirectionNames);
inline constexpr TPdBits kSvdm1CableSsrx1 =
    PdEnum("vdo.cable.svdm1.ssrx1_direction", "SSRX1 Directionality Support", 8, 8, kSsDirectionNames);
inline constexpr TPdBits kSvdm1CableSsrx2 =
    PdEnum("vdo.cable.svdm1.ssrx2_direction", "SSRX2 Directionality Support", 7, 7, kSsDirectionNames);
inline constexpr TPdBits kSvdm1CableCurrent =
    PdEnum("vdo.cable.svdm1.vbus_current", "VBUS Current Handling Capability", 6, 5, kCableCurrentNames);
inline constexpr TPdBits kSvdm1CableVbusThrough =
    PdFlag("vdo.cable.svdm1.vbus_through_cable", "VBUS Through Cable", 4);
inline constexpr TPdBits kSvdm1CableSopDoublePrime =
    PdFlag("vdo.cable.svdm1.sop_double_prime_present", "SOP'' Controller Present", 3);
inline constexpr TPdBits kSvdm1CableSignaling =
    PdEnum("vdo.cable.svdm1.usb_signaling", "USB SuperSpeed Signaling Support", 2, 0, kSvdm1SignalingNames);

}  // namespace pdf
}  // namespace tq
