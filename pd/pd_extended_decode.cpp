/*
 * Decodes the data block of USB PD extended messages into field nodes. Each message type with a
 * fixed layout has a table of bit fields placed at byte offsets of the block: ExtendedFieldTable
 * picks the table, AddPdFields reads it, and AddExtendedFields then appends what a table can't
 * hold, such as the manufacturer string, trailing byte runs, the repeated country codes and the
 * EPR power data objects. A type with no table and no case of its own is shown whole as hex bytes.
 * DataWords packs a byte block into little-endian 32-bit words, and ExtendedTables lists every
 * table of the file.
 */
#include "pd/pd_extended_decode.h"

#include <array>
#include <string>
#include <string_view>

#include "pd/message_fields.h"
#include "pd/pd_message_names.h"
#include "pd/pd_object_tables.h"

namespace tq {

namespace {

using SV = std::string_view;

// Byte and Half are At with a width of one and two bytes at byte offset `at`, so a field's bit
// numbers count within that value: Half(14, ... 10, 5 ...) takes bits 10..5 of the two-byte value
// at offset 14.
constexpr TPdBits Byte(uint8_t at, TPdBits bits) {
    return At(at, 1, bits);
}
constexpr TPdBits Half(uint8_t at, TPdBits bits) {
    return At(at, 2, bits);
}

// Source_Capabilities_Extended Data Block: USB PD R3.2, section 6.5.1 (25 bytes).
constexpr std::array<SV, 2> kLoadSteps = {"150 mA/us", "500 mA/us"};
// A single bit (bit 2 of byte 10) picks one of the two magnitudes.
constexpr std::array<SV, 2> kMagnitudes = {"25% IoC", "90% IoC"};
// Shared by the Source and Sink Capabilities Extended tables, each reading it from its own byte.
constexpr std::array<SV, 3> kTouchTemps = {"IEC 60950-1", "IEC 62368-1 TS1", "IEC 62368-1 TS2"};
// Several fields may share one byte or half-word, each with its own bit range, e.g. byte 12 holds
// three compliance flags at bits 0, 1 and 2. The scale given to PdUnits is the field's step times
// 1000 in every table here: 1000 for the 1 ms holdup step, 10000 for 10% overload steps, 20000 for
// 20 ms periods, 5000 for 5% duty cycle steps and 100 for 0.1 Wh capacities.
const TPdBits kSourceCapabilitiesExtended[] = {
    Half(0, PdHexField("ext.source_cap_ext.vid", "VID", 15, 0, 4)),
    Half(2, PdHexField("ext.source_cap_ext.pid", "PID", 15, 0, 4)),
    At(4, 4, PdHexField("ext.source_cap_ext.xid", "XID", 31, 0, 8)),
    Byte(8, PdNumber("ext.source_cap_ext.fw_version", "FW Version", 7, 0)),
    Byte(9, PdNumber("ext.source_cap_ext.hw_version", "HW Version", 7, 0)),
    Byte(10, PdEnum("ext.source_cap_ext.voltage_regulation_load_step", "Voltage Regulation: Load Step", 1, 0,
                    kLoadSteps)),
    Byte(10, PdEnum("ext.source_cap_ext.voltage_regulation_magnitude", "Voltage Regulation: Magnitude", 2, 2,
                    kMagnitudes)),
    Byte(11, PdUnits("ext.source_cap_ext.holdup_time", "Holdup Time", 7, 0, 1000, "ms", 0)),
    Byte(12, PdFlag("ext.source_cap_ext.compliance_lps_compliant", "Compliance: LPS compliant", 0)),
    Byte(12, PdFlag("ext.source_cap_ext.compliance_ps1_compliant", "Compliance: PS1 compliant", 1)),
    Byte(12, PdFlag("ext.source_cap_ext.compliance_ps2_compliant", "Compliance: PS2 compliant", 2)),
    Byte(13, PdFlag("ext.source_cap_ext.touch_current_low_touch_current_eps",
                    "Touch Current: Low touch Current EPS", 0)),
    Byte(13, PdFlag("ext.source_cap_ext.touch_current_ground_pin_supported",
                    "Touch Current: Ground pin supported", 1)),
    Byte(13, PdFlag("ext.source_cap_ext.touch_current_ground_pin_intended_for_protective_earth",
                    "Touch Current: Ground pin intended for protective earth", 2)),
    // Peak Current 1..3: overload in 10% steps (bits 4..0), period in 20 ms (10..5), duty cycle in
    // 5% (14..11), VBUS droop (15).
    Half(14, PdUnits("ext.source_cap_ext.peak_current1_percent_overload", "Peak Current1: Percent overload",
                     4, 0, 10000, "%", 0)),
    Half(14, PdUnits("ext.source_cap_ext.peak_current1_overload_period", "Peak Current1: Overload period", 10,
                     5, 20000, "ms", 0)),
    Half(14, PdUnits("ext.source_cap_ext.peak_current1_duty_cycle", "Peak Current1: Duty cycle", 14, 11, 5000,
                     "%", 0)),
    Half(14, PdFlag("ext.source_cap_ext.peak_current1_vbus_voltage_droop",
                    "Peak Current1: VBUS voltage droop", 15)),
    Half(16, PdUnits("ext.source_cap_ext.peak_current2_percent_overload", "Peak Current2: Percent overload",
                     4, 0, 10000, "%", 0)),
    Half(16, PdUnits("ext.source_cap_ext.peak_current2_overload_period", "Peak Current2: Overload period", 10,
                     5, 20000, "ms", 0)),
    Half(16, PdUnits("ext.source_cap_ext.peak_current2_duty_cycle", "Peak Current2: Duty cycle", 14, 11, 5000,
                     "%", 0)),
    Half(16, PdFlag("ext.source_cap_ext.peak_current2_vbus_voltage_droop",
                    "Peak Current2: VBUS voltage droop", 15)),
    Half(18, PdUnits("ext.source_cap_ext.peak_current3_percent_overload", "Peak Current3: Percent overload",
                     4, 0, 10000, "%", 0)),
    Half(18, PdUnits("ext.source_cap_ext.peak_current3_overload_period", "Peak Current3: Overload period", 10,
                     5, 20000, "ms", 0)),
    Half(18, PdUnits("ext.source_cap_ext.peak_current3_duty_cycle", "Peak Current3: Duty cycle", 14, 11, 5000,
                     "%", 0)),
    Half(18, PdFlag("ext.source_cap_ext.peak_current3_vbus_voltage_droop",
                    "Peak Current3: VBUS voltage droop", 15)),
    Byte(20, PdEnum("ext.source_cap_ext.touch_temp", "Touch Temp", 7, 0, kTouchTemps)),
    Byte(21, PdFlag("ext.source_cap_ext.source_inputs_external_power_supply_present",
                    "Source Inputs: External Power Supply present", 0)),
    Byte(21, PdFlag("ext.source_cap_ext.source_inputs_external_power_supply_is_unconstrained",
                    "Source Inputs: External Power Supply is Unconstrained", 1)),
    Byte(21, PdFlag("ext.source_cap_ext.source_inputs_internal_battery_present",
                    "Source Inputs: Internal Battery present", 2)),
    Byte(22, PdNumber("ext.source_cap_ext.batteries_fixed", "Batteries: Fixed", 3, 0)),
    Byte(22, PdNumber("ext.source_cap_ext.batteries_hot_swappable", "Batteries: Hot Swappable", 7, 4)),
    pdf::kSourceCapExtSprPdp,
    pdf::kSourceCapExtEprPdp,
};

// Status Data Block: USB PD R3.2, section 6.5.2 (7 bytes). Temperatures in degrees C, 0 = not
// supported, 1 = below 2 degrees.
std::string TemperatureMeaning(uint32_t value) {
    // Raw 0 and 1 carry special meanings rather than temperatures.
    if (value == 0) return "not supported";
    if (value == 1) return "less than 2 C";
    // Any other value, e.g. 35, gets an empty meaning string.
    return {};
}
// Indexed by bits 2..1 of byte 4 of the Status block.
constexpr std::array<SV, 4> kTemperatureStatus = {"Not Supported", "Normal", "Warning", "Over temperature"};
// Indexed by bits 2..0 of byte 6, the new power state.
constexpr std::array<SV, 7> kPowerStates = {"Status Not Supported",
                                            "S0",
                                            "Modern Standby",
                                            "S3",
                                            "S4",
                                            "S5 (Off with battery, wake events supported)",
                                            "G3"};
// Indexed by bits 5..3 of byte 6, the power state indicator.
constexpr std::array<SV, 4> kIndicators = {"Off LED", "On LED", "Blinking LED", "Breathing LED"};
// Internal Temp is a whole byte at 1 C per step (scale 1000), with TemperatureMeaning attached so
// raw 0 and 1 also get their special wording.
const TPdBits kStatus[] = {
    WithMeaning(Byte(0, PdUnits("ext.status.internal_temp", "Internal Temp", 7, 0, 1000, "C", 0)),
                TemperatureMeaning),
    Byte(1, PdFlag("ext.status.present_input_external_power", "Present Input: External Power", 1)),
    Byte(1,
         PdFlag("ext.status.present_input_external_power_is_ac", "Present Input: External Power is AC", 2)),
    Byte(1, PdFlag("ext.status.present_input_internal_power_from_battery",
                   "Present Input: Internal Power from Battery", 3)),
    Byte(1, PdFlag("ext.status.present_input_internal_power_from_non_battery",
                   "Present Input: Internal Power from non-Battery", 4)),
    Byte(2, PdHexField("ext.status.present_battery_input_fixed_batteries",
                       "Present Battery Input: Fixed Batteries", 3, 0, 1)),
    Byte(2, PdHexField("ext.status.present_battery_input_hot_swappable_batteries",
                       "Present Battery Input: Hot Swappable Batteries", 7, 4, 1)),
    Byte(3, PdFlag("ext.status.event_flags_ocp", "Event Flags: OCP", 1)),
    Byte(3, PdFlag("ext.status.event_flags_otp", "Event Flags: OTP", 2)),
    Byte(3, PdFlag("ext.status.event_flags_ovp", "Event Flags: OVP", 3)),
    Byte(3, PdFlag("ext.status.event_flags_cf_mode", "Event Flags: CF mode", 4)),
    Byte(4, PdEnum("ext.status.temperature_status", "Temperature Status", 2, 1, kTemperatureStatus)),
    Byte(5, PdFlag("ext.status.power_status_limited_by_the_cable", "Power Status: limited by the cable", 1)),
    Byte(5, PdFlag("ext.status.power_status_limited_by_multiple_ports",
                   "Power Status: limited by multiple ports", 2)),
    Byte(5, PdFlag("ext.status.power_status_limited_by_the_external_power",
                   "Power Status: limited by the external power", 3)),
    Byte(5,
         PdFlag("ext.status.power_status_limited_by_event_flags", "Power Status: limited by Event Flags", 4)),
    Byte(5,
         PdFlag("ext.status.power_status_limited_by_temperature", "Power Status: limited by temperature", 5)),
    Byte(6, PdEnum("ext.status.power_state_change_new_power_state", "Power State Change: New Power State", 2,
                   0, kPowerStates)),
    Byte(6, PdEnum("ext.status.power_state_change_new_power_state_indicator",
                   "Power State Change: New Power State indicator", 5, 3, kIndicators)),
};

// Get_Battery_Cap and Get_Battery_Status: one byte, the battery (0..3 fixed, 4..7 hot swappable).
const TPdBits kBatteryCapRef[] = {
    Byte(0, PdNumber("ext.get_battery_cap.battery_cap_ref", "Battery Cap Ref", 7, 0)),
};
// Same shape as kBatteryCapRef but with its own id, so each message's field keeps a distinct name.
const TPdBits kBatteryStatusRef[] = {
    Byte(0, PdNumber("ext.get_battery_status.battery_status_ref", "Battery Status Ref", 7, 0)),
};

// Battery Capability Data Block: USB PD R3.2, section 6.5.5 (capacities in 0.1 Wh).
const TPdBits kBatteryCapabilities[] = {
    Half(0, PdHexField("ext.battery_cap.vid", "VID", 15, 0, 4)),
    Half(2, PdHexField("ext.battery_cap.pid", "PID", 15, 0, 4)),
    Half(4,
         PdUnits("ext.battery_cap.battery_design_capacity", "Battery Design Capacity", 15, 0, 100, "Wh", 1)),
    Half(6, PdUnits("ext.battery_cap.battery_last_full_charge_capacity", "Battery Last Full Charge Capacity",
                    15, 0, 100, "Wh", 1)),
    Byte(8, PdFlag("ext.battery_cap.battery_type_invalid_battery_reference",
                   "Battery Type: Invalid Battery reference", 0)),
};

// Get_Manufacturer_Info Data Block: USB PD R3.2, section 6.5.6.
constexpr std::array<SV, 2> kInfoTargets = {"Port/Cable Plug", "Battery"};
// Byte 0 picks the target (0 port or cable plug, 1 battery) and byte 1 the reference within it.
const TPdBits kGetManufacturerInfo[] = {
    Byte(0, PdEnum("ext.get_manufacturer_info.manufacturer_info_target", "Manufacturer Info Target", 7, 0,
                   kInfoTargets)),
    Byte(1, PdNumber("ext.get_manufacturer_info.manufacturer_info_ref", "Manufacturer Info Ref", 7, 0)),
};

// Manufacturer Info Data Block: VID, PID, then the manufacturer string (section 6.5.7).
const TPdBits kManufacturerInfo[] = {
    Half(0, PdHexField("ext.manufacturer_info.vid", "VID", 15, 0, 4)),
    Half(2, PdHexField("ext.manufacturer_info.pid", "PID", 15, 0, 4)),
};

// PPS Status Data Block: USB PD R3.2, section 6.5.10; 0xFFFF / 0xFF: not supported.
std::string VoltageMeaning(uint32_t value) {
    // 0xFFFF is the all-ones value of the 16-bit output voltage field, marked as not supported.
    return value == 0xFFFF ? "not supported" : "";
}
std::string CurrentMeaning(uint32_t value) {
    // 0xFF is the all-ones value of the 8-bit output current field.
    return value == 0xFF ? "not supported" : "";
}
constexpr std::array<SV, 4> kPtf = {"Not Supported", "Normal", "Warning", "Over temperature"};
constexpr std::array<SV, 2> kOmf = {"Current Limit Mode off", "Current Limit Mode on"};
// Bits 2..1 of byte 3 give the PTF state and bit 3 alone the OMF state.
const TPdBits kPpsStatus[] = {
    WithMeaning(Half(0, PdUnits("ext.pps_status.output_voltage", "Output Voltage", 15, 0, 20, "V")),
                VoltageMeaning),
    WithMeaning(Byte(2, PdUnits("ext.pps_status.output_current", "Output Current", 7, 0, 50, "A")),
                CurrentMeaning),
    Byte(3, PdEnum("ext.pps_status.real_time_flags_ptf", "Real Time Flags: PTF", 2, 1, kPtf)),
    Byte(3, PdEnum("ext.pps_status.real_time_flags_omf", "Real Time Flags: OMF", 3, 3, kOmf)),
};

// Country Info Data Block: country code (two letters, first at byte 1), reserved, country data.
const TPdBits kCountryInfo[] = {
    Half(0, {.Id = "ext.country_info.country_code",
             .Name = "Country Code",
             .HighBit = 15,
             .LowBit = 0,
             .Kind = TPdValue::Ascii}),
};

// Sink Capabilities Extended Data Block: USB PD R3.2, section 6.5.13 (24 bytes).
const TPdBits kSinkCapabilitiesExtended[] = {
    Half(0, PdHexField("ext.sink_cap_ext.vid", "VID", 15, 0, 4)),
    Half(2, PdHexField("ext.sink_cap_ext.pid", "PID", 15, 0, 4)),
    At(4, 4, PdHexField("ext.sink_cap_ext.xid", "XID", 31, 0, 8)),
    Byte(8, PdNumber("ext.sink_cap_ext.fw_version", "FW Version", 7, 0)),
    Byte(9, PdNumber("ext.sink_cap_ext.hw_version", "HW Version", 7, 0)),
    Byte(10, PdNumber("ext.sink_cap_ext.skedb_version", "SKEDB Version", 7, 0)),
    Byte(11, PdEnum("ext.sink_cap_ext.load_step", "Load Step", 1, 0, kLoadSteps)),
    Half(12, PdUnits("ext.sink_cap_ext.sink_load_characteristics_percent_overload",
                     "Sink Load Characteristics: Percent overload", 4, 0, 10000, "%", 0)),
    Half(12, PdUnits("ext.sink_cap_ext.sink_load_characteristics_overload_period",
                     "Sink Load Characteristics: Overload period", 10, 5, 20000, "ms", 0)),
    Half(12, PdUnits("ext.sink_cap_ext.sink_load_characteristics_duty_cycle",
                     "Sink Load Characteristics: Duty cycle", 14, 11, 5000, "%", 0)),
    Half(12, PdFlag("ext.sink_cap_ext.sink_load_characteristics_can_tolerate_vbus_voltage_droop",
                    "Sink Load Characteristics: Can tolerate VBUS Voltage droop", 15)),
    Byte(14, PdFlag("ext.sink_cap_ext.compliance_requires_lps_source", "Compliance: Requires LPS Source", 0)),
    Byte(14, PdFlag("ext.sink_cap_ext.compliance_requires_ps1_source", "Compliance: Requires PS1 Source", 1)),
    Byte(14, PdFlag("ext.sink_cap_ext.compliance_requires_ps2_source", "Compliance: Requires PS2 Source", 2)),
    Byte(15, PdEnum("ext.sink_cap_ext.touch_temp", "Touch Temp", 7, 0, kTouchTemps)),
    Byte(16,
         PdNumber("ext.sink_cap_ext.battery_info_fixed_batteries", "Battery Info: Fixed Batteries", 3, 0)),
    Byte(16, PdNumber("ext.sink_cap_ext.battery_info_hot_swappable_battery_slots",
                      "Battery Info: Hot Swappable Battery Slots", 7, 4)),
    Byte(17, PdFlag("ext.sink_cap_ext.sink_modes_pps_charging_supported",
                    "Sink Modes: PPS charging supported", 0)),
    Byte(17, PdFlag("ext.sink_cap_ext.sink_modes_vbus_powered", "Sink Modes: VBUS powered", 1)),
    Byte(17, PdFlag("ext.sink_cap_ext.sink_modes_ac_supply_powered", "Sink Modes: AC Supply powered", 2)),
    Byte(17, PdFlag("ext.sink_cap_ext.sink_modes_battery_powered", "Sink Modes: Battery powered", 3)),
    Byte(17, PdFlag("ext.sink_cap_ext.sink_modes_battery_essentially_unlimited",
                    "Sink Modes: Battery essentially unlimited", 4)),
    Byte(17, PdFlag("ext.sink_cap_ext.sink_modes_avs_supported", "Sink Modes: AVS Supported", 5)),
    Byte(18, PdUnits("ext.sink_cap_ext.sink_minimum_pdp", "Sink Minimum PDP", 7, 0, 1000, "W", 0)),
    Byte(19, PdUnits("ext.sink_cap_ext.sink_operational_pdp", "Sink Operational PDP", 7, 0, 1000, "W", 0)),
    Byte(20, PdUnits("ext.sink_cap_ext.sink_maximum_pdp", "Sink Maximum PDP", 7, 0, 1000, "W", 0)),
    Byte(21, PdUnits("ext.sink_cap_ext.epr_sink_minimum_pdp", "EPR Sink Minimum PDP", 7, 0, 1000, "W", 0)),
    Byte(22, PdUnits("ext.sink_cap_ext.epr_sink_operational_pdp", "EPR Sink Operational PDP", 7, 0, 1000, "W",
                     0)),
    Byte(23, PdUnits("ext.sink_cap_ext.epr_sink_maximum_pdp", "EPR Sink Maximum PDP", 7, 0, 1000, "W", 0)),
};

// Country Codes Data Block: one entry per two-letter code, read at each code's place.
const TPdBits kCountryCodes[] = {
    Half(0, {.Id = "ext.country_codes.country_code",
             .Name = "Country Code",
             .HighBit = 15,
             .LowBit = 0,
             .Kind = TPdValue::Ascii}),
};

// Extended Control Data Block: USB PD R3.2, section 6.5.14.
const TPdBits kExtendedControl[] = {
    pdf::kExtControlType,
    pdf::kExtControlData,
};

// Vendor_Defined_Extended: an unstructured VDM header, then vendor data (section 6.5.17).
const TPdBits kVendorDefinedExtended[] = {
    At(0, 4, PdHexField("ext.vendor_defined.vendor_id_vid", "Vendor ID (VID)", 31, 16, 4)),
    At(0, 4, PdNumber("ext.vendor_defined.vdm_type", "VDM Type", 15, 15)),
    At(0, 4, PdHexField("ext.vendor_defined.vendor_use", "Vendor Use", 14, 0, 4)),
};

// Upper-case two-digit hex per byte, separated by single spaces with none at either end: {0x0A,
// 0xFF} gives "0A FF"; an empty span gives an empty string.
std::string HexBytes(std::span<const uint8_t> bytes) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string text;
    for (uint8_t b : bytes) {
        // A space goes before every byte but the first, which is why the text is tested for
        // emptiness.
        if (!text.empty()) text += ' ';
        text += kHex[b >> 4];
        text += kHex[b & 15];
    }
    return text;
}

// The node's second text is the hex dump and the third the length, e.g. "3 bytes" for three bytes;
// the fourth member stays empty.
TPdField BytesNode(std::string name, std::span<const uint8_t> bytes) {
    return {std::move(name), HexBytes(bytes), std::to_string(bytes.size()) + " bytes", {}};
}

// The manufacturer string ends at its first zero byte or the block's end.
TPdField StringNode(std::string name, std::span<const uint8_t> bytes) {
    // An empty span or a block starting with 0 gives the quoted empty string "\"\"".
    std::string text;
    for (uint8_t b : bytes) {
        if (b == 0) break;
        // Only printable ASCII 0x20..0x7E is kept; any other non-zero byte shows as '?', so bytes
        // 41 01 42 00 43 read "A?B".
        text += (b >= 0x20 && b < 0x7F) ? char(b) : '?';
    }
    return {std::move(name), "\"" + text + "\"", {}, {}};
}

// The block is read as 32-bit little-endian words, each a power data object; `sink` chooses the
// sink or source reading of them.
void AddPdoList(std::vector<TPdField>& out, std::span<const uint8_t> data, bool sink) {
    const std::vector<uint32_t> words = DataWords(data);
    // Objects are numbered from 1, so the first word becomes object 1; a last word made from fewer
    // than four bytes is zero-padded by DataWords.
    for (size_t i = 0; i < words.size(); ++i) out.push_back(PdoNode(int(i) + 1, words[i], sink));
}

// The Length node shows byte 0 as sent, while the loop goes by the block's actual size, not by
// that count.
void AddCountryCodes(std::vector<TPdField>& out, std::span<const uint8_t> data) {
    // Byte 0: number of codes, byte 1 reserved, then two letters per code (section 6.5.12).
    if (data.empty()) return;
    out.push_back({"Length", std::to_string(data[0]), {}, {}});
    // Codes are read at offsets 2, 4, 6 and so on while both bytes of a code are present: a 7-byte
    // block gives codes at 2 and 4, and its last byte is not read.
    for (size_t at = 2; at + 1 < data.size(); at += 2) {
        // kCountryCodes reads Half(0), so passing subspan(at) moves that field onto each code in
        // turn.
        AddPdFields(out, kCountryCodes, data.subspan(at));
    }
}

// Guards offsets past the end: a 3-byte block with at 4 gives an empty span instead of calling
// subspan out of range.
std::span<const uint8_t> From(std::span<const uint8_t> data, size_t at) {
    return at < data.size() ? data.subspan(at) : std::span<const uint8_t>();
}

}  // namespace

