#pragma once
// Names of USB PD R3.2 messages as the standard spells them (with underscores): control, data and
// extended message types, and the types of Extended_Control.
#include <cstdint>
#include <string_view>

namespace tq {

enum class TPdMessageClass : int { Control, Data, Extended };

// The name of a message type (header bits 4..0) of a class; "Reserved" for a type without one.
std::string_view PdMessageName(TPdMessageClass kind, int type);

// The class of a message from its header: Extended bit, then the object count.
TPdMessageClass PdMessageClassOf(uint16_t header);

// Data message types the full decode treats apart (USB PD R3.2, Table 6.6).
inline constexpr int kPdSourceCapabilities = 0x01;
inline constexpr int kPdRequest = 0x02;
inline constexpr int kPdBist = 0x03;
inline constexpr int kPdSinkCapabilities = 0x04;
inline constexpr int kPdBatteryStatus = 0x05;
inline constexpr int kPdAlert = 0x06;
inline constexpr int kPdGetCountryInfo = 0x07;
inline constexpr int kPdEnterUsb = 0x08;
inline constexpr int kPdEprRequest = 0x09;
inline constexpr int kPdEprMode = 0x0A;
inline constexpr int kPdSourceInfo = 0x0B;
inline constexpr int kPdRevision = 0x0C;
inline constexpr int kPdVendorDefined = 0x0F;

// Extended message types (USB PD R3.2, Table 6.53).
inline constexpr int kPdSourceCapabilitiesExtended = 0x01;
inline constexpr int kPdStatus = 0x02;
inline constexpr int kPdGetBatteryCap = 0x03;
inline constexpr int kPdGetBatteryStatus = 0x04;
inline constexpr int kPdBatteryCapabilities = 0x05;
inline constexpr int kPdGetManufacturerInfo = 0x06;
inline constexpr int kPdManufacturerInfo = 0x07;
inline constexpr int kPdSecurityRequest = 0x08;
inline constexpr int kPdSecurityResponse = 0x09;
inline constexpr int kPdFirmwareUpdateRequest = 0x0A;
inline constexpr int kPdFirmwareUpdateResponse = 0x0B;
inline constexpr int kPdPpsStatus = 0x0C;
inline constexpr int kPdCountryInfo = 0x0D;
inline constexpr int kPdCountryCodes = 0x0E;
inline constexpr int kPdSinkCapabilitiesExtended = 0x0F;
inline constexpr int kPdExtendedControl = 0x10;
inline constexpr int kPdEprSourceCapabilities = 0x11;
inline constexpr int kPdEprSinkCapabilities = 0x12;
inline constexpr int kPdVendorDefinedExtended = 0x1E;

}  // namespace tq
