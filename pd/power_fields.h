#pragma once
// The fields of power data objects (PDO, APDO) and request data objects (RDO): one entry per field,
// shared by every layout that has it. The full decode's tables list these entries, and the typed
// readings of pd/power_objects.h are made of them, so a bit position is written here only.
#include <array>
#include <string_view>

#include "pd/pd_fields.h"

namespace tq {

inline constexpr std::array<std::string_view, 4> kPdoPeakCurrentNames = {
    "peak equals the maximum current", "overload 150% for 1 ms @ 5% duty cycle",
    "overload 125% for 2 ms, 150% for 1 ms", "overload 200% for 1 ms, 175% for 2 ms, 150% for 10 ms"};
inline constexpr std::array<std::string_view, 4> kFastRoleSwapNames = {
    "Fast Swap not supported", "Default USB Power", "1.5 A @ 5 V", "3.0 A @ 5 V"};
inline constexpr std::array<std::string_view, 4> kApdoTypeNames = {
    "SPR Programmable Power Supply", "EPR Adjustable Voltage Supply", "SPR Adjustable Voltage Supply",
    "Reserved"};

namespace pdf {

// Every power object: its kind, bits 31..30 (Fixed, Battery, Variable, Augmented).
inline constexpr TPdBits kPdoKind = PdNumber("pdo.kind", "Kind", 31, 30);

// Fixed Supply PDO (USB PD R3.2, Table 6.9 source, Table 6.17 sink).
inline constexpr TPdBits kFixedDualRolePower = PdFlag("pdo.fixed.dual_role_power", "Dual-Role Power", 29);
inline constexpr TPdBits kFixedUsbSuspend = PdFlag("pdo.fixed.usb_suspend", "USB Suspend Supported", 28);
inline constexpr TPdBits kFixedHigherCapability =
    PdFlag("pdo.fixed.sink.higher_capability", "Higher Capability", 28);
inline constexpr TPdBits kFixedUnconstrained = PdFlag("pdo.fixed.unconstrained", "Unconstrained Power", 27);
inline constexpr TPdBits kFixedUsbCommunications =
    PdFlag("pdo.fixed.usb_communications", "USB Communications Capable", 26);
inline constexpr TPdBits kFixedDualRoleData = PdFlag("pdo.fixed.dual_role_data", "Dual-Role Data", 25);
inline constexpr TPdBits kFixedUnchunked =
    PdFlag("pdo.fixed.unchunked_extended", "Unchunked Extended Messages Supported", 24);
inline constexpr TPdBits kFixedEprCapable = PdFlag("pdo.fixed.epr_capable", "EPR Mode Capable", 23);
inline constexpr TPdBits kFixedReserved22 = PdReserved("pdo.fixed.reserved_22_22", 22, 22);
inline constexpr TPdBits kFixedPeakCurrent =
    PdEnum("pdo.fixed.peak_current", "Peak Current", 21, 20, kPdoPeakCurrentNames);
inline constexpr TPdBits kFixedFastRoleSwap =
    PdEnum("pdo.fixed.sink.fast_role_swap", "Fast Role Swap required USB Type-C Current", 24, 23,
           kFastRoleSwapNames);
inline constexpr TPdBits kFixedSinkReserved = PdReserved("pdo.fixed.sink.reserved_22_20", 22, 20);
inline constexpr TPdBits kFixedVoltage = PdUnits("pdo.fixed.voltage", "Voltage", 19, 10, 50, "V");
inline constexpr TPdBits kFixedMaxCurrent =
    PdUnits("pdo.fixed.max_current", "Maximum Current", 9, 0, 10, "A");
inline constexpr TPdBits kFixedOperationalCurrent =
    PdUnits("pdo.fixed.sink.operational_current", "Operational Current", 9, 0, 10, "A");

// Variable Supply PDO (Tables 6.11 and 6.18).
inline constexpr TPdBits kVariableMaxVoltage =
    PdUnits("pdo.variable.max_voltage", "Maximum Voltage", 29, 20, 50, "V");
inline constexpr TPdBits kVariableMinVoltage =
    PdUnits("pdo.variable.min_voltage", "Minimum Voltage", 19, 10, 50, "V");
inline constexpr TPdBits kVariableMaxCurrent =
    PdUnits("pdo.variable.max_current", "Maximum Current", 9, 0, 10, "A");
inline constexpr TPdBits kVariableOperationalCurrent =
    PdUnits("pdo.variable.sink.operational_current", "Operational Current", 9, 0, 10, "A");

// Battery Supply PDO (Tables 6.12 and 6.19), power in 250 mW.
inline constexpr TPdBits kBatteryMaxVoltage =
    PdUnits("pdo.battery.max_voltage", "Maximum Voltage", 29, 20, 50, "V");
inline constexpr TPdBits kBatteryMinVoltage =
    PdUnits("pdo.battery.min_voltage", "Minimum Voltage", 19, 10, 50, "V");
inline constexpr TPdBits kBatteryMaxPower =
    PdUnits("pdo.battery.max_power", "Maximum Allowable Power", 9, 0, 250, "W");
inline constexpr TPdBits kBatteryOperationalPower =
    PdUnits("pdo.battery.sink.operational_power", "Operational Power", 9, 0, 250, "W");

// Augmented PDO: its type, bits 29..28 (Table 6.8).
inline constexpr TPdBits kApdoType = PdEnum("apdo.type", "APDO Type", 29, 28, kApdoTypeNames);

// SPR PPS APDO (Tables 6.13 and 6.20).
inline constexpr TPdBits kPpsPowerLimited = PdFlag("apdo.pps.power_limited", "PPS Power Limited", 27);
inline constexpr TPdBits kPpsReserved26 = PdReserved("apdo.pps.reserved_26_25", 26, 25);
inline constexpr TPdBits kPpsSinkReserved27 = PdReserved("apdo.pps.sink.reserved_27_25", 27, 25);
inline constexpr TPdBits kPpsMaxVoltage =
    PdUnits("apdo.pps.max_voltage", "Maximum Voltage", 24, 17, 100, "V");
inline constexpr TPdBits kPpsReserved16 = PdReserved("apdo.pps.reserved_16_16", 16, 16);
inline constexpr TPdBits kPpsMinVoltage = PdUnits("apdo.pps.min_voltage", "Minimum Voltage", 15, 8, 100, "V");
inline constexpr TPdBits kPpsReserved7 = PdReserved("apdo.pps.reserved_7_7", 7, 7);
inline constexpr TPdBits kPpsMaxCurrent = PdUnits("apdo.pps.max_current", "Maximum Current", 6, 0, 50, "A");

// SPR AVS APDO (Tables 6.14 and 6.21): the current from 9 V to 15 V and from 15 V to 20 V (0: no
// range above 15 V).
inline constexpr TPdBits kSprAvsPeakCurrent =
    PdEnum("apdo.avs.spr.peak_current", "Peak Current", 27, 26, kPdoPeakCurrentNames);
inline constexpr TPdBits kSprAvsReserved = PdReserved("apdo.avs.spr.reserved_25_20", 25, 20);
inline constexpr TPdBits kSprAvsSinkReserved = PdReserved("apdo.avs.spr.sink.reserved_27_20", 27, 20);
inline constexpr TPdBits kSprAvsMaxCurrent15 =
    PdUnits("apdo.avs.spr.max_current_15v", "Maximum Current 9–15 V", 19, 10, 10, "A");
inline constexpr TPdBits kSprAvsMaxCurrent20 =
    PdUnits("apdo.avs.spr.max_current_20v", "Maximum Current 15–20 V", 9, 0, 10, "A");

// EPR AVS APDO (Tables 6.15 and 6.22), PDP in whole watts.
inline constexpr TPdBits kEprAvsPeakCurrent =
    PdEnum("apdo.avs.epr.peak_current", "Peak Current", 27, 26, kPdoPeakCurrentNames);
inline constexpr TPdBits kEprAvsSinkReserved = PdReserved("apdo.avs.epr.sink.reserved_27_26", 27, 26);
inline constexpr TPdBits kEprAvsMaxVoltage =
    PdUnits("apdo.avs.epr.max_voltage", "Maximum Voltage", 25, 17, 100, "V");
inline constexpr TPdBits kEprAvsReserved16 = PdReserved("apdo.avs.epr.reserved_16_16", 16, 16);
inline constexpr TPdBits kEprAvsMinVoltage =
    PdUnits("apdo.avs.epr.min_voltage", "Minimum Voltage", 15, 8, 100, "V");
inline constexpr TPdBits kEprAvsPdp = PdUnits("apdo.avs.epr.pdp", "PDP", 7, 0, 1000, "W", 0);

inline constexpr TPdBits kReservedApdoContents = PdHexField("apdo.reserved.contents", "Contents", 27, 0, 7);

// Request data objects share bits 31..22 (Tables 6.23 to 6.26). The Object Position has four bits
// since Revision 3.1: positions 8 and up point into the EPR part of the capabilities.
inline constexpr TPdBits kRdoPosition = PdNumber("rdo.position", "Object Position", 31, 28);
inline constexpr TPdBits kRdoGiveBack = PdFlag("rdo.giveback", "GiveBack (deprecated)", 27);
inline constexpr TPdBits kRdoReserved27 = PdReserved("rdo.reserved_27_27", 27, 27);
inline constexpr TPdBits kRdoCapabilityMismatch =
    PdFlag("rdo.capability_mismatch", "Capability Mismatch", 26);
inline constexpr TPdBits kRdoUsbCommunications =
    PdFlag("rdo.usb_communications", "USB Communications Capable", 25);
inline constexpr TPdBits kRdoNoUsbSuspend = PdFlag("rdo.no_usb_suspend", "No USB Suspend", 24);
inline constexpr TPdBits kRdoUnchunked =
    PdFlag("rdo.unchunked_extended", "Unchunked Extended Messages Supported", 23);
inline constexpr TPdBits kRdoEprCapable = PdFlag("rdo.epr_capable", "EPR Mode Capable", 22);
inline constexpr TPdBits kRdoReserved21 = PdReserved("rdo.reserved_21_20", 21, 20);
inline constexpr TPdBits kRdoReserved21Only = PdReserved("rdo.reserved_21_21", 21, 21);
inline constexpr TPdBits kRdoReserved8 = PdReserved("rdo.reserved_8_7", 8, 7);
inline constexpr TPdBits kRdoReserved22R30 = PdReserved("rdo.pps.r30.reserved_22_20", 22, 20);

// Fixed and Variable RDO (Table 6.23).
inline constexpr TPdBits kRdoOperatingCurrent =
    PdUnits("rdo.fixed.operating_current", "Operating Current", 19, 10, 10, "A");
inline constexpr TPdBits kRdoMaxCurrent =
    PdUnits("rdo.fixed.max_current", "Maximum Operating Current", 9, 0, 10, "A");
// Battery RDO (Table 6.24), power in 250 mW.
inline constexpr TPdBits kRdoOperatingPower =
    PdUnits("rdo.battery.operating_power", "Operating Power", 19, 10, 250, "W");
inline constexpr TPdBits kRdoMaxPower =
    PdUnits("rdo.battery.max_power", "Maximum Operating Power", 9, 0, 250, "W");
// PPS RDO (Table 6.25): output voltage in 20 mV.
inline constexpr TPdBits kRdoPpsVoltage = PdUnits("rdo.pps.voltage", "Output Voltage", 20, 9, 20, "V");
inline constexpr TPdBits kRdoPpsCurrent = PdUnits("rdo.pps.current", "Operating Current", 6, 0, 50, "A");
// The PPS RDO of Revision 3.0: the output voltage in bits 19..9 (bit 20 reserved). The program's
// heuristic reads a request this way when the capture holds no offer to read it against.
inline constexpr TPdBits kRdoPpsVoltageR30 = PdUnits("rdo.pps.r30.voltage", "Output Voltage", 19, 9, 20, "V");
// AVS RDO (Table 6.26): output voltage in 25 mV (its two lowest bits are zero: 100 mV steps).
inline constexpr TPdBits kRdoAvsVoltage = PdUnits("rdo.avs.voltage", "Output Voltage", 20, 9, 25, "V");
inline constexpr TPdBits kRdoAvsCurrent = PdUnits("rdo.avs.current", "Operating Current", 6, 0, 50, "A");

}  // namespace pdf

}  // namespace tq