// Byte i becomes bits 8*(i%4) and up of word i/4, so 5 bytes 01 02 03 04 05 give words 0x04030201
// and 0x00000005.
std::vector<uint32_t> DataWords(std::span<const uint8_t> data) {
    // (size + 3) / 4 rounds up so a trailing partial word is kept, zero-filled; an empty block
    // gives no words.
    std::vector<uint32_t> words((data.size() + 3) / 4, 0);
    for (size_t i = 0; i < data.size(); ++i) words[i / 4] |= uint32_t(data[i]) << (8 * (i % 4));
    return words;
}

// Each case returns one of the arrays above as a TPdTable. CountryCodes, EPR Source and Sink
// Capabilities have no case, so they get the empty default and are decoded by AddExtendedFields'
// own cases instead.
TPdTable ExtendedFieldTable(TPdMessageType type) {
    switch (type) {
        case TPdMessageType::SourceCapabilitiesExtended:
            return kSourceCapabilitiesExtended;
        case TPdMessageType::Status:
            return kStatus;
        case TPdMessageType::GetBatteryCap:
            return kBatteryCapRef;
        case TPdMessageType::GetBatteryStatus:
            return kBatteryStatusRef;
        case TPdMessageType::BatteryCapabilities:
            return kBatteryCapabilities;
        case TPdMessageType::GetManufacturerInfo:
            return kGetManufacturerInfo;
        case TPdMessageType::ManufacturerInfo:
            return kManufacturerInfo;
        case TPdMessageType::PpsStatus:
            return kPpsStatus;
        case TPdMessageType::CountryInfo:
            return kCountryInfo;
        case TPdMessageType::SinkCapabilitiesExtended:
            return kSinkCapabilitiesExtended;
        case TPdMessageType::ExtendedControl:
            return kExtendedControl;
        case TPdMessageType::VendorDefinedExtended:
            return kVendorDefinedExtended;
        default:
            // Any type without a fixed layout, including unknown ones, gets an empty table.
            return {};
    }
}

