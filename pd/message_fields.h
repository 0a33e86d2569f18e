#pragma once
// Fields of the extended message header, of the EPR Mode and Extended Control objects, of the VDM
// header and of the cable VDOs that more than the full decode reads: one entry each, listed by the
// full decode's tables and read by the contract tracker, the checker and the identity view.
#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "pd/pd_fields.h"

namespace tq {

inline constexpr std::array<std::string_view, 6> kEprModeActionNames = {
    "Reserved", "Enter", "Enter Acknowledged", "Enter Succeeded", "Enter Failed", "Exit"};
inline constexpr std::array<std::string_view, 5> kExtendedControlTypeNames = {
    "Reserved", "EPR_Get_Source_Cap", "EPR_Get_Sink_Cap", "EPR_KeepAlive", "EPR_KeepAlive_Ack"};
inline constexpr std::array<std::string_view, 2> kVdmTypeNames = {"Unstructured VDM", "Structured VDM"};
inline constexpr std::array<std::string_view, 2> kVdmVersionMajorNames = {"Version 1.0", "Version 2.x"};
inline constexpr std::array<std::string_view, 2> kVdmVersionMinorNames = {"Version 2.0", "Version 2.1"};
inline constexpr std::array<std::string_view, 4> kVdmCommandTypeNames = {"REQ", "ACK", "NAK", "BUSY"};
inline constexpr std::array<std::string_view, 7> kCableProductNames = {
    "Not a Cable Plug/VPD",    "Reserved", "Reserved", "Passive Cable", "Active Cable", "Reserved",
    "VCONN Powered USB Device"};
inline constexpr std::array<std::string_view, 4> kCableMaxVbusNames = {"20 V", "30 V (deprecated)",
                                                                       "40 V (deprecated)", "50 V"};
inline constexpr std::array<std::string_view, 4> kCableCurrentNames = {"Reserved", "3 A", "5 A", "Reserved"};
inline constexpr std::array<std::string_view, 5> kUsbSpeedNames = {
    "USB 2.0 only", "USB 3.2 Gen1", "USB 3.2/USB4 Gen2", "USB4 Gen3", "USB4 Gen4"};
inline constexpr std::array<std::string_view, 4> kCablePlugTypeNames = {"Reserved", "Reserved", "USB Type-C",
                                                                        "Captive"};
inline constexpr std::array<std::string_view, 9> kCableLatencyNames = {
    "Reserved",        "<10 ns (~1 m)",   "10-20 ns (~2 m)", "20-30 ns (~3 m)", "30-40 ns (~4 m)",
    "40-50 ns (~5 m)", "50-60 ns (~6 m)", "60-70 ns (~7 m)", "> 70 ns (>~7 m)"};
inline constexpr std::array<std::string_view, 4> kPassiveTerminationNames = {
    "VCONN not required", "VCONN required", "Reserved", "Reserved"};

// EPR_Mode Action values (USB PD R3.2, section 6.4.10).
enum class TEprModeAction : int {
    Enter = 1,
    EnterAcknowledged = 2,
    EnterSucceeded = 3,
    EnterFailed = 4,
    Exit = 5
};
// Extended_Control types (section 6.5.14).
enum class TExtendedControlType : int {
    EprGetSourceCap = 1,
    EprGetSinkCap = 2,
    EprKeepAlive = 3,
    EprKeepAliveAck = 4
};

namespace pdf {

// Extended message header (section 6.2.1.2): the 16 bits before the data block.
inline constexpr TPdBits kExtChunked = PdFlag("ext_header.chunked", "Chunked", 15);
inline constexpr TPdBits kExtChunkNumber = PdNumber("ext_header.chunk_number", "Chunk Number", 14, 11);
inline constexpr TPdBits kExtRequestChunk = PdFlag("ext_header.request_chunk", "Request Chunk", 10);
inline constexpr TPdBits kExtReserved9 = PdReserved("ext_header.reserved_9_9", 9, 9);
inline constexpr TPdBits kExtDataSize = PdNumber("ext_header.data_size", "Data Size", 8, 0);

// EPR Mode Data Object: the Data byte is the sink's operational PDP on Enter and the cause on Enter
// Failed.
inline constexpr TPdBits kEprModeAction = PdEnum("eprmdo.action", "Action", 31, 24, kEprModeActionNames);
inline constexpr TPdBits kEprModeData = PdHexField("eprmdo.data", "Data", 23, 16, 2);
inline constexpr TPdBits kEprModeReserved = PdReserved("eprmdo.reserved_15_0", 15, 0);

// Extended Control Data Block: two bytes.
inline constexpr TPdBits kExtControlType =
    At(0, 1, PdEnum("ext.control.type", "Type", 7, 0, kExtendedControlTypeNames));
inline constexpr TPdBits kExtControlData = At(1, 1, PdHexField("ext.control.data", "Data", 7, 0, 2));

// Source_Capabilities_Extended: the PDP ratings, bytes 23 and 24 of its data block.
inline constexpr TPdBits kSourceCapExtSprPdp = At(
    23, 1, PdUnits("ext.source_cap_ext.spr_source_pdp_rating", "SPR Source PDP Rating", 7, 0, 1000, "W", 0));
inline constexpr TPdBits kSourceCapExtEprPdp = At(
    24, 1, PdUnits("ext.source_cap_ext.epr_source_pdp_rating", "EPR Source PDP Rating", 7, 0, 1000, "W", 0));

// Structured VDM Header (section 6.4.4.2). Under Version 1.0 the Minor version bits are reserved.
inline constexpr TPdBits kVdmSvid = PdHexField("vdm.header.svid", "SVID", 31, 16, 4);
inline constexpr TPdBits kVdmType = PdEnum("vdm.header.vdm_type", "VDM Type", 15, 15, kVdmTypeNames);
inline constexpr TPdBits kVdmVersionMajor =
    PdEnum("vdm.header.structured_vdm_version_major", "Structured VDM Version (Major)", 14, 13,
           kVdmVersionMajorNames);
inline constexpr TPdBits kVdmVersionMinor =
    PdEnum("vdm.header.structured_vdm_version_minor", "Structured VDM Version (Minor)", 12, 11,
           kVdmVersionMinorNames);
inline constexpr TPdBits kVdmVersionMinorReserved = PdReserved("vdm.header.v1.reserved_12_11", 12, 11);
inline constexpr TPdBits kVdmObjectPosition =
    PdNumber("vdm.header.object_position", "Object Position", 10, 8);
inline constexpr TPdBits kVdmCommandType =
    PdEnum("vdm.header.command_type", "Command Type", 7, 6, kVdmCommandTypeNames);
inline constexpr TPdBits kVdmReserved5 = PdReserved("vdm.header.reserved_5_5", 5, 5);
inline constexpr TPdBits kVdmCommand = PdNumber("vdm.header.command", "Command", 4, 0);

// ID Header VDO of a cable plug: its product type.
inline constexpr TPdBits kIdHeaderCableProductType = PdEnum(
    "vdo.id_header.cable.product_type", "SOP' Product Type (Cable Plug/VPD)", 29, 27, kCableProductNames);

// ID Header VDO of a cable plug: its vendor. Cert Stat VDO and Product VDO (sections 6.4.4.3.1.2 and
// 6.4.4.3.1.3).
inline constexpr TPdBits kIdHeaderCableVendorId =
    PdHexField("vdo.id_header.cable.usb_vendor_id", "USB Vendor ID", 15, 0, 4);
inline constexpr TPdBits kCertStatXid = PdHexField("vdo.cert_stat.xid", "XID", 31, 0, 8);
inline constexpr TPdBits kProductId = PdHexField("vdo.product.usb_product_id", "USB Product ID", 31, 16, 4);
inline constexpr TPdBits kProductBcdDevice = PdHexField("vdo.product.bcddevice", "bcdDevice", 15, 0, 4);

// Passive Cable VDO (PD 3.x layout, section 6.4.4.3.1.6), the fields a cable plug is built from.
inline constexpr TPdBits kPassiveCableHwVersion =
    PdNumber("vdo.cable.passive.hw_version", "HW Version", 31, 28);
inline constexpr TPdBits kPassiveCableFirmwareVersion =
    PdNumber("vdo.cable.passive.firmware_version", "Firmware Version", 27, 24);
inline constexpr TPdBits kPassiveCablePlugType =
    PdEnum("vdo.cable.passive.usb_type_c_plug_to_usb_type_c_captive", "USB Type-C plug to USB Type-C/Captive",
           19, 18, kCablePlugTypeNames);
inline constexpr TPdBits kPassiveCableLatency =
    PdEnum("vdo.cable.passive.cable_latency", "Cable Latency", 16, 13, kCableLatencyNames);
inline constexpr TPdBits kPassiveCableTermination = PdEnum(
    "vdo.cable.passive.cable_termination_type", "Cable Termination Type", 12, 11, kPassiveTerminationNames);
inline constexpr TPdBits kPassiveCableUsbSpeed =
    PdEnum("vdo.cable.passive.usb_highest_speed", "USB Highest Speed", 2, 0, kUsbSpeedNames);

// Passive Cable VDO and Active Cable VDO1 (PD 3.x layout): EPR capable, maximum VBUS, current.
inline constexpr TPdBits kPassiveCableEprCapable = PdFlag("vdo.cable.passive.epr_capable", "EPR Capable", 17);
inline constexpr TPdBits kPassiveCableMaxVbus =
    PdEnum("vdo.cable.passive.max_vbus", "Maximum VBUS Voltage", 10, 9, kCableMaxVbusNames);
inline constexpr TPdBits kPassiveCableCurrent =
    PdEnum("vdo.cable.passive.vbus_current", "VBUS Current Handling Capability", 6, 5, kCableCurrentNames);
inline constexpr TPdBits kActiveCableEprCapable = PdFlag("vdo.cable.active.epr_capable", "EPR Capable", 17);
inline constexpr TPdBits kActiveCableMaxVbus =
    PdEnum("vdo.cable.active.max_vbus", "Maximum VBUS Voltage", 10, 9, kCableMaxVbusNames);
inline constexpr TPdBits kActiveCableCurrent =
    PdEnum("vdo.cable.active.vbus_current", "VBUS Current Handling Capability", 6, 5, kCableCurrentNames);

}  // namespace pdf

// The VDM header's parts that decide how the rest of a Vendor_Defined message reads.
inline bool VdmIsStructured(uint32_t vdmHeader) {
    return PdWordValue(pdf::kVdmType, vdmHeader) != 0;
}
inline int VdmCommand(uint32_t vdmHeader) {
    return int(PdWordValue(pdf::kVdmCommand, vdmHeader));
}
inline int VdmCommandType(uint32_t vdmHeader) {
    return int(PdWordValue(pdf::kVdmCommandType, vdmHeader));
}
inline uint32_t VdmSvid(uint32_t vdmHeader) {
    return PdWordValue(pdf::kVdmSvid, vdmHeader);
}
inline int VdmVersionMajor(uint32_t vdmHeader) {
    return int(PdWordValue(pdf::kVdmVersionMajor, vdmHeader));
}

// What a cable plug's Discover Identity ACK says about the cable (objects: the VDM header first).
struct TCableRating {
    bool Active = false;
    int MaxMa = 0;  // 3000 or 5000; 0 when the VDO gives no valid value
    int MaxMv = 0;  // 20000, 30000, 40000 or 50000
    bool EprCapable = false;
    // USB Highest Speed (under SVDM 1.0 its signaling field): 0 USB 2.0 only, 1 Gen1, 2 Gen2, 3 and 4
    // USB4 Gen3 and Gen4.
    int UsbSpeed = 0;
    bool Usb4 = false;  // an active cable that says in its VDO2 it carries USB4; a passive one of Gen2 and up
};
// Nothing unless objects are a Discover Identity ACK from a passive or active cable.
bool ReadCableRating(std::span<const uint32_t> objects, TCableRating& rating);
// The same from the cable's ID Header and Cable VDO alone (an e-Marker read without its VDM header);
// svdm1: the cable answered under SVDM 1.0.
bool ReadCableVdos(uint32_t idHeader, uint32_t cableVdo, bool svdm1, TCableRating& rating);
// The same with an active cable's VDO2 (0 when it sent none).
bool ReadCableVdos(uint32_t idHeader, uint32_t cableVdo, uint32_t cableVdo2, bool svdm1,
                   TCableRating& rating);

// The Extended_Control type of an Extended_Control message's objects (extended header first).
int ExtendedControlTypeOf(std::span<const uint32_t> objects);
// The data block of an extended message's objects (after the two bytes of the extended header).
std::vector<uint8_t> ExtendedData(std::span<const uint32_t> objects);

}  // namespace tq
