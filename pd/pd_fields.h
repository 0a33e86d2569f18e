#pragma once
// The full decode's field tree and the declarative tables it is read with. A table lists the fields
// of one object kind (a 32-bit data object, or a block of bytes of an extended message): where the
// bits lie, how the value reads and what each value means.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tq {

// One line of the full decode: name, value as read, and what it means (may be empty). Id is the
// table entry's id for a line read from a field table, empty for the lines the decode makes itself.
struct TPdField {
    std::string Name;
    std::string Value;
    std::string Text;
    std::vector<TPdField> Children;
    std::string_view Id = {};
};

enum class TPdValue : uint8_t {
    Number,    // decimal
    Hex,       // 0x and HexDigits digits
    Flag,      // "Yes" / "No"
    Scaled,    // value × Step thousandths of Unit, Decimals decimals, e.g. "20.00 V"
    Enum,      // decimal, meaning from Names (values past the list mean Other)
    Reserved,  // shown only when not zero, as a hex value said to be reserved
    Ascii,     // the field's bytes as characters, high byte first (country codes)
};

// One field of a table. Id is the field's stable dotted name ("rdo.position", "pdo.fixed.voltage"):
// one id, one entry, wherever the entry is used.
struct TPdBits {
    std::string_view Id;
    std::string_view Name;
    uint8_t HighBit = 0;
    uint8_t LowBit = 0;
    TPdValue Kind = TPdValue::Number;
    // Offset and width (1, 2 or 4 bytes, little-endian) of the group the bits lie in; a 32-bit data
    // object is the group at offset 0, four bytes wide.
    uint8_t Byte = 0;
    uint8_t Width = 4;
    uint8_t HexDigits = 1;
    int32_t Step = 0;  // Scaled: thousandths of Unit per count
    uint8_t Decimals = 2;
    std::string_view Unit = {};
    std::span<const std::string_view> Names = {};
    std::string_view Other = {};
    // Meaning for values that need more than a list (special values such as "not supported").
    std::string (*MeaningOf)(uint32_t value) = nullptr;
};

using TPdTable = std::span<const TPdBits>;

// The field's bits of a 32-bit data object (a field at group offset 0, four bytes wide).
constexpr uint32_t PdWordValue(const TPdBits& bits, uint32_t word) {
    const int width = bits.HighBit - bits.LowBit + 1;
    const uint32_t mask = width >= 32 ? 0xFFFFFFFFu : (1u << width) - 1;
    return (word >> bits.LowBit) & mask;
}
// The field's value in thousandths of its unit (mV, mA, mW, ms ...): the count times the step.
constexpr int64_t PdWordMilli(const TPdBits& bits, uint32_t word) {
    return int64_t{PdWordValue(bits, word)} * bits.Step;
}
// The word with the field's bits set to value (the encoders of the virtual instrument and the tests).
constexpr uint32_t PdWordWith(const TPdBits& bits, uint32_t word, uint32_t value) {
    const int width = bits.HighBit - bits.LowBit + 1;
    const uint32_t mask = width >= 32 ? 0xFFFFFFFFu : (1u << width) - 1;
    return (word & ~(mask << bits.LowBit)) | ((value & mask) << bits.LowBit);
}

// The word with the field set to milli thousandths of its unit (mV, mA, W ...) in whole counts, rounded
// down and held to what the field can carry (the encoders of the virtual instrument and the tests).
constexpr uint32_t PdWordWithMilli(const TPdBits& bits, uint32_t word, int64_t milli) {
    const int width = bits.HighBit - bits.LowBit + 1;
    const int64_t most = width >= 32 ? int64_t{0xFFFFFFFF} : (int64_t{1} << width) - 1;
    const int64_t count = bits.Step > 0 ? milli / bits.Step : milli;
    return PdWordWith(bits, word, static_cast<uint32_t>(count < 0 ? 0 : count > most ? most : count));
}

// Reads the bits of a field from bytes (the group must lie inside bytes; missing bytes read as 0).
uint32_t PdBitsValue(const TPdBits& bits, std::span<const uint8_t> bytes);

// The field as the decode shows it for value (the field's count): its value text and meaning.
TPdField PdFieldOf(const TPdBits& bits, uint32_t value);

// Appends one child per field of the table that is shown (reserved fields only when not zero).
void AddPdFields(std::vector<TPdField>& out, TPdTable table, std::span<const uint8_t> bytes);
void AddPdFields(std::vector<TPdField>& out, TPdTable table, uint32_t word);

// The little-endian bytes of a 32-bit word.
std::array<uint8_t, 4> WordBytes(uint32_t word);

// "0x" + digits uppercase hex digits.
std::string PdHex(uint32_t value, int digits);

// value × step thousandths with decimals decimals and the unit after a blank, e.g. "20.00 V".
std::string PdScaled(int64_t value, int32_t step, int decimals, std::string_view unit);

// Table entry helpers, so that a table reads as a list of fields.
constexpr TPdBits PdNumber(std::string_view id, std::string_view name, uint8_t high, uint8_t low) {
    return {.Id = id, .Name = name, .HighBit = high, .LowBit = low};
}
constexpr TPdBits PdHexField(std::string_view id, std::string_view name, uint8_t high, uint8_t low,
                             uint8_t digits) {
    return {
        .Id = id, .Name = name, .HighBit = high, .LowBit = low, .Kind = TPdValue::Hex, .HexDigits = digits};
}
constexpr TPdBits PdFlag(std::string_view id, std::string_view name, uint8_t bit) {
    return {.Id = id, .Name = name, .HighBit = bit, .LowBit = bit, .Kind = TPdValue::Flag};
}
constexpr TPdBits PdReserved(std::string_view id, uint8_t high, uint8_t low) {
    return {.Id = id, .Name = "Reserved", .HighBit = high, .LowBit = low, .Kind = TPdValue::Reserved};
}
constexpr TPdBits PdUnits(std::string_view id, std::string_view name, uint8_t high, uint8_t low, int32_t step,
                          std::string_view unit, uint8_t decimals = 2) {
    return {.Id = id,
            .Name = name,
            .HighBit = high,
            .LowBit = low,
            .Kind = TPdValue::Scaled,
            .Step = step,
            .Decimals = decimals,
            .Unit = unit};
}
constexpr TPdBits PdEnum(std::string_view id, std::string_view name, uint8_t high, uint8_t low,
                         std::span<const std::string_view> names, std::string_view other = "Reserved") {
    return {.Id = id,
            .Name = name,
            .HighBit = high,
            .LowBit = low,
            .Kind = TPdValue::Enum,
            .Names = names,
            .Other = other};
}
// The same field placed in a byte group of an extended message's data block.
constexpr TPdBits At(uint8_t byte, uint8_t width, TPdBits bits) {
    bits.Byte = byte;
    bits.Width = width;
    return bits;
}
constexpr TPdBits WithMeaning(TPdBits bits, std::string (*meaningOf)(uint32_t)) {
    bits.MeaningOf = meaningOf;
    return bits;
}

// Every field table of the full decode (headers, data objects, VDOs, extended data blocks): the
// tests hold each field id to one entry with them.
std::vector<TPdTable> AllPdTables();
std::vector<TPdTable> PdObjectTables();
std::vector<TPdTable> VdmTables();
std::vector<TPdTable> ExtendedTables();

}  // namespace tq