// `type` is the raw extended message type number, turned into a TPdMessageType before anything is
// decoded; table fields always come first and the type-specific extras after them.
void AddExtendedFields(std::vector<TPdField>& out, int type, std::span<const uint8_t> data) {
    const TPdMessageType message = PdMessageTypeOf(TPdMessageClass::Extended, type);
    // For types whose table is empty, their content comes from the switch below.
    AddPdFields(out, ExtendedFieldTable(message), data);
    switch (message) {
        case TPdMessageType::ManufacturerInfo:
            // The string starts after the 2-byte VID and 2-byte PID the table has just read.
            out.push_back(StringNode("Manufacturer String", From(data, 4)));
            break;
        case TPdMessageType::CountryInfo:
            // Bytes 0..3 hold the two-letter code and the reserved bytes, so the country data
            // starts at byte 4.
            out.push_back(BytesNode("Country Specific Data", From(data, 4)));
            break;
        case TPdMessageType::CountryCodes:
            AddCountryCodes(out, data);
            break;
        case TPdMessageType::EprSourceCapabilities:
            // false selects the source reading of the objects and true (below) the sink reading.
            AddPdoList(out, data, false);
            break;
        case TPdMessageType::EprSinkCapabilities:
            AddPdoList(out, data, true);
            break;
        case TPdMessageType::VendorDefinedExtended:
            // The 4-byte VDM header is decoded by the table; only what follows it is shown as
            // bytes.
            out.push_back(BytesNode("Vendor Data", From(data, 4)));
            break;
        // A type that has a table but no case here, such as Status, gets nothing more; only a type
        // with neither gets the whole block as hex.
        default:
            // Security and firmware update blocks follow their own standards: shown as bytes.
            if (ExtendedFieldTable(message).empty()) out.push_back(BytesNode("Data Block", data));
            break;
    }
}

// Thirteen tables, every one this file defines, including kCountryCodes, which ExtendedFieldTable
// never returns because it is applied once per code.
std::vector<TPdTable> ExtendedTables() {
    return {
        kSourceCapabilitiesExtended,
        kStatus,
        kBatteryCapRef,
        kBatteryStatusRef,
        kBatteryCapabilities,
        kGetManufacturerInfo,
        kManufacturerInfo,
        kPpsStatus,
        kCountryInfo,
        kSinkCapabilitiesExtended,
        kCountryCodes,
        kExtendedControl,
        kVendorDefinedExtended,
    };
}

}  // namespace tq
