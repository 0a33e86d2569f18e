#pragma once
// The message header of a PD packet, read once: its fields (one table entry each), the message type
// as one enum over the control, data and extended tables, and the decoded header the decoder keeps
// with every packet.
#include <array>
#include <cstdint>
#include <string_view>

#include "pd/pd_fields.h"

namespace tq {

// Header fields (USB PD R3.2, Table 6.1). Bit 8 is the Port Power Role on SOP and Cable Plug on
// SOP'/SOP''; bit 5 the Port Data Role on SOP and reserved on SOP'/SOP''.
inline constexpr std::array<std::string_view, 4> kPdRevisionNames = {"Revision 1.0", "Revision 2.0",
                                                                     "Revision 3.x", "Reserved"};
inline constexpr std::array<std::string_view, 2> kPdDataRoleNames = {"UFP", "DFP"};
inline constexpr std::array<std::string_view, 2> kPdPowerRoleNames = {"Sink", "Source"};
inline constexpr std::array<std::string_view, 2> kPdCablePlugNames = {"from a DFP or UFP",
                                                                      "from a Cable Plug or VPD"};
namespace pdf {
inline constexpr TPdBits kHeaderExtended = PdFlag("header.extended", "Extended", 15);
inline constexpr TPdBits kHeaderObjectCount =
    PdNumber("header.object_count", "Number of Data Objects", 14, 12);
inline constexpr TPdBits kHeaderMessageId = PdNumber("header.message_id", "MessageID", 11, 9);
inline constexpr TPdBits kHeaderPowerRole =
    PdEnum("header.power_role", "Port Power Role", 8, 8, kPdPowerRoleNames);
inline constexpr TPdBits kHeaderCablePlug =
    PdEnum("header.cable_plug", "Cable Plug", 8, 8, kPdCablePlugNames);
inline constexpr TPdBits kHeaderRevision =
    PdEnum("header.revision", "Specification Revision", 7, 6, kPdRevisionNames);
inline constexpr TPdBits kHeaderDataRole =
    PdEnum("header.data_role", "Port Data Role", 5, 5, kPdDataRoleNames);
inline constexpr TPdBits kHeaderCableReserved = PdReserved("header.cable.reserved_5_5", 5, 5);
inline constexpr TPdBits kHeaderMessageType = PdHexField("header.message_type", "Message Type", 4, 0, 2);
}  // namespace pdf

// Header of SOP packets, and of SOP'/SOP'' packets.
TPdTable PdHeaderTable();
TPdTable PdCableHeaderTable();

enum class TPdMessageClass : int { Control, Data, Extended };

// Every message type: the class in bits 6..5, the type number of its table (header bits 4..0) in
// bits 4..0. Numbers without a name in their table stay representable (a reserved type).
enum class TPdMessageType : uint8_t {
    // Control messages (USB PD R3.2, Table 6.5).
    GoodCrc = 0x01,
    GotoMin = 0x02,
    Accept = 0x03,
    Reject = 0x04,
    Ping = 0x05,
    PsRdy = 0x06,
    GetSourceCap = 0x07,
    GetSinkCap = 0x08,
    DrSwap = 0x09,
    PrSwap = 0x0A,
    VconnSwap = 0x0B,
    Wait = 0x0C,
    SoftReset = 0x0D,
    DataReset = 0x0E,
    DataResetComplete = 0x0F,
    NotSupported = 0x10,
    GetSourceCapExtended = 0x11,
    GetStatus = 0x12,
    FrSwap = 0x13,
    GetPpsStatus = 0x14,
    GetCountryCodes = 0x15,
    GetSinkCapExtended = 0x16,
    GetSourceInfo = 0x17,
    GetRevision = 0x18,
    // Data messages (Table 6.6).
    SourceCapabilities = 0x21,
    Request = 0x22,
    Bist = 0x23,
    SinkCapabilities = 0x24,
    BatteryStatus = 0x25,
    Alert = 0x26,
    GetCountryInfo = 0x27,
    EnterUsb = 0x28,
    EprRequest = 0x29,
    EprMode = 0x2A,
    SourceInfo = 0x2B,
    Revision = 0x2C,
    VendorDefined = 0x2F,
    // Extended messages (Table 6.53).
    SourceCapabilitiesExtended = 0x41,
    Status = 0x42,
    GetBatteryCap = 0x43,
    GetBatteryStatus = 0x44,
    BatteryCapabilities = 0x45,
    GetManufacturerInfo = 0x46,
    ManufacturerInfo = 0x47,
    SecurityRequest = 0x48,
    SecurityResponse = 0x49,
    FirmwareUpdateRequest = 0x4A,
    FirmwareUpdateResponse = 0x4B,
    PpsStatus = 0x4C,
    CountryInfo = 0x4D,
    CountryCodes = 0x4E,
    SinkCapabilitiesExtended = 0x4F,
    ExtendedControl = 0x50,
    EprSourceCapabilities = 0x51,
    EprSinkCapabilities = 0x52,
    VendorDefinedExtended = 0x5E,
    // Not a message: resets and packets without a header.
    None = 0xFF,
};

constexpr TPdMessageType PdMessageTypeOf(TPdMessageClass kind, int number) {
    return TPdMessageType(int(kind) << 5 | (number & 0x1F));
}
constexpr TPdMessageClass PdMessageClassOf(TPdMessageType type) {
    return TPdMessageClass(int(type) >> 5);
}
// The type number in its table (header bits 4..0).
constexpr int PdMessageNumber(TPdMessageType type) {
    return int(type) & 0x1F;
}

// A packet's header as read: who sent it, on which SOP, what it carries.
struct TPdHeader {
    int32_t SopKind = 0;  // TSopKind
    uint16_t Word = 0;
    bool Extended = false;
    TPdMessageClass Class = TPdMessageClass::Control;
    TPdMessageType Type = TPdMessageType::None;
    int ObjectCount = 0;
    int MessageId = 0;
    int Revision = 0;  // 0 = 1.0, 1 = 2.0, 2 = 3.x
    int Side = 0;      // bit 8: on SOP 1 = from the source, on SOP'/SOP'' 1 = from the cable plug
    int DataRole = 0;  // SOP: 1 = DFP
    bool Is(TPdMessageType type) const { return Type == type; }
    bool FromSource() const { return SopKind == 0 && Side == 1; }
};

// The header word of a packet received on sopKind (0 SOP, 1 SOP', 2 SOP'', 3 and 4 their debug
// kinds). The class is Extended by bit 15 (with objects), else Control without data objects, else Data.
TPdHeader ReadPdHeader(uint16_t word, int32_t sopKind);

}  // namespace tq
