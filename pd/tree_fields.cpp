/*
 * Renders 32-bit PD words as text lines for the decode tree. A TFieldLine holds a label, a bit
 * range, a value format, and either a name table with a fallback name or a suffix function.
 * FieldValue cuts out the bits, ValueText formats them and SuffixText appends the bracketed
 * meaning; FieldLineText joins the three, and AddFieldLines adds one child per line in table
 * order. The designed tables for the message header, PDOs, requests, VDM headers and VDOs are
 * built at startup from the pdf field entries through the constexpr helpers and handed out by the
 * accessors. EntryLineText and AddEntryLines render a field table's own entries instead, ordered
 * by low bit.
 */
#include "pd/tree_fields.h"

#include <algorithm>
#include <array>
#include <vector>

#include "misc/number_text.h"
#include "pd/alt_mode_description.h"
#include "pd/identity_fields.h"
#include "pd/message_catalogue.h"
#include "pd/message_fields.h"
#include "pd/pd_header.h"
#include "pd/power_fields.h"
#include "pd/vendor_nodes.h"

namespace tq {

namespace {

using F = TFieldFormat;
using Names = std::span<const std::string_view>;

// Gives " [ name ]", the suffix shape shared by most lines.
std::string Bracketed(std::string_view name) {
    return " [ " + std::string(name) + " ]";
}

// Suffixes that need more than the field's own value.
std::string MessageTypeSuffix(uint32_t header) {
    // Only the low 16 bits of the word are the message header.
    return Bracketed(HeaderMessageName(uint16_t(header)));
}
std::string PdoKindSuffix(uint32_t pdo) {
    // The kind field indexes PdoKindNames directly.
    return " [" + std::string(PdoKindNames[PdWordValue(pdf::kPdoKind, pdo)]) + " ]";
}
std::string CommandSuffix(uint32_t vdmHeader) {
    // An alternate-mode command name is preferred; the generic VDM command name is used only when
    // it is empty.
    const std::string altName = AltModeCommandName(vdmHeader);
    return Bracketed(altName.empty() ? VdmCommandName(VdmCommand(vdmHeader)) : altName);
}
std::string CommandTypeSuffix(uint32_t vdmHeader) {
    return Bracketed(VdmCommandTypeNames[VdmCommandType(vdmHeader)]);
}
std::string SvidSuffix(uint32_t vdmHeader) {
    return Bracketed(VendorName(VdmSvid(vdmHeader)));
}
std::string VidSuffix(uint32_t vdmHeader) {
    // Unlike SvidSuffix, an unknown vendor leaves no empty brackets.
    const std::string_view name = VendorName(VdmSvid(vdmHeader));
    return name.empty() ? std::string() : Bracketed(name);
}
std::string UsbVendorSuffix(uint32_t idHeader) {
    // Names the vendor from the ID header's vendor ID bits, not from a VDM SVID.
    return Bracketed(VendorName(PdWordValue(pdf::kIdHeaderCableVendorId, idHeader)));
}

// The name tables below are indexed by the field's value. A value past the end shows the line's
// OtherName, or nothing when none is given.
constexpr std::array<std::string_view, 2> kDataRoleNames = {" [ UFP ]", " [ DFP ]"};
constexpr std::array<std::string_view, 4> kRevisionNames = {" [ PD1.0 ]", " [ PD2.0 ]", " [ PD3.0 ]",
                                                            " [ Reserved ]"};
constexpr std::array<std::string_view, 2> kPowerRoleNames = {" [ Sink ]", " [ Source ]"};
// One entry: only APDO code 0 is named here, and codes 1..3 fall to the line's " [ Reserved ]".
constexpr std::array<std::string_view, 1> kApdoTypeNames = {" [ Programmable Power Supply ]"};
constexpr std::array<std::string_view, 2> kVdmVersionNames = {" [ 1.0 ]", " [ 2.0 ]"};
constexpr std::array<std::string_view, 2> kVdmTypeNames = {" [ Unstructured VDM Header ]",
                                                           " [ Structured VDM Header ]"};
// Values 3 and above of the speed field fall to OtherName.
constexpr std::array<std::string_view, 3> kSpeedNames = {" [ USB 2.0 only ]", " [ Gen1 ]",
                                                         " [ Gen1 and Gen2 ]"};
constexpr std::array<std::string_view, 2> kNoYesNames = {" [ No ]", " [ Yes ]"};
constexpr std::array<std::string_view, 4> kVbusCurrentNames = {" [ 1.5A ]", " [ 3.0A ]", " [ 5.0A ]",
                                                               " [ Reserved ]"};
constexpr std::array<std::string_view, 4> kMaxVbusNames = {" [ 20V ]", " [ 30V ]", " [ 40V ]", " [ 50V ]"};
constexpr std::array<std::string_view, 2> kTerminationNames = {" [ VCONN not required ]",
                                                               " [ VCONN required ]"};
// Nine entries for a four-bit field, so values 9..15 show " [ Reserved ]".
constexpr std::array<std::string_view, 9> kLatencyNames = {
    " [ Reserved ]",           " [ <10ns (~1m) ]",        " [ 10ns to 20ns (~2m) ]",
    " [ 20ns to 30ns (~3m) ]", " [ 30ns to 40ns (~4m) ]", " [ 40ns to 50ns (~5m) ]",
    " [ 50ns to 60ns (~6m) ]", " [ 60ns to 70ns (~7m) ]", " [ > 70ns (>~7m) ]"};
constexpr std::array<std::string_view, 4> kPlugNames = {" [ Reserved ]", " [ Reserved ]", " [ USB Type-C ]",
                                                        " [ Captive ]"};
constexpr std::array<std::string_view, 1> kVdoVersionNames = {" [ Version 1.0 ]"};
constexpr std::string_view kReserved = " [ Reserved ]";

// Leaves Format at the struct's default and sets no names or suffix.
constexpr TFieldLine Plain(std::string_view label, uint8_t high, uint8_t low) {
    return {.Label = label, .HighBit = high, .LowBit = low};
}
constexpr TFieldLine Hex(std::string_view label, uint8_t high, uint8_t low, uint8_t digits) {
    return {.Label = label, .HighBit = high, .LowBit = low, .Format = F::Hex, .HexDigits = digits};
}
// digits sets the hex width, step multiplies the value into milli-units, and scaleText is printed
// between the raw value and the result.
constexpr TFieldLine Scaled(std::string_view label, uint8_t high, uint8_t low, uint8_t digits, int32_t step,
                            std::string_view scaleText, char unit) {
    return {.Label = label,
            .HighBit = high,
            .LowBit = low,
            .Format = F::Scaled,
            .HexDigits = digits,
            .Step = step,
            .ScaleText = scaleText,
            .Unit = unit};
}
// The same lines with their bits from a field table entry (a scaled line also takes its step from
// it). The designed labels keep their texts; where a designed line spans fields the table keeps apart,
// its bits run from the high entry's top to the low entry's bottom.
constexpr TFieldLine Plain(std::string_view label, const TPdBits& bits) {
    return Plain(label, bits.HighBit, bits.LowBit);
}
constexpr TFieldLine Plain(std::string_view label, const TPdBits& high, const TPdBits& low) {
    // For example, kFixedEprCapable with kFixedReserved22 gives the single line B23~22.
    return Plain(label, high.HighBit, low.LowBit);
}
constexpr TFieldLine Hex(std::string_view label, const TPdBits& bits, uint8_t digits) {
    return Hex(label, bits.HighBit, bits.LowBit, digits);
}
constexpr TFieldLine Hex(std::string_view label, const TPdBits& high, const TPdBits& low, uint8_t digits) {
    return Hex(label, high.HighBit, low.LowBit, digits);
}
constexpr TFieldLine Scaled(std::string_view label, const TPdBits& bits, uint8_t digits,
                            std::string_view scaleText, char unit) {
    return Scaled(label, bits.HighBit, bits.LowBit, digits, bits.Step, scaleText, unit);
}
// The top bit of an entry alone (a designed line for a bit the table gives to a wider field).
constexpr TFieldLine TopBit(std::string_view label, const TPdBits& bits) {
    // Applied to kRdoPosition, this gives the line for bit 31 alone.
    return Plain(label, bits.HighBit, bits.HighBit);
}
// The request's position without its top bit (the designed tree's three-bit position).
constexpr TFieldLine PositionBelowTop(std::string_view label) {
    // One bit below the position's top, so a position in bits 31..28 shows as 30..28 and its top
    // bit gets the separate TopBit line.
    return Plain(label, pdf::kRdoPosition.HighBit - 1, pdf::kRdoPosition.LowBit);
}
// With the default empty otherName, values past the name table print no suffix.
constexpr TFieldLine Named(TFieldLine line, Names names, std::string_view otherName = {}) {
    line.Names = names;
    line.OtherName = otherName;
    return line;
}
// A suffix function takes precedence over any names in SuffixText.
constexpr TFieldLine Suffixed(TFieldLine line, std::string (*suffixOf)(uint32_t)) {
    line.SuffixOf = suffixOf;
    return line;
}

using namespace pdf;

// Shared by the fixed PDO table, the APDO table and PdoKindFields.
const TFieldLine kPdoTypeLine =
    Suffixed(Plain("Power Data Object Type : B31~30 = ", kPdoKind), PdoKindSuffix);
// Shared by the structured and unstructured VDM header tables.
const TFieldLine kVdmTypeLine = Named(Plain("VDM Type : B15 = ", kVdmType), kVdmTypeNames);

// Each table's order is the order its lines appear in the tree.
const TFieldLine kMessageHeader[] = {
    Suffixed(Hex("Message Type : B4~0 = 0x", kHeaderMessageType, 2), MessageTypeSuffix),
    Named(Plain("Port Data Role : B5 = ", kHeaderDataRole), kDataRoleNames),
    Named(Plain("Specification Revision : B7~6 = ", kHeaderRevision), kRevisionNames),
    Named(Plain("Port Power Role : B8 = ", kHeaderPowerRole), kPowerRoleNames),
    Plain("Message ID : B11~9 = ", kHeaderMessageId),
    Plain("Number of Data Objects : B14~12 = ", kHeaderObjectCount),
    Plain("Extended : B15 = ", kHeaderExtended),
};

// The fixed PDO lines run from bit 0 upward; the kind line comes last.
const TFieldLine kFixedPdo[] = {
    Scaled("Maximum Current : B9~0 = 0x", kFixedMaxCurrent, 3, " * 10mA = ", 'A'),
    Scaled("Voltage : B19~10 = 0x", kFixedVoltage, 3, " * 50mV = ", 'V'),
    Plain("Peak Current : B21~20 = ", kFixedPeakCurrent),
    Plain("Reserved : B23~22 = ", kFixedEprCapable, kFixedReserved22),
    Plain("Unchunked Extended Messages Supported : B24 = ", kFixedUnchunked),
    Plain("Dual-Role Data : B25 = ", kFixedDualRoleData),
    Plain("USB Communications Capable : B26 = ", kFixedUsbCommunications),
    Plain("Unconstrained Power : B27 = ", kFixedUnconstrained),
    Plain("USB Suspend Supported : B28 = ", kFixedUsbSuspend),
    Plain("Dual-Role Power : B29 = ", kFixedDualRolePower),
    kPdoTypeLine,
};

// The line for bits 27..25 spans kPpsPowerLimited down to kPpsReserved26 and shows them as one
// reserved value.
const TFieldLine kApdo[] = {
    Scaled("Maximum Current : B6~0 = 0x", kPpsMaxCurrent, 2, " * 50mA = ", 'A'),
    Plain("Reserved : B7 = ", kPpsReserved7),
    Scaled("Minimum Voltage : B15~8 = 0x", kPpsMinVoltage, 2, " * 100mV = ", 'V'),
    Plain("Reserved : B16 = ", kPpsReserved16),
    Scaled("Maximum Voltage : B24~17 = 0x", kPpsMaxVoltage, 2, " * 100mV = ", 'V'),
    Plain("Reserved : B27~25 = ", kPpsPowerLimited, kPpsReserved26),
    Named(Plain("APDO Type : B29~28 = ", kApdoType), kApdoTypeNames, kReserved),
    kPdoTypeLine,
};

// The designed request lines split the position: bits 30..28 as "Object Position" and its top bit
// as "Reserved : B31", so an EPR position shows with both lines.
const TFieldLine kPpsRequest[] = {
    Scaled("Operating Current : B6~0 = 0x", kRdoPpsCurrent, 2, " * 50mA = ", 'A'),
    Plain("Reserved : B8~7 = ", kRdoReserved8),
    Scaled("Output Voltage : B19~9 = 0x", kRdoPpsVoltageR30, 3, " * 20mV = ", 'V'),
    Plain("Reserved : B22~20 = ", kRdoReserved22R30),
    Plain("Unchunked Extended Messages Supported : B23 = ", kRdoUnchunked),
    Plain("No USB Suspend : B24 = ", kRdoNoUsbSuspend),
    Plain("USB Communications Capable : B25 = ", kRdoUsbCommunications),
    Plain("Capability Mismatch : B26 = ", kRdoCapabilityMismatch),
    Plain("Reserved : B27 = ", kRdoReserved27),
    PositionBelowTop("Object Position : B30~28 = "),
    TopBit("Reserved : B31 = ", kRdoPosition),
};

// The fixed request shows bits 22..20 as one value, spanning kRdoEprCapable down to
// kRdoReserved21.
const TFieldLine kFixedRequest[] = {
    Scaled("Maximum Operating Current : B9~0 = 0x", kRdoMaxCurrent, 3, " * 10mA = ", 'A'),
    Scaled("Operating Current : B19~10 = 0x", kRdoOperatingCurrent, 3, " * 10mA = ", 'A'),
    Plain("Reserved : B22~20 = ", kRdoEprCapable, kRdoReserved21),
    Plain("Unchunked Extended Messages Supported : B23 = ", kRdoUnchunked),
    Plain("No USB Suspend : B24 = ", kRdoNoUsbSuspend),
    Plain("USB Communications Capable : B25 = ", kRdoUsbCommunications),
    Plain("Capability Mismatch : B26 = ", kRdoCapabilityMismatch),
    Plain("Give Back Flag : B27 = ", kRdoGiveBack),
    PositionBelowTop("Object Position : B30~28 = "),
    TopBit("Reserved : B31 = ", kRdoPosition),
};

// The minor version bits are shown as "Reserved2", and version values past the two names show " [
// Reserved ]".
const TFieldLine kStructuredVdmHeader[] = {
    Suffixed(Hex("Command : B4~0 = 0x", kVdmCommand, 2), CommandSuffix),
    Hex("Reserved1 : B5 = 0x", kVdmReserved5, 1),
    Suffixed(Hex("Command Type : B7~6 = 0x", kVdmCommandType, 1), CommandTypeSuffix),
    Hex("Object Position : B10~8 = 0x", kVdmObjectPosition, 1),
    Hex("Reserved2 : B12~11 = 0x", kVdmVersionMinor, 1),
    Named(Hex("Structured VDMVersion : B14~13 = 0x", kVdmVersionMajor, 1), kVdmVersionNames, kReserved),
    kVdmTypeLine,
    Suffixed(Hex("SVID : B31~16 = 0x", kVdmSvid, 4), SvidSuffix),
};

// An unstructured header's vendor bits are everything below its VDM type.
const TFieldLine kUnstructuredVdmHeader[] = {
    Hex("Vendor Use : B14~0 = 0x", kVdmVersionMajor, kVdmCommand, 4),
    kVdmTypeLine,
    Suffixed(Hex("VID : B31~16 = 0x", kVdmSvid, 4), VidSuffix),
};

// Bits 25..16 are joined from two reserved entries into one three-digit hex value.
const TFieldLine kIdHeaderVdo[] = {
    Suffixed(Hex("USB Vendor ID : B15~0 = 0x", kIdHeaderCableVendorId, 4), UsbVendorSuffix),
    Hex("Reserved : B25~16 = 0x", kIdHeaderCableReserved25, kIdHeaderCableReserved20, 3),
    Plain("Modal Opertion Supported : B26 = ", kIdHeaderCableModal),
    Plain("Product_Type : B29~27 = ", kIdHeaderCableProductType),
    Plain("Data Capable as USB Device : B30 = ", kIdHeaderCableDevice),
    Plain("Data Capable as USB Host : B31 = ", kIdHeaderCableHost),
};

// The whole word is one eight-digit hex value.
const TFieldLine kCertStatVdo[] = {
    Hex("XID : B31~0 = 0x", kCertStatXid, 8),
};

// Two 16-bit halves, each four hex digits.
const TFieldLine kProductVdo[] = {
    Hex("Device Version : B15~0 = 0x", kProductBcdDevice, 4),
    Hex("Product ID : B31~16 = 0x", kProductId, 4),
};

// The designed cable lines mix the passive and the active cable's layouts.
const TFieldLine kCableVdo[] = {
    Named(Plain("USB SuperSpeed Signaling Support : B2~0 = ", kPassiveCableUsbSpeed), kSpeedNames, kReserved),
    Named(Plain("SOP\u201D Controller Present? : B3 = ", kActiveCableSopDoublePrime), kNoYesNames),
    Named(Hex("VBUS Through Cable : B4 = ", kActiveCableVbusThrough, 1), kNoYesNames),
    Named(Hex("VBUS Current Handling Capability : B6~5 = ", kPassiveCableCurrent, 1), kVbusCurrentNames),
    Hex("Reserved : B8~7 = ", kPassiveCableReserved8, 1),
    Named(Hex("Maximum VBUS Voltage : B10~9 = ", kPassiveCableMaxVbus, 1), kMaxVbusNames),
    Named(Hex("Cable Termination Type : B12~11 = ", kPassiveCableTermination, 1), kTerminationNames,
          kReserved),
    Named(Hex("Cable Latency : B16~13 = 0x", kPassiveCableLatency, 1), kLatencyNames, kReserved),
    Hex("Reserved : B17 = ", kPassiveCableEprCapable, 1),
    Named(Hex("Type-C plug to Type-C/Captive : B19~18 = ", kPassiveCablePlugType, 1), kPlugNames),
    Hex("Reserved : B20 = ", kPassiveCableReserved20, 1),
    Named(Plain("VDO Version : B23~21 = ", kPassiveCableVdoVersion), kVdoVersionNames, kReserved),
    Hex("Firmware Version: B27~24 = 0x", kPassiveCableFirmwareVersion, 1),
    Hex("HW Version: B31~28 = 0x", kPassiveCableHwVersion, 1),
};

// For a scaled line, a value of 300 with step 10 prints the hex digits, then " [ 300", the scale
// text, and FormatMilli of 3000 with two places followed by the unit. The label itself supplies
// any "0x".
std::string ValueText(const TFieldLine& field, uint32_t value) {
    switch (field.Format) {
        case F::Decimal:
            return std::to_string(value);
        case F::Hex:
            return HexUpper(value, field.HexDigits);
        case F::Scaled:
            return HexUpper(value, field.HexDigits) + " [ " + std::to_string(value) +
                   std::string(field.ScaleText) + FormatMilli(int64_t(value) * field.Step, 2) + field.Unit +
                   " ]";
    }
    // Reached only if Format holds a value outside the three handled ones.
    return {};
}

std::string SuffixText(const TFieldLine& field, uint32_t word, uint32_t value) {
    if (field.SuffixOf) return field.SuffixOf(word);
    // The suffix function gets the whole word, so it can read bits outside its own field.
    return std::string(value < field.Names.size() ? field.Names[value] : field.OtherName);
}

}  // namespace

// The class and type are read once with kSop, then passed to the name lookup for that class.
std::string HeaderMessageName(uint16_t header) {
    // The same header bits mean the same message on every SOP kind.
    const TPdHeader h = ReadPdHeader(header, kSop);
    const int type = int(PdWordValue(pdf::kHeaderMessageType, header));
    switch (h.Class) {
        case TPdMessageClass::Control:
            return ControlMessageName(type);
        case TPdMessageClass::Extended:
            return std::string(ExtendedMessageName(type));
        case TPdMessageClass::Data:
            break;
    }
    return std::string(DataMessageTreeName(type));
}

// A single bit prints as "B5" and a range as "B9~0". The hex width is (HighBit − LowBit + 4) / 4,
// so bits 9..0 give 3 digits and bits 3..0 give 1. A scaled step that is a multiple of 1000 prints
// whole, so 1000 prints as "1" and 50 as "50m". Hex entries use the entry's own HexDigits instead,
// and add a bracket only when MeaningOf gives text.
std::string EntryLineText(const TPdBits& entry, uint32_t word) {
    const uint32_t value = PdWordValue(entry, word);
    std::string text = std::string(entry.Name) + " : B" + std::to_string(entry.HighBit);
    if (entry.LowBit != entry.HighBit) text += "~" + std::to_string(entry.LowBit);
    text += " = ";
    const int digits = (entry.HighBit - entry.LowBit + 4) / 4;
    switch (entry.Kind) {
        case TPdValue::Scaled: {
            const std::string step =
                entry.Step % 1000 == 0 ? std::to_string(entry.Step / 1000) : std::to_string(entry.Step) + "m";
            return text + "0x" + HexUpper(value, digits) + " [ " + std::to_string(value) + " * " + step +
                   std::string(entry.Unit) + " = " + FormatMilli(int64_t(value) * entry.Step, 2) +
                   std::string(entry.Unit) + " ]";
        }
        case TPdValue::Hex: {
            text += "0x" + HexUpper(value, entry.HexDigits);
            const std::string meaning = entry.MeaningOf ? entry.MeaningOf(value) : std::string();
            return meaning.empty() ? text : text + Bracketed(meaning);
        }
        case TPdValue::Enum:
            return text + std::to_string(value) +
                   Bracketed(value < entry.Names.size() ? entry.Names[value] : entry.Other);
        default:
            return text + std::to_string(value);
    }
}

// The stable sort by low bit lists the fields from bit 0 upward, and entries with equal low bits
// keep their table order. The pointers are used only within this call.
void AddEntryLines(TTreeNode& node, TPdTable table, uint32_t word) {
    std::vector<const TPdBits*> entries;
    for (const TPdBits& entry : table) entries.push_back(&entry);
    std::stable_sort(entries.begin(), entries.end(),
                     [](const TPdBits* a, const TPdBits* b) { return a->LowBit < b->LowBit; });
    for (const TPdBits* entry : entries) node.Children.push_back({EntryLineText(*entry, word), {}});
}

// The width guard matters because shifting 1u by 32 is undefined. Bits 19..10, for example, give
// width 10 and mask 0x3FF.
uint32_t FieldValue(const TFieldLine& field, uint32_t word) {
    const int width = field.HighBit - field.LowBit + 1;
    const uint32_t mask = width >= 32 ? 0xFFFFFFFFu : (1u << width) - 1;
    return (word >> field.LowBit) & mask;
}

std::string FieldLineText(const TFieldLine& field, uint32_t word) {
    const uint32_t value = FieldValue(field, word);
    return std::string(field.Label) + ValueText(field, value) + SuffixText(field, word, value);
}

// Each line becomes a child with no children of its own, in table order.
void AddFieldLines(TTreeNode& node, TFieldTable table, uint32_t word) {
    for (const TFieldLine& field : table) node.Children.push_back({FieldLineText(field, word), {}});
}

TFieldTable MessageHeaderFields() {
    return kMessageHeader;
}
TFieldTable FixedPdoFields() {
    return kFixedPdo;
}
TFieldTable ApdoFields() {
    return kApdo;
}
TFieldTable PdoKindFields() {
    // A one-line table over the shared PDO kind line.
    return {&kPdoTypeLine, 1};
}
TFieldTable PpsRequestFields() {
    return kPpsRequest;
}
TFieldTable FixedRequestFields() {
    return kFixedRequest;
}
TFieldTable StructuredVdmHeaderFields() {
    return kStructuredVdmHeader;
}
TFieldTable UnstructuredVdmHeaderFields() {
    return kUnstructuredVdmHeader;
}
TFieldTable IdHeaderVdoFields() {
    return kIdHeaderVdo;
}
TFieldTable CertStatVdoFields() {
    return kCertStatVdo;
}
TFieldTable ProductVdoFields() {
    return kProductVdo;
}
TFieldTable CableVdoFields() {
    return kCableVdo;
}

}  // namespace tq
