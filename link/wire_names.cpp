/*
 * Holds fixed tables: each command code gets a name, its payload length and the layout of its
 * payload fields, and each reply kind gets a name. Lookups scan the tables linearly and return the
 * first match. WireFieldText reads one field from a payload by its offset and type. It renders
 * that field as label, value, an optional unit and an optional value name. The tables never
 * change, so every function here only reads.
 */
#include "link/wire_names.h"

#include <array>
#include <cstdio>

#include "link/report_framing.h"
#include "misc/number_text.h"

namespace tq {

namespace {

using T = WireFieldType;

// Indexed by the action byte; value 2 has no name, so WireFieldText shows it as a bare number,
// e.g. "action 2".
constexpr const char* kSinkActions[] = {"disconnect Rd from CC1", "connect Rd 5.1 kΩ on CC1", nullptr,
                                        "read the cable e-Marker"};
// Indexed by the quantity byte of cmdCalibMeasure: 0 VBUS, 1 forward current, 2 reverse current;
// larger values get no name.
constexpr const char* kQuantities[] = {"VBUS", "forward current", "reverse current"};

constexpr WireField kFirmwareBlock[] = {
    {0, T::Hex32, "flash address"}, {4, T::U32, "progress", "%"}, {8, T::Hex32, "mask"}};
constexpr WireField kOneByte[] = {{0, T::U8, "byte"}};
// Used by every command whose one payload byte is not significant; the byte is shown in hex.
constexpr WireField kNotSignificant[] = {{0, T::Hex8, "byte (not significant)"}};
constexpr WireField kBootPictureBlock[] = {{0, T::U32, "block index"}};
constexpr WireField kBootPictureEnd[] = {{0, T::U16, "last block index"}};
constexpr WireField kRequestFixed[] = {{0, T::U32, "object position"},
                                       {4, T::U32, "operating current", "mA"}};
constexpr WireField kCalibMeasure[] = {{0, T::U8, "quantity", "", kQuantities}};
constexpr WireField kSinkControl[] = {{0, T::U8, "action", "", kSinkActions}};
constexpr WireField kDeviceInfo[] = {{0, T::Hex32, "nonce"}};
constexpr WireField kRequestPps[] = {{0, T::U32, "object position"},
                                     {4, T::U32, "operating current", "mA"},
                                     {8, T::U32, "output voltage", "mV"}};
constexpr WireField kSetEndTime[] = {{0, T::U32, "end time", "ms"}};
// Six int32 values in thousandths at offsets 0 to 20, real before test for each quantity, filling
// the 24-byte cmdCalibWrite payload.
constexpr WireField kCalibWrite[] = {{0, T::Thousandths, "real VBUS", "V"},
                                     {4, T::Thousandths, "test VBUS", "V"},
                                     {8, T::Thousandths, "real forward current", "A"},
                                     {12, T::Thousandths, "test forward current", "A"},
                                     {16, T::Thousandths, "real reverse current", "A"},
                                     {20, T::Thousandths, "test reverse current", "A"}};
constexpr WireField kScreenSetupWrite[] = {{0, T::U8, "setting"}, {1, T::U8, "option"}};
constexpr WireField kScreenSetupRead[] = {{0, T::Hex8, "request"}};

// Length is the whole payload, the fields plus any data block named in Rest: cmdFirmwareBlock has
// 12 bytes of fields plus 2048 = 2060, cmdBootPictureBlock has 4 + 2048 = 2052.
const CommandInfo kCommands[] = {
    {cmdFirmwareBlock, "cmdFirmwareBlock", 2060, kFirmwareBlock, "2048 bytes of masked firmware words"},
    {cmdFirmwareEnd, "cmdFirmwareEnd", 1, kOneByte},
    {cmdFirmwareStart, "cmdFirmwareStart", 1, kOneByte},
    {cmdBootPictureBlock, "cmdBootPictureBlock", 2052, kBootPictureBlock, "2048 bytes of the picture"},
    {cmdBootPictureEnd, "cmdBootPictureEnd", 2, kBootPictureEnd},
    {cmdMeasureRipple, "cmdMeasureRipple", 1, kNotSignificant},
    {cmdRequestFixedPdo, "cmdRequestFixedPdo", 8, kRequestFixed},
    {cmdCalibMeasure, "cmdCalibMeasure", 1, kCalibMeasure},
    {cmdCalibRead, "cmdCalibRead", 1, kNotSignificant},
    {cmdSinkControl, "cmdSinkControl", 1, kSinkControl},
    {cmdDeviceInfo, "cmdDeviceInfo", 4, kDeviceInfo},
    {cmdRequestPps, "cmdRequestPps", 12, kRequestPps},
    {cmdSetEndTime, "cmdSetEndTime", 4, kSetEndTime},
    {cmdReadFusb302, "cmdReadFusb302", 1, kNotSignificant},
    {cmdMeasureLoadVoltage, "cmdMeasureLoadVoltage", 1, kNotSignificant},
    {cmdCalibWrite, "cmdCalibWrite", 24, kCalibWrite},
    {cmdScreenSetupWrite, "cmdScreenSetupWrite", 2, kScreenSetupWrite},
    {cmdScreenSetupRead, "cmdScreenSetupRead", 1, kScreenSetupRead},
};

struct KindName {
    uint32_t Kind;
    const char* Name;
};
constexpr KindName kReplyKinds[] = {
    {pktDebugText, "pktDebugText"},   {pktLiveReadings, "pktLiveReadings"},
    {pktCalibValue, "pktCalibValue"}, {pktCalibValues, "pktCalibValues"},
    {pktSamples, "pktSamples"},       {pktCaptureFragment, "pktCaptureFragment"},
    {pktEMarker, "pktEMarker"},       {pktScreenSetup, "pktScreenSetup"},
    {pktDeviceInfo, "pktDeviceInfo"},
};

// The bytes a field occupies; the trailing return covers a value outside the enumerators, which
// the switch does not name.
uint32_t FieldSize(WireFieldType type) {
    switch (type) {
        case T::U8:
        case T::Hex8:
            return 1;
        case T::U16:
            return 2;
        case T::U32:
        case T::I32:
        case T::Hex32:
        case T::Thousandths:
            return 4;
    }
    return 4;
}

}  // namespace

// Linear search of kCommands; nullptr for any code not in the table.
const CommandInfo* FindCommand(uint8_t code) {
    for (const CommandInfo& c : kCommands)
        if (c.Code == code) return &c;
    return nullptr;
}

std::span<const CommandInfo> Commands() {
    return kCommands;
}

// An unknown kind gives an empty string rather than nullptr, so the result can be appended or
// printed without a null check.
const char* ReplyKindName(uint32_t kind) {
    for (const KindName& k : kReplyKinds)
        if (k.Kind == kind) return k.Name;
    return "";
}

std::string WireFieldText(const WireField& field, std::span<const uint8_t> payload) {
    // A field that would run past the payload yields an empty string: the mA field at offset 4
    // covers bytes 4 to 7, so it needs at least 8 bytes.
    if (field.Offset + FieldSize(field.Type) > payload.size()) return {};
    char value[48];
    uint32_t number = 0;
    // First the raw bytes are read as an unsigned number by width; the second switch then formats
    // that number by type.
    switch (field.Type) {
        case T::U8:
        case T::Hex8:
            number = payload[field.Offset];
            break;
        case T::U16:
            number = LoadU16(payload, field.Offset);
            break;
        case T::U32:
        case T::I32:
        case T::Hex32:
        case T::Thousandths:
            number = LoadU32(payload, field.Offset);
            break;
    }
    switch (field.Type) {
        case T::Hex8:
            std::snprintf(value, sizeof value, "0x%02X", number);
            break;
        case T::Hex32:
            std::snprintf(value, sizeof value, "0x%08X", number);
            break;
        case T::I32:
            // I32 reinterprets the same 32 bits, so 0xFFFFFFFF prints as -1.
            std::snprintf(value, sizeof value, "%d", static_cast<int32_t>(number));
            break;
        case T::Thousandths:
            // Thousandths go to FormatMilli as a signed value with 3 decimals, so a negative value
            // keeps its sign.
            std::snprintf(value, sizeof value, "%s", FormatMilli(static_cast<int32_t>(number), 3).c_str());
            break;
        default:
            std::snprintf(value, sizeof value, "%u", number);
            break;
    }
    std::string text = std::string(field.Label) + " " + value;
    // An empty unit string adds nothing.
    if (*field.Unit) text += std::string(" ") + field.Unit;
    // The name is added only when the value indexes the list and that slot is not nullptr. Action
    // 1 gives "action 1 (connect Rd 5.1 kΩ on CC1)", while action 5 gives just "action 5".
    if (number < field.ValueNames.size() && field.ValueNames[number])
        text += std::string(" (") + field.ValueNames[number] + ")";
    return text;
}

}  // namespace tq
