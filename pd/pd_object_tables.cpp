/*
 * Defines one static field table per kind of 32-bit PD data object and for the extended message
 * header, chooses among them for a given power or request object, and writes one-line summaries of
 * those objects. A PDO chooses its own table from its type bits plus whether a sink sent it; a
 * request object cannot, so the caller passes the type of the PDO it points at. Summaries read
 * numbers through ReadPowerObject and the RDO accessors rather than through the tables, while
 * PdoNode joins a summary with the table's fields into one tree node.
 */
#include "pd/pd_object_tables.h"

#include <array>
#include <string_view>

#include "misc/number_text.h"
#include "pd/alt_mode_fields.h"
#include "pd/message_fields.h"
#include "pd/power_objects.h"

namespace tq {

namespace {

using SV = std::string_view;

// Extended message header: USB PD R3.2, section 6.2.1.2 (16 bits before the data block).
const TPdBits kExtendedHeader[] = {
    pdf::kExtChunked, pdf::kExtChunkNumber, pdf::kExtRequestChunk, pdf::kExtReserved9, pdf::kExtDataSize,
};

using namespace pdf;

// Fixed Supply PDO: source Table 6.9 (peak current: Table 6.10), sink Table 6.17.
const TPdBits kFixedSource[] = {
    kFixedDualRolePower, kFixedUsbSuspend, kFixedUnconstrained, kFixedUsbCommunications,
    kFixedDualRoleData,  kFixedUnchunked,  kFixedEprCapable,    kFixedReserved22,
    kFixedPeakCurrent,   kFixedVoltage,    kFixedMaxCurrent,
};
// The sink Fixed PDO keeps the role, USB and voltage fields, has higher capability, fast role swap
// and a reserved range where the source has suspend, unchunked, EPR and peak current, and reports
// operational rather than maximum current.
const TPdBits kFixedSink[] = {
    kFixedDualRolePower,     kFixedHigherCapability, kFixedUnconstrained,
    kFixedUsbCommunications, kFixedDualRoleData,     kFixedFastRoleSwap,
    kFixedSinkReserved,      kFixedVoltage,          kFixedOperationalCurrent,
};

// Variable Supply (non-Battery) PDO: Source Table 6.11, Sink Table 6.18.
const TPdBits kVariableSource[] = {kVariableMaxVoltage, kVariableMinVoltage, kVariableMaxCurrent};
// Sinks state the current they operate at in place of the source's maximum.
const TPdBits kVariableSink[] = {kVariableMaxVoltage, kVariableMinVoltage, kVariableOperationalCurrent};

// Battery Supply PDO: Source Table 6.12, Sink Table 6.19.
const TPdBits kBatterySource[] = {kBatteryMaxVoltage, kBatteryMinVoltage, kBatteryMaxPower};
// Same swap for battery supplies, in power: operational instead of maximum.
const TPdBits kBatterySink[] = {kBatteryMaxVoltage, kBatteryMinVoltage, kBatteryOperationalPower};

// SPR PPS APDO: Source Table 6.13, Sink Table 6.20.
const TPdBits kSprPpsSource[] = {
    kApdoType,      kPpsPowerLimited, kPpsReserved26, kPpsMaxVoltage,
    kPpsReserved16, kPpsMinVoltage,   kPpsReserved7,  kPpsMaxCurrent,
};
// In the sink PPS APDO the source's Power Limited flag and reserved bits give way to a single
// reserved field.
const TPdBits kSprPpsSink[] = {
    kApdoType,      kPpsSinkReserved27, kPpsMaxVoltage, kPpsReserved16,
    kPpsMinVoltage, kPpsReserved7,      kPpsMaxCurrent,
};

// SPR AVS APDO: Source Table 6.14, Sink Table 6.21.
const TPdBits kSprAvsSource[] = {
    kApdoType, kSprAvsPeakCurrent, kSprAvsReserved, kSprAvsMaxCurrent15, kSprAvsMaxCurrent20,
};
// Sink SPR AVS APDO: a reserved field replaces the source's peak current; the two current limits
// are shared.
const TPdBits kSprAvsSink[] = {kApdoType, kSprAvsSinkReserved, kSprAvsMaxCurrent15, kSprAvsMaxCurrent20};

// EPR AVS APDO: Source Table 6.15, Sink Table 6.22.
const TPdBits kEprAvsSource[] = {
    kApdoType, kEprAvsPeakCurrent, kEprAvsMaxVoltage, kEprAvsReserved16, kEprAvsMinVoltage, kEprAvsPdp,
};
// The EPR AVS sink likewise loses peak current to a reserved field and keeps the voltage range and
// PDP.
const TPdBits kEprAvsSink[] = {
    kApdoType, kEprAvsSinkReserved, kEprAvsMaxVoltage, kEprAvsReserved16, kEprAvsMinVoltage, kEprAvsPdp,
};

// Fallback for APDO subtypes with no defined layout: the APDO type, then the rest of the object as
// one field.
const TPdBits kReservedApdo[] = {kApdoType, kReservedApdoContents};

// Request objects: Fixed and Variable RDO Table 6.23 (bit 27 was the GiveBack flag, deprecated),
// Battery RDO Table 6.24, PPS RDO Table 6.25, AVS RDO Table 6.26.
const TPdBits kFixedRequest[] = {
    kRdoPosition,  kRdoGiveBack,   kRdoCapabilityMismatch, kRdoUsbCommunications, kRdoNoUsbSuspend,
    kRdoUnchunked, kRdoEprCapable, kRdoReserved21,         kRdoOperatingCurrent,  kRdoMaxCurrent,
};
// Battery request: the Fixed request's flags, with operating and maximum power in the two low
// fields instead of currents.
const TPdBits kBatteryRequest[] = {
    kRdoPosition,  kRdoGiveBack,   kRdoCapabilityMismatch, kRdoUsbCommunications, kRdoNoUsbSuspend,
    kRdoUnchunked, kRdoEprCapable, kRdoReserved21,         kRdoOperatingPower,    kRdoMaxPower,
};
// PPS request: bit 27 is reserved rather than GiveBack, and the low part carries output voltage
// and operating current with a reserved gap between them.
const TPdBits kPpsRequest[] = {
    kRdoPosition,     kRdoReserved27, kRdoCapabilityMismatch, kRdoUsbCommunications,
    kRdoNoUsbSuspend, kRdoUnchunked,  kRdoEprCapable,         kRdoReserved21Only,
    kRdoPpsVoltage,   kRdoReserved8,  kRdoPpsCurrent,
};
// The same request in its R3.0 form: no EPR Capable field, a reserved field in its place, and the
// R3.0 output voltage field.
const TPdBits kPpsRequestR30[] = {
    kRdoPosition,  kRdoReserved27,    kRdoCapabilityMismatch, kRdoUsbCommunications, kRdoNoUsbSuspend,
    kRdoUnchunked, kRdoReserved22R30, kRdoPpsVoltageR30,      kRdoReserved8,         kRdoPpsCurrent,
};
// AVS request: the PPS request's layout with the AVS voltage and current fields; RequestTable
// returns it for SPR and EPR AVS alike.
const TPdBits kAvsRequest[] = {
    kRdoPosition,     kRdoReserved27, kRdoCapabilityMismatch, kRdoUsbCommunications,
    kRdoNoUsbSuspend, kRdoUnchunked,  kRdoEprCapable,         kRdoReserved21Only,
    kRdoAvsVoltage,   kRdoReserved8,  kRdoAvsCurrent,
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
// The mode sits in the top four bits; the other 28 bits are one reserved field.
const TPdBits kBist[] = {
    PdEnum("bdo.bist_mode", "BIST Mode", 31, 28, kBistModes),
    PdReserved("bdo.reserved_27_0", 27, 0),
};

// Battery Status Data Object: USB PD R3.2, section 6.4.5 (capacity in 0.1 Wh, 0xFFFF unknown).
std::string CapacityMeaning(uint32_t value) {
    // Only 0xFFFF has a meaning; every other capacity returns an empty string.
    return value == 0xFFFF ? "Battery's SOC unknown" : "";
}
// Indexed by the 2-bit Battery Charging Status: 0 charging, 1 discharging, 2 idle, 3 reserved.
constexpr std::array<SV, 4> kChargingStatus = {"Battery is Charging", "Battery is Discharging",
                                               "Battery is Idle", "Reserved"};
const TPdBits kBatteryStatus[] = {
    WithMeaning(PdUnits("bsdo.battery_present_capacity", "Battery Present Capacity", 31, 16, 100, "Wh", 1),
                CapacityMeaning),
    PdReserved("bsdo.reserved_15_12", 15, 12),
    PdEnum("bsdo.battery_charging_status", "Battery Charging Status", 11, 10, kChargingStatus),
    PdFlag("bsdo.battery_is_present", "Battery is present", 9),
    PdFlag("bsdo.invalid_battery_reference", "Invalid Battery reference", 8),
    PdReserved("bsdo.reserved_7_0", 7, 0),
};

// Alert Data Object: USB PD R3.2, section 6.4.6.
constexpr std::array<SV, 5> kExtendedAlerts = {"Reserved", "Power state change", "Power button press",
                                               "Power button release", "Controller initiated wake"};
// Battery fields are 4-bit masks shown as one hex digit; the Extended Alert Event Type names cover
// codes 0..4.
const TPdBits kAlert[] = {
    PdFlag("ado.extended_alert_event", "Extended Alert Event", 31),
    PdFlag("ado.over_voltage_protection_event", "Over-Voltage Protection event", 30),
    PdFlag("ado.source_input_change_event", "Source Input Change Event", 29),
    PdFlag("ado.operating_condition_change", "Operating Condition Change", 28),
    PdFlag("ado.over_temperature_protection_event", "Over-Temperature Protection event", 27),
    PdFlag("ado.over_current_protection_event", "Over-Current Protection event", 26),
    PdFlag("ado.battery_status_change_event", "Battery Status Change Event", 25),
    PdReserved("ado.reserved_24_24", 24, 24),
    PdHexField("ado.fixed_batteries", "Fixed Batteries", 23, 20, 1),
    PdHexField("ado.hot_swappable_batteries", "Hot Swappable Batteries", 19, 16, 1),
    PdReserved("ado.reserved_15_4", 15, 4),
    PdEnum("ado.extended_alert_event_type", "Extended Alert Event Type", 3, 0, kExtendedAlerts),
};

// Country Code Data Object: USB PD R3.2, section 6.4.7 (two ISO 3166 letters).
const TPdBits kCountryCode[] = {
    {.Id = "ccdo.country_code", .Name = "Country Code", .HighBit = 31, .LowBit = 16, .Kind = TPdValue::Ascii},
    PdReserved("ccdo.reserved_15_0", 15, 0),
};

// Enter_USB Data Object: USB PD R3.2, section 6.4.8.
const TPdBits kEnterUsb[] = {
    pdf::kEudoReserved31,   pdf::kEudoUsbMode,    pdf::kEudoReserved27, pdf::kEudoUsb4Drd,
    pdf::kEudoUsb3Drd,      pdf::kEudoReserved24, pdf::kEudoCableSpeed, pdf::kEudoCableType,
    pdf::kEudoCableCurrent, pdf::kEudoPcie,       pdf::kEudoDp,         pdf::kEudoTbt,
    pdf::kEudoHostPresent,  pdf::kEudoReserved12,
};

// EPR Mode Data Object: USB PD R3.2, section 6.4.10. The Data byte is the sink's operational PDP
// on Enter and the cause on Enter Failed.
const TPdBits kEprMode[] = {
    kEprModeAction,
    kEprModeData,
    kEprModeReserved,
};

// Source_Info Data Object: USB PD R3.2, section 6.4.11; PDPs in whole watts.
constexpr std::array<SV, 2> kPortTypes = {"Managed Capability Port", "Guaranteed Capability Port"};
// Port Type is bit 31 alone: 0 managed, 1 guaranteed.
const TPdBits kSourceInfo[] = {
    PdEnum("sido.port_type", "Port Type", 31, 31, kPortTypes),
    PdReserved("sido.reserved_30_24", 30, 24),
    PdUnits("sido.port_maximum_pdp", "Port Maximum PDP", 23, 16, 1000, "W", 0),
    PdUnits("sido.port_present_pdp", "Port Present PDP", 15, 8, 1000, "W", 0),
    PdUnits("sido.port_reported_pdp", "Port Reported PDP", 7, 0, 1000, "W", 0),
};

// Revision Message Data Object: USB PD R3.2, section 6.4.12.
const TPdBits kRevision[] = {
    PdNumber("rmdo.revision_major", "Revision.major", 31, 28),
    PdNumber("rmdo.revision_minor", "Revision.minor", 27, 24),
    PdNumber("rmdo.version_major", "Version.major", 23, 20),
    PdNumber("rmdo.version_minor", "Version.minor", 19, 16),
    PdReserved("rmdo.reserved_15_0", 15, 0),
};

// Thousandths (mV, mA, mW) as "20.00 V" and so on.
std::string Volts(int64_t milli) {
    return PdScaled(milli, 1, 2, "V");
}
std::string Amps(int64_t milli) {
    return PdScaled(milli, 1, 2, "A");
}
std::string Watts(int64_t milli) {
    return PdScaled(milli, 1, 2, "W");
}
std::string Range(int64_t low, int64_t high) {
    // The low end gets no unit, so 3300 and 21000 mV read as "3.30-21.00 V".
    return FormatMilli(low, 2) + "-" + Volts(high);
}

}  // namespace

TPdTable PdExtendedHeaderTable() {
    return kExtendedHeader;
}

// The same type bits decode differently for sources and sinks, so the sink flag picks the table
// within each type. ReservedApdo, and any type value outside the listed cases, falls through to
// kReservedApdo.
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

// Reads the object once through ReadPowerObject and prints by type after the name from
// PdoTypeName; it takes no sink flag, so a sink PDO is summarized from the same decoded fields.
std::string PdoSummary(uint32_t pdo) {
    const TPowerOffer o = ReadPowerObject(pdo);
    const std::string name(PdoTypeName(o.Type));
    switch (o.Type) {
        case TPdoType::Fixed:
            return name + " " + Volts(o.MaxMv) + " " + Amps(o.MaxMa);
        case TPdoType::Variable:
        case TPdoType::SprPps:
            return name + " " + Range(o.MinMv, o.MaxMv) + " " + Amps(o.MaxMa);
        case TPdoType::Battery:
            return name + " " + Range(o.MinMv, o.MaxMv) + " " + Watts(o.MaxMw);
        case TPdoType::EprAvs:
            // EPR AVS gives PDP without decimals: 140000 mW prints as "140 W".
            return name + " " + Range(o.MinMv, o.MaxMv) + " " + PdScaled(o.MaxMw, 1, 0, "W");
        case TPdoType::SprAvs:
            // SPR AVS voltage ranges are fixed, so only the two current limits are read from the
            // object.
            return name + " 9-15 V " + Amps(o.MaxMaTo15V) + ", 15-20 V " + Amps(o.MaxMaAbove15V);
        case TPdoType::ReservedApdo:
            break;
    }
    // A reserved APDO has nothing to summarize beyond its name.
    return name;
}

// An RDO does not carry its kind; the caller looks up the PDO at its Object Position and passes
// that type. Fixed, Variable, ReservedApdo and anything else share the Fixed layout through
// default.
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
    // Every summary starts with the object position, e.g. "position 2, ".
    const std::string head = "position " + std::to_string(RequestPosition(rdo)) + ", ";
    switch (pointedAt) {
        case TPdoType::Battery:
            // Battery requests read power in mW through FieldMilli, from the same fields the
            // battery table lists.
            return head + Watts(FieldMilli(kRdoOperatingPower, rdo)) + " (max " +
                   Watts(FieldMilli(kRdoMaxPower, rdo)) + ")";
        case TPdoType::SprPps:
            return head + Volts(RdoPpsOutputVoltageMv(rdo)) + " " + Amps(RdoPpsOperatingCurrentMa(rdo));
        case TPdoType::SprAvs:
        case TPdoType::EprAvs:
            return head + Volts(RdoAvsOutputVoltageMv(rdo)) + " " + Amps(RdoAvsOperatingCurrentMa(rdo));
        default:
            // Fixed, Variable and any unlisted kind print operating current and then maximum
            // current in parentheses.
            return head + Amps(RdoOperatingCurrentMa(rdo)) + " (max " + Amps(RdoMaxOperatingCurrentMa(rdo)) +
                   ")";
    }
}

// Each accessor returns a table over a file-scope array, so the result stays valid for the whole
// run.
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

// Positions are named from the caller's number, so passing 1 for the first object gives "PDO 1".
TPdField PdoNode(int position, uint32_t pdo, bool sink) {
    // EPR capabilities fill unused SPR positions (up to 7) with zero objects.
    if (pdo == 0) return {"PDO " + std::to_string(position), PdHex(pdo, 8), "empty position", {}};
    // The value shows as 8 hex digits; the summary ignores the sink flag.
    TPdField node{"PDO " + std::to_string(position), PdHex(pdo, 8), PdoSummary(pdo), {}};
    // Only here does the sink flag matter, through the table it selects.
    AddPdFields(node.Children, PdoTable(pdo, sink), pdo);
    return node;
}

// Collects every table defined in this file into one list, each once.
std::vector<TPdTable> PdObjectTables() {
    return {
        kExtendedHeader, kFixedSource,  kFixedSink,     kVariableSource, kVariableSink, kBatterySource,
        kBatterySink,    kSprPpsSource, kSprPpsSink,    kSprAvsSource,   kSprAvsSink,   kEprAvsSource,
        kEprAvsSink,     kReservedApdo, kFixedRequest,  kBatteryRequest, kPpsRequest,   kPpsRequestR30,
        kAvsRequest,     kBist,         kBatteryStatus, kAlert,          kCountryCode,  kEnterUsb,
        kEprMode,        kSourceInfo,   kRevision,
    };
}

}  // namespace tq
