/*
 * Reads fields out of data objects and extended data blocks by table, and turns each field into
 * one line of the full decode. PdBitsValue takes a field's count from its little-endian byte
 * group. PdFieldOf formats that count by the entry's kind and its optional meaning function.
 * AddPdFields runs a whole table over bytes or over one 32-bit word, and leaves out reserved
 * fields that read zero. AllPdTables gathers every table into one list.
 */
#include "pd/pd_fields.h"

#include "misc/number_text.h"
#include "pd/pd_header.h"

namespace tq {

uint32_t PdBitsValue(const TPdBits& bits, std::span<const uint8_t> bytes) {
    // A four-byte group at offset 0 is a whole data object, so it reads as one little-endian word
    // through PdWordValue.
    if (bits.Byte == 0 && bits.Width == 4 && bytes.size() >= 4) {
        return PdWordValue(bits, uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 |
                                     uint32_t(bytes[3]) << 24);
    }
    // Other groups are built from their last byte down, so bytes {0x34, 0x12} at Byte 0, Width 2
    // give 0x1234. A byte past the end of the span reads as 0.
    uint32_t group = 0;
    for (int i = bits.Width - 1; i >= 0; --i) {
        const size_t at = size_t(bits.Byte) + size_t(i);
        group = (group << 8) | (at < bytes.size() ? bytes[at] : 0u);
    }
    const int width = bits.HighBit - bits.LowBit + 1;
    // A 32-bit field is kept out of the shift, because shifting a 32-bit 1 left by 32 is
    // undefined.
    const uint32_t mask = width >= 32 ? 0xFFFFFFFFu : (1u << width) - 1;
    return (group >> bits.LowBit) & mask;
}

std::array<uint8_t, 4> WordBytes(uint32_t word) {
    return {uint8_t(word), uint8_t(word >> 8), uint8_t(word >> 16), uint8_t(word >> 24)};
}

std::string PdHex(uint32_t value, int digits) {
    return "0x" + HexUpper(value, digits);
}

std::string PdScaled(int64_t value, int32_t step, int decimals, std::string_view unit) {
    return FormatMilli(value * step, decimals) + " " + std::string(unit);
}

namespace {

std::string AsciiText(uint32_t value, int width) {
    std::string text;
    for (int i = width - 1; i >= 0; --i) {
        const auto c = char((value >> (8 * i)) & 0xFF);
        text += (c >= 0x20 && c < 0x7F) ? c : '?';
    }
    return text;
}

}  // namespace

TPdField PdFieldOf(const TPdBits& bits, uint32_t value) {
    TPdField field{std::string(bits.Name), {}, {}, {}, bits.Id};
    switch (bits.Kind) {
        case TPdValue::Number:
            field.Value = std::to_string(value);
            break;
        case TPdValue::Hex:
            field.Value = PdHex(value, bits.HexDigits);
            break;
        case TPdValue::Flag:
            field.Value = value ? "Yes" : "No";
            break;
        case TPdValue::Scaled:
            field.Value = PdScaled(value, bits.Step, bits.Decimals, bits.Unit);
            break;
        case TPdValue::Enum:
            field.Value = std::to_string(value);
            field.Text = std::string(value < bits.Names.size() ? bits.Names[value] : bits.Other);
            break;
        case TPdValue::Reserved:
            // Enough hex digits for the field's bit count, rounded up: bits 31..29 are 3 bits and
            // give (31 - 29 + 4) / 4 = 1 digit, and bits 19..10 give 3 digits.
            field.Value = PdHex(value, (bits.HighBit - bits.LowBit + 4) / 4);
            field.Text = "reserved bits set";
            break;
        case TPdValue::Ascii:
            // One character per whole byte of the field, so bits 15..0 give two characters.
            field.Value = AsciiText(value, (bits.HighBit - bits.LowBit + 1) / 8);
            break;
    }
    // A meaning function overrides any text the kind set, including an Enum name or the reserved
    // note.
    if (bits.MeaningOf) field.Text = bits.MeaningOf(value);
    return field;
}

void AddPdFields(std::vector<TPdField>& out, TPdTable table, std::span<const uint8_t> bytes) {
    out.reserve(out.size() + table.size());  // one allocation per node instead of a doubling series
    for (const TPdBits& bits : table) {
        const uint32_t value = PdBitsValue(bits, bytes);
        // A reserved field shows only when some of its bits are set.
        if (bits.Kind == TPdValue::Reserved && value == 0) continue;
        out.push_back(PdFieldOf(bits, value));
    }
}

void AddPdFields(std::vector<TPdField>& out, TPdTable table, uint32_t word) {
    // The word is spread into little-endian bytes, so the word path in PdBitsValue reads the same
    // value back.
    const std::array<uint8_t, 4> bytes = WordBytes(word);
    AddPdFields(out, table, bytes);
}

}  // namespace tq

namespace tq {

std::vector<TPdTable> AllPdTables() {
    std::vector<TPdTable> all = {PdHeaderTable(), PdCableHeaderTable()};
    for (auto part : {PdObjectTables(), VdmTables(), ExtendedTables()})
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

}  // namespace tq
