#pragma once
// The instrument's commands and reply kinds by name, with the fields of each command's payload:
// one table each, read by the trace decoder (and anything else that shows the wire readably).
#include <cstdint>
#include <span>
#include <string>

namespace tq {

// Thousandths: an int32 in thousandths of the unit, shown with three decimals.
enum class WireFieldType { U8, U16, U32, I32, Hex8, Hex32, Thousandths };

struct WireField {
    uint32_t Offset = 0;
    WireFieldType Type = WireFieldType::U8;
    const char* Label = "";
    const char* Unit = "";  // after the value ("mA"); empty: none
    // Names of small values (index = value; nullptr: no name), for codes such as the sink action.
    std::span<const char* const> ValueNames = {};
};

struct CommandInfo {
    uint8_t Code = 0;
    const char* Name = "";
    uint32_t Length = 0;  // the payload length the command has
    std::span<const WireField> Fields;
    const char* Rest = "";  // what follows the fields (a data block), or "" when nothing does
};

// Nothing (nullptr) for a code the program never sends.
const CommandInfo* FindCommand(uint8_t code);
std::span<const CommandInfo> Commands();

// "pktLiveReadings"; "" for a kind the program does not know.
const char* ReplyKindName(uint32_t kind);

// "action 1 (connect Rd 5.1 kΩ on CC1)", "operating current 3000 mA"; "" when the payload is too short.
std::string WireFieldText(const WireField& field, std::span<const uint8_t> payload);

}  // namespace tq
