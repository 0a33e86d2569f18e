#pragma once
// Field lines of the analysis tree, declared once per object kind: label, bit span, how the value is
// written (decimal, hex, or hex with a scaled reading) and the names that follow the value. Both the
// tree and its copy text come from these tables.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "pd/analysis_tree.h"
#include "pd/pd_fields.h"

namespace tq {

enum class TFieldFormat : uint8_t {
    Decimal,  // label + value in decimal
    Hex,      // label + value in HexDigits uppercase hex digits
    Scaled,   // label + hex + " [ " + decimal + ScaleText + value × Step milli-units
              // with two decimals + Unit + " ]"
};

struct TFieldLine {
    std::string_view Label;  // everything before the value, e.g. "Voltage : B19~10 = 0x"
    uint8_t HighBit = 0;
    uint8_t LowBit = 0;
    TFieldFormat Format = TFieldFormat::Decimal;
    uint8_t HexDigits = 1;
    // Scaled fields: milli-units per count, the text between decimal and reading, and the unit letter.
    int32_t Step = 0;
    std::string_view ScaleText = {};
    char Unit = 0;
    // Text after the value, by field value; values past the table take OtherName.
    std::span<const std::string_view> Names = {};
    std::string_view OtherName = {};
    // Text after the value computed from the whole word, where it needs more than the field itself.
    std::string (*SuffixOf)(uint32_t word) = nullptr;
};

using TFieldTable = std::span<const TFieldLine>;

uint32_t FieldValue(const TFieldLine& field, uint32_t word);
std::string FieldLineText(const TFieldLine& field, uint32_t word);
// Appends one child per field line of the table.
void AddFieldLines(TTreeNode& node, TFieldTable table, uint32_t word);

// The line of a field table entry (pd/'s tables, for objects the designed tree has no lines for),
// written the way the designed lines are: name + " : B" + bits + " = " + value, a scaled value in hex
// with its reading, a named value with its name.
std::string EntryLineText(const TPdBits& entry, uint32_t word);
// Appends one child per entry of the table, the lowest bits first as the designed lines go.
void AddEntryLines(TTreeNode& node, TPdTable table, uint32_t word);

// Name of the message in the header node and its Message Type line: the control message name for a
// control message, the extended message name for an extended one, otherwise the data message name
// ("Vendor Defined" for type 15; empty when unknown).
std::string HeaderMessageName(uint16_t header);

// The tables, one per object kind.
TFieldTable MessageHeaderFields();
TFieldTable FixedPdoFields();
TFieldTable ApdoFields();
// The designed kind line of every power object ("Power Data Object Type : B31~30 = ").
TFieldTable PdoKindFields();
TFieldTable PpsRequestFields();
TFieldTable FixedRequestFields();
TFieldTable StructuredVdmHeaderFields();
TFieldTable UnstructuredVdmHeaderFields();
TFieldTable IdHeaderVdoFields();
TFieldTable CertStatVdoFields();
TFieldTable ProductVdoFields();
TFieldTable CableVdoFields();

}  // namespace tq
