#include "pd/pd_object_tables.h"

#include <array>
#include <string_view>

#include "misc/number_text.h"

namespace tq {

namespace {

using SV = std::string_view;

// Message header: USB PD R3.2, Table 6.1.
constexpr std::array<SV, 4> kRevisions = {"Revision 1.0", "Revision 2.0", "Revision 3.x", "Reserved"};
constexpr std::array<SV, 2> kDataRoles = {"UFP", "DFP"};
constexpr std::array<SV, 2> kPowerRoles = {"Sink", "Source"};
constexpr std::array<SV, 2> kCablePlug = {"from a DFP or UFP", "from a Cable Plug or VPD"};

const TPdBits kHeader[] = {
    PdFlag("Extended", 15),
    PdNumber("Number of Data Objects", 14, 12),
    PdNumber("MessageID", 11, 9),
    PdEnum("Port Power Role", 8, 8, kPowerRoles),
    PdEnum("Specification Revision", 7, 6, kRevisions),
    PdEnum("Port Data Role", 5, 5, kDataRoles),
    PdHexField("Message Type", 4, 0, 2),
};

const TPdBits kCableHeader[] = {
    PdFlag("Extended", 15),
    PdNumber("Number of Data Objects", 14, 12),
    PdNumber("MessageID", 11, 9),
    PdEnum("Cable Plug", 8, 8, kCablePlug),
    PdEnum("Specification Revision", 7, 6, kRevisions),
    PdReserved(5, 5),
    PdHexField("Message Type", 4, 0, 2),
};

// Extended message header: USB PD R3.2, section 6.2.1.2 (16 bits before the data block).
const TPdBits kExtendedHeader[] = {
    PdFlag("Chunked", 15), PdNumber("Chunk Number", 14, 11), PdFlag("Request Chunk", 10),
    PdReserved(9, 9),      PdNumber("Data Size", 8, 0),
};

// Fixed Supply PDO - Source: USB PD R3.2, Table 6.9; peak current: Table 6.10.
constexpr std::array<SV, 4> kFixedPeak = {
    "peak equals the maximum current", "overload 150% for 1 ms @ 5% duty cycle",
    "overload 125% for 2 ms, 150% for 1 ms", "overload 200% for 1 ms, 175% for 2 ms, 150% for 10 ms"};
const TPdBits kFixedSource[] = {
    PdFlag("Dual-Role Power", 29),
    PdFlag("USB Suspend Supported", 28),
    PdFlag("Unconstrained Power", 27),
    PdFlag("USB Communications Capable", 26),
    PdFlag("Dual-Role Data", 25),
    PdFlag("Unchunked Extended Messages Supported", 24),
    PdFlag("EPR Mode Capable", 23),
    PdReserved(22, 22),
    PdEnum("Peak Current", 21, 20, kFixedPeak),
    PdUnits("Voltage", 19, 10, 50, "V"),
    PdUnits("Maximum Current", 9, 0, 10, "A"),
};

// Fixed Supply PDO - Sink: USB PD R3.2, Table 6.17.
constexpr std::array<SV, 4> kFastRoleSwap = {"Fast Swap not supported", "Default USB Power", "1.5 A @ 5 V",
                                             "3.0 A @ 5 V"};
const TPdBits kFixedSink[] = {
    PdFlag("Dual-Role Power", 29),
    PdFlag("Higher Capability", 28),
    PdFlag("Unconstrained Power", 27),
    PdFlag("USB Communications Capable", 26),
    PdFlag("Dual-Role Data", 25),
    PdEnum("Fast Role Swap required USB Type-C Current", 24, 23, kFastRoleSwap),
    PdReserved(22, 20),
    PdUnits("Voltage", 19, 10, 50, "V"),
    PdUnits("Operational Current", 9, 0, 10, "A"),
};

// Variable Supply (non-Battery) PDO: Source Table 6.11, Sink Table 6.18 (USB PD R3.2).
const TPdBits kVariableSource[] = {
    PdUnits("Maximum Voltage", 29, 20, 50, "V"),
    PdUnits("Minimum Voltage", 19, 10, 50, "V"),
    PdUnits("Maximum Current", 9, 0, 10, "A"),
};
const TPdBits kVariableSink[] = {
    PdUnits("Maximum Voltage", 29, 20, 50, "V"),
    PdUnits("Minimum Voltage", 19, 10, 50, "V"),
    PdUnits("Operational Current", 9, 0, 10, "A"),
};

// Battery Supply PDO: Source Table 6.12, Sink Table 6.19 (USB PD R3.2); power in 250 mW.
const TPdBits kBatterySource[] = {
    PdUnits("Maximum Voltage", 29, 20, 50, "V"),
    PdUnits("Minimum Voltage", 19, 10, 50, "V"),
    PdUnits("Maximum Allowable Power", 9, 0, 250, "W"),
};
const TPdBits kBatterySink[] = {
    PdUnits("Maximum Voltage", 29, 20, 50, "V"),
    PdUnits("Minimum Voltage", 19, 10, 50, "V"),
    PdUnits("Operational Power", 9, 0, 250, "W"),
};

// APDO types, bits 29..28 of an augmented power object (USB PD R3.2, Table 6.8).
constexpr std::array<SV, 4> kApdoTypes = {"SPR Programmable Power Supply", "EPR Adjustable Voltage Supply",
                                          "SPR Adjustable Voltage Supply", "Reserved"};

// SPR PPS APDO: Source Table 6.13, Sink Table 6.20 (USB PD R3.2).
const TPdBits kSprPpsSource[] = {
    PdEnum("APDO Type", 29, 28, kApdoTypes),
    PdFlag("PPS Power Limited", 27),
    PdReserved(26, 25),
    PdUnits("Maximum Voltage", 24, 17, 100, "V"),
    PdReserved(16, 16),
    PdUnits("Minimum Voltage", 15, 8, 100, "V"),
    PdReserved(7, 7),
    PdUnits("Maximum Current", 6, 0, 50, "A"),
};
const TPdBits kSprPpsSink[] = {
    PdEnum("APDO Type", 29, 28, kApdoTypes),      PdReserved(27, 25),
    PdUnits("Maximum Voltage", 24, 17, 100, "V"), PdReserved(16, 16),
    PdUnits("Minimum Voltage", 15, 8, 100, "V"),  PdReserved(7, 7),
    PdUnits("Maximum Current", 6, 0, 50, "A"),
};

// SPR AVS APDO: Source Table 6.14, Sink Table 6.21 (USB PD R3.2): the current it gives from 9 V
// to 15 V and from 15 V to 20 V (0 there: no 20 V range).
const TPdBits kSprAvsSource[] = {
    PdEnum("APDO Type", 29, 28, kApdoTypes),
    PdEnum("Peak Current", 27, 26, kFixedPeak),
    PdReserved(25, 20),
    PdUnits("Maximum Current 15V", 19, 10, 10, "A"),
    PdUnits("Maximum Current 20V", 9, 0, 10, "A"),
};
const TPdBits kSprAvsSink[] = {
    PdEnum("APDO Type", 29, 28, kApdoTypes),
    PdReserved(27, 20),
    PdUnits("Maximum Current 15V", 19, 10, 10, "A"),
    PdUnits("Maximum Current 20V", 9, 0, 10, "A"),
};

// EPR AVS APDO: Source Table 6.15, Sink Table 6.22 (USB PD R3.2); PDP in whole watts.
const TPdBits kEprAvsSource[] = {
    PdEnum("APDO Type", 29, 28, kApdoTypes),      PdEnum("Peak Current", 27, 26, kFixedPeak),
    PdUnits("Maximum Voltage", 25, 17, 100, "V"), PdReserved(16, 16),
    PdUnits("Minimum Voltage", 15, 8, 100, "V"),  PdUnits("PDP", 7, 0, 1000, "W", 0),
};
const TPdBits kEprAvsSink[] = {
    PdEnum("APDO Type", 29, 28, kApdoTypes),      PdReserved(27, 26),
    PdUnits("Maximum Voltage", 25, 17, 100, "V"), PdReserved(16, 16),
    PdUnits("Minimum Voltage", 15, 8, 100, "V"),  PdUnits("PDP", 7, 0, 1000, "W", 0),
};

const TPdBits kReservedApdo[] = {
    PdEnum("APDO Type", 29, 28, kApdoTypes),
    PdHexField("Contents", 27, 0, 7),
};

// Request objects share bits 31..22 (USB PD R3.2, Tables 6.23 to 6.26). The Object Position has four
// bits since Revision 3.1: positions 8 and up point into the EPR part of the capabilities.
// Fixed and Variable RDO: Table 6.23. Bit 27 was the GiveBack flag, deprecated.
const TPdBits kFixedRequest[] = {
    PdNumber("Object Position", 31, 28),
    PdFlag("GiveBack (deprecated)", 27),
    PdFlag("Capability Mismatch", 26),
    PdFlag("USB Communications Capable", 25),
    PdFlag("No USB Suspend", 24),
    PdFlag("Unchunked Extended Messages Supported", 23),
    PdFlag("EPR Mode Capable", 22),
    PdReserved(21, 20),
    PdUnits("Operating Current", 19, 10, 10, "A"),
    PdUnits("Maximum Operating Current", 9, 0, 10, "A"),
};

// Battery RDO: Table 6.24, power in 250 mW.
const TPdBits kBatteryRequest[] = {
    PdNumber("Object Position", 31, 28),
    PdFlag("GiveBack (deprecated)", 27),
    PdFlag("Capability Mismatch", 26),
    PdFlag("USB Communications Capable", 25),
    PdFlag("No USB Suspend", 24),
    PdFlag("Unchunked Extended Messages Supported", 23),
    PdFlag("EPR Mode Capable", 22),
    PdReserved(21, 20),
    PdUnits("Operating Power", 19, 10, 250, "W"),
    PdUnits("Maximum Operating Power", 9, 0, 250, "W"),
};

// PPS RDO: Table 6.25, output voltage in 20 mV over bits 20..9.
const TPdBits kPpsRequest[] = {
    PdNumber("Object Position", 31, 28),
    PdReserved(27, 27),
    PdFlag("Capability Mismatch", 26),
    PdFlag("USB Communications Capable", 25),
    PdFlag("No USB Suspend", 24),
    PdFlag("Unchunked Extended Messages Supported", 23),
    PdFlag("EPR Mode Capable", 22),
    PdReserved(21, 21),
    PdUnits("Output Voltage", 20, 9, 20, "V"),
    PdReserved(8, 7),
    PdUnits("Operating Current", 6, 0, 50, "A"),
};

// AVS RDO: Table 6.26, output voltage in 25 mV (its two lowest bits are zero: 100 mV steps).
const TPdBits kAvsRequest[] = {
    PdNumber("Object Position", 31, 28),
    PdReserved(27, 27),
    PdFlag("Capability Mismatch", 26),
    PdFlag("USB Communications Capable", 25),
    PdFlag("No USB Suspend", 24),
    PdFlag("Unchunked Extended Messages Supported", 23),
    PdFlag("EPR Mode Capable", 22),
    PdReserved(21, 21),
    PdUnits("Output Voltage", 20, 9, 25, "V"),
    PdReserved(8, 7),
    PdUnits("Operating Current", 6, 0, 50, "A"),
};

// BIST Data Object: USB PD R3.2, Table 6.27.
constexpr std::array<SV, 11> kBistModes = {"Reserved",
                                           "Reserved",
                                           "Reserved",
                                           "Reserved",
                                           "Reserved",
                                           "BIST Carrier Mode",
                                           "Reserved",
                                           "Reserved",
                                           "BIST Test Data",
                                           "BIST Shared Test Mode Entry",
                                           "BIST Shared Test Mode Exit"};
const TPdBits kBist[] = {
    PdEnum("BIST Mode", 31, 28, kBistModes),
    PdReserved(27, 0),
};

// Battery Status Data Object: USB PD R3.2, section 6.4.5 (capacity in 0.1 Wh, 0xFFFF unknown).
std::string CapacityMeaning(uint32_t value) {
    return value == 0xFFFF ? "Battery's SOC unknown" : "";
}
constexpr std::array<SV, 4> kChargingStatus = {"Battery is Charging", "Battery is Discharging",
                                               "Battery is Idle", "Reserved"};
const TPdBits kBatteryStatus[] = {
    WithMeaning(PdUnits("Battery Present Capacity", 31, 16, 100, "Wh", 1), CapacityMeaning),
    PdReserved(15, 12),
    PdEnum("Battery Charging Status", 11, 10, kChargingStatus),
    PdFlag("Battery is present", 9),
    PdFlag("Invalid Battery reference", 8),
    PdReserved(7, 0),
};

// Alert Data Object: USB PD R3.2, section 6.4.6.
constexpr std::array<SV, 5> kExtendedAlerts = {"Reserved", "Power state change", "Power button press",
                                               "Power button release", "Controller initiated wake"};
const TPdBits kAlert[] = {
    PdFlag("Extended Alert Event", 31),
    PdFlag("Over-Voltage Protection event", 30),
    PdFlag("Source Input Change Event", 29),
    PdFlag("Operating Condition Change", 28),
    PdFlag("Over-Temperature Protection event", 27),
    PdFlag("Over-Current Protection event", 26),
    PdFlag("Battery Status Change Event", 25),
    PdReserved(24, 24),
    PdHexField("Fixed Batteries", 23, 20, 1),
    PdHexField("Hot Swappable Batteries", 19, 16, 1),
    PdReserved(15, 4),
    PdEnum("Extended Alert Event Type", 3, 0, kExtendedAlerts),
};

// Country Code Data Object: USB PD R3.2, section 6.4.7 (two ISO 3166 letters).
const TPdBits kCountryCode[] = {
    {.Name = "Country Code", .HighBit = 31, .LowBit = 16, .Kind = TPdValue::Ascii},
    PdReserved(15, 0),
};

// Enter_USB Data Object: USB PD R3.2, section 6.4.8.
constexpr std::array<SV, 3> kUsbModes = {"USB 2.0", "USB 3.2", "USB4"};
constexpr std::array<SV, 5> kCableSpeeds = {"USB 2.0 only", "USB 3.2 Gen1", "USB 3.2 Gen2 and USB4 Gen2",
                                            "USB4 Gen3", "USB4 Gen4"};
constexpr std::array<SV, 4> kCableTypes = {"Passive", "Active Re-timer", "Active Re-driver",
                                           "Optically Isolated"};
constexpr std::array<SV, 4> kCableCurrents = {"VBUS is not supported", "Reserved", "3 A", "5 A"};
const TPdBits kEnterUsb[] = {
    PdReserved(31, 31),
    PdEnum("USB Mode", 30, 28, kUsbModes),
    PdReserved(27, 27),
    PdFlag("USB4 DRD", 26),
    PdFlag("USB3 DRD", 25),
    PdReserved(24, 24),
    PdEnum("Cable Speed", 23, 21, kCableSpeeds),
    PdEnum("Cable Type", 20, 19, kCableTypes),
    PdEnum("Cable Current", 18, 17, kCableCurrents),
    PdFlag("PCIe Support", 16),
    PdFlag("DP Support", 15),
    PdFlag("TBT Support", 14),
    PdFlag("Host Present", 13),
    PdReserved(12, 0),
};

// EPR Mode Data Object: USB PD R3.2, section 6.4.10. The Data byte is the sink's operational PDP
// on Enter and the cause on Enter Failed.
constexpr std::array<SV, 6> kEprActions = {"Reserved",        "Enter",        "Enter Acknowledged",
                                           "Enter Succeeded", "Enter Failed", "Exit"};
const TPdBits kEprMode[] = {
    PdEnum("Action", 31, 24, kEprActions),
    PdHexField("Data", 23, 16, 2),
    PdReserved(15, 0),
};

// Source_Info Data Object: USB PD R3.2, section 6.4.11; PDPs in whole watts.
constexpr std::array<SV, 2> kPortTypes = {"Managed Capability Port", "Guaranteed Capability Port"};
const TPdBits kSourceInfo[] = {
    PdEnum("Port Type", 31, 31, kPortTypes),           PdReserved(30, 24),
    PdUnits("Port Maximum PDP", 23, 16, 1000, "W", 0), PdUnits("Port Present PDP", 15, 8, 1000, "W", 0),
    PdUnits("Port Reported PDP", 7, 0, 1000, "W", 0),
};

// Revision Message Data Object: USB PD R3.2, section 6.4.12.
const TPdBits kRevision[] = {
    PdNumber("Revision.major", 31, 28),
    PdNumber("Revision.minor", 27, 24),
    PdNumber("Version.major", 23, 20),
    PdNumber("Version.minor", 19, 16),
    PdReserved(15, 0),
};

std::string Volts(int64_t count, int32_t step) {
    return PdScaled(count, step, 2, "V");
}
std::string Amps(int64_t count, int32_t step) {
    return PdScaled(count, step, 2, "A");
}
std::string Watts(int64_t count, int32_t step) {
    return PdScaled(count, step, 2, "W");
}

std::string Range(int64_t low, int64_t high, int32_t step) {
    return FormatMilli(low * step, 2) + "-" + Volts(high, step);
}

uint32_t Bits(uint32_t word, int high, int low) {
    return (word >> low) & ((1u << (high - low + 1)) - 1);
}

}  // namespace

TPdTable PdHeaderTable() {
    return kHeader;
}
TPdTable PdCableHeaderTable() {
    return kCableHeader;
}
TPdTable PdExtendedHeaderTable() {
    return kExtendedHeader;
}

TPdoType PdoTypeOf(uint32_t pdo) {
    switch (pdo >> 30) {
        case 0:
            return TPdoType::Fixed;
        case 1:
            return TPdoType::Battery;
        case 2:
            return TPdoType::Variable;
        default:
            switch ((pdo >> 28) & 3) {
                case 0:
                    return TPdoType::SprPps;
                case 1:
                    return TPdoType::EprAvs;
                case 2:
                    return TPdoType::SprAvs;
                default:
                    return TPdoType::ReservedApdo;
            }
    }
}

std::string_view PdoTypeName(TPdoType type) {
    constexpr std::array<SV, 7> names = {"Fixed",   "Battery", "Variable",     "SPR PPS",
                                         "EPR AVS", "SPR AVS", "Reserved APDO"};
    return names[size_t(type)];
}

TPdTable PdoTable(uint32_t pdo, bool sink) {
    switch (PdoTypeOf(pdo)) {
        case TPdoType::Fixed:
            return sink ? TPdTable(kFixedSink) : TPdTable(kFixedSource);
        case TPdoType::Battery:
            return sink ? TPdTable(kBatterySink) : TPdTable(kBatterySource);
        case TPdoType::Variable:
            return sink ? TPdTable(kVariableSink) : TPdTable(kVariableSource);
        case TPdoType::SprPps:
            return sink ? TPdTable(kSprPpsSink) : TPdTable(kSprPpsSource);
        case TPdoType::EprAvs:
            return sink ? TPdTable(kEprAvsSink) : TPdTable(kEprAvsSource);
        case TPdoType::SprAvs:
            return sink ? TPdTable(kSprAvsSink) : TPdTable(kSprAvsSource);
        case TPdoType::ReservedApdo:
            break;
    }
    return kReservedApdo;
}

std::string PdoSummary(uint32_t pdo) {
    const TPdoType type = PdoTypeOf(pdo);
    const std::string name(PdoTypeName(type));
    switch (type) {
        case TPdoType::Fixed:
            return name + " " + Volts(Bits(pdo, 19, 10), 50) + " " + Amps(Bits(pdo, 9, 0), 10);
        case TPdoType::Variable:
            return name + " " + Range(Bits(pdo, 19, 10), Bits(pdo, 29, 20), 50) + " " +
                   Amps(Bits(pdo, 9, 0), 10);
        case TPdoType::Battery:
            return name + " " + Range(Bits(pdo, 19, 10), Bits(pdo, 29, 20), 50) + " " +
                   Watts(Bits(pdo, 9, 0), 250);
        case TPdoType::SprPps:
            return name + " " + Range(Bits(pdo, 15, 8), Bits(pdo, 24, 17), 100) + " " +
                   Amps(Bits(pdo, 6, 0), 50);
        case TPdoType::EprAvs:
            return name + " " + Range(Bits(pdo, 15, 8), Bits(pdo, 25, 17), 100) + " " +
                   PdScaled(Bits(pdo, 7, 0), 1000, 0, "W");
        case TPdoType::SprAvs:
            return name + " 15 V " + Amps(Bits(pdo, 19, 10), 10) + ", 20 V " + Amps(Bits(pdo, 9, 0), 10);
        case TPdoType::ReservedApdo:
            break;
    }
    return name;
}

TPdTable RequestTable(TPdoType pointedAt) {
    switch (pointedAt) {
        case TPdoType::Battery:
            return kBatteryRequest;
        case TPdoType::SprPps:
            return kPpsRequest;
        case TPdoType::SprAvs:
        case TPdoType::EprAvs:
            return kAvsRequest;
        default:
            return kFixedRequest;
    }
}

std::string RequestSummary(uint32_t rdo, TPdoType pointedAt) {
    const std::string head = "position " + std::to_string(RequestPosition(rdo)) + ", ";
    switch (pointedAt) {
        case TPdoType::Battery:
            return head + Watts(Bits(rdo, 19, 10), 250) + " (max " + Watts(Bits(rdo, 9, 0), 250) + ")";
        case TPdoType::SprPps:
            return head + Volts(Bits(rdo, 20, 9), 20) + " " + Amps(Bits(rdo, 6, 0), 50);
        case TPdoType::SprAvs:
        case TPdoType::EprAvs:
            return head + Volts(Bits(rdo, 20, 9), 25) + " " + Amps(Bits(rdo, 6, 0), 50);
        default:
            return head + Amps(Bits(rdo, 19, 10), 10) + " (max " + Amps(Bits(rdo, 9, 0), 10) + ")";
    }
}

TPdTable BistTable() {
    return kBist;
}
TPdTable BatteryStatusTable() {
    return kBatteryStatus;
}
TPdTable AlertTable() {
    return kAlert;
}
TPdTable CountryCodeTable() {
    return kCountryCode;
}
TPdTable EnterUsbTable() {
    return kEnterUsb;
}
TPdTable EprModeTable() {
    return kEprMode;
}
TPdTable SourceInfoTable() {
    return kSourceInfo;
}
TPdTable RevisionTable() {
    return kRevision;
}

}  // namespace tq

namespace tq {

TPdField PdoNode(int position, uint32_t pdo, bool sink) {
    // EPR capabilities fill unused SPR positions (up to 7) with zero objects.
    if (pdo == 0) return {"PDO " + std::to_string(position), PdHex(pdo, 8), "empty position", {}};
    TPdField node{"PDO " + std::to_string(position), PdHex(pdo, 8), PdoSummary(pdo), {}};
    AddPdFields(node.Children, PdoTable(pdo, sink), pdo);
    return node;
}

}  // namespace tq
