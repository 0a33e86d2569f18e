/*
 * Turns the four identity VDOs of an instrument's e-Marker reply into the values that the e-Marker
 * window's controls receive. IdentityFromEMarkerReply unpacks the little-endian reply into a
 * TIdentityData. BuildIdentityView then walks two constant tables of TControlField and turns each
 * entry into a TIdentityControlValue; each entry names a control, the VDO it reads, an inclusive
 * bit range and how to show the value. Combo boxes receive the raw field value as their item
 * index, so every item list here must stay in bit-value order. The combo item lists and the edit
 * boxes' typing limits are also handed out as tables, so the window can set its controls up before
 * any identity arrives.
 */
#include "pd/identity_view.h"

#include "pd/identity_fields.h"

#include <array>

#include "misc/number_text.h"

namespace tq {

namespace {

using Items = std::span<const std::string_view>;

// Combo item lists, each indexed directly by the field's value. A field of n bits needs 2^n items,
// because ControlValue puts the raw value into ItemIndex without a range check; the four-bit
// latency field, for example, needs all 16 latency items.
constexpr std::string_view kNoYes[] = {"0 - No", "1 - Yes"};
// Eight items for a three-bit field, each label starting with its value in binary.
constexpr std::string_view kProductType[] = {"000-Undefined",    "001-Hub",
                                             "010-Peripheral",   "011-Passive Cable",
                                             "100-Active Cable", "101-Alternate Mode Adapter ",
                                             "110-Reserved",     "111-Reserved"};
constexpr std::string_view kTypeCToTypeAbc[] = {"00 - Type-C to Type-A", "01 - Type-C to Type-B",
                                                "10 - Type-C to Type-C", "11 - Reserved"};
constexpr std::string_view kTypeCToPlugReceptacle[] = {"0 - Type-C to Plug", "1 - Type-C to Receptacle"};
constexpr std::string_view kTypeCTo30[] = {"00 - Reserved", "01 - Reserved", "10 - USB Type-C",
                                           "11 - Captive"};
// This list feeds the first tab's cbCable_Latency. kCableLatency30 feeds the second tab's combo
// and differs only in how item 1 is worded.
constexpr std::string_view kCableLatency[] = {"0000 - Reserved",           "0001 - less than 10ns (~1m)",
                                              "0010 - 10ns to 20ns (~2m)", "0011 - 20ns to 30ns (~3m)",
                                              "0100 - 30ns to 40ns (~4m)", "0101 - 40ns to 50ns (~5m)",
                                              "0110 - 50ns to 60ns (~6m)", "0111 - 60ns to 70ns (~7m)",
                                              "1000 - 1000ns (~100m)",     "1001 - 2000ns (~200m)",
                                              "1010 - 3000ns (~300m)",     "1011 - Reserved",
                                              "1100 - Reserved",           "1101 - Reserved",
                                              "1110 - Reserved",           "1111 - Reserved"};
constexpr std::string_view kCableLatency30[] = {"0000 - Reserved",           "0001 - <10ns (~1m)",
                                                "0010 - 10ns to 20ns (~2m)", "0011 - 20ns to 30ns (~3m)",
                                                "0100 - 30ns to 40ns (~4m)", "0101 - 40ns to 50ns (~5m)",
                                                "0110 - 50ns to 60ns (~6m)", "0111 - 60ns to 70ns (~7m)",
                                                "1000 - 1000ns (~100m)",     "1001 - 2000ns (~200m)",
                                                "1010 - 3000ns (~300m)",     "1011 - Reserved",
                                                "1100 - Reserved",           "1101 - Reserved",
                                                "1110 - Reserved",           "1111 - Reserved"};
constexpr std::string_view kTermination[] = {
    "00 - Both ends Passive, VCONN not required", "01 - Both ends Passive, VCONN required",
    "10 - One end Active, one end passive, VCONN required", "11 - Both ends Active, VCONN required"};
// The two VBUS current lists differ at value 0: the first tab reads it as 1.5A, the second tab as
// reserved.
constexpr std::string_view kVbusCurrent[] = {"00 - 1.5A", "01 - 3.0A", "10 - 5.0A", "11-Reserved"};
constexpr std::string_view kVbusCurrent30[] = {"00 - Reserved", "01 - 3.0A", "10 - 5.0A", "11 - Reserved"};
constexpr std::string_view kSignalingSpeed[] = {
    "000 - USB 2.0 only", "001 - [USB 3.1] Gen1", "010 - [USB 3.1] Gen1 and Gen2",
    "011 - Reserved",     "100 - Reserved",       "101 - Reserved",
    "110 - Reserved",     "111 - Reserved"};
constexpr std::string_view kDirect[] = {"0 - Fixed", "1 - Configurable"};
// The two tabs' SOP'' lists differ only in how item 1 writes its quote mark.
constexpr std::string_view kSopPresent[] = {"0 - No SOP\u201D", "1 - SOP\"  Controller Present"};
constexpr std::string_view kSopPresent30[] = {"0 - No SOP\u201D", "1 - SOP\u201D Controller Present"};
constexpr std::string_view kVdoVersion[] = {"000 - Version 1.0", "001 - Reserved", "010 - Reserved",
                                            "011 - Reserved",    "100 - Reserved", "101 - Reserved",
                                            "110 - Reserved",    "111 - Reserved"};
constexpr std::string_view kMaximumVbusVoltage[] = {"00 - 20V", "01 - 30V", "10 - 40V", "11 - 50V"};

// Every combo box of the window, with its item list. IdentityComboItems finds an entry by exact
// string comparison, so each name must match the designed objectName letter for letter. Both tabs'
// product type combos share one list, as do both tabs' termination and signaling combos.
constexpr TIdentityCombo kCombos[] = {
    {"cbData_Capable_as_Host", kNoYes},
    {"cbData_Capable_as_Device", kNoYes},
    {"cbModal_Opertion_Supported", kNoYes},
    {"cbVbus_Through_Cable", kNoYes},
    {"cbData_Capable_as_Host30", kNoYes},
    {"cbData_Capable_as_Device30", kNoYes},
    {"cbModal_Opertion_Supported30", kNoYes},
    {"cbVbus_Through_Cable30", kNoYes},
    {"cbProduct_Type", kProductType},
    {"cbProduct_Type30", kProductType},
    {"cbType_C_to_Type_ABC", kTypeCToTypeAbc},
    {"cbType_C_to_Plug_Receptacle", kTypeCToPlugReceptacle},
    {"cbType_C_to30", kTypeCTo30},
    {"cbCable_Latency", kCableLatency},
    {"cbCable_Latency30", kCableLatency30},
    {"cbCable_Termination_Type", kTermination},
    {"cbCable_Termination_Type30", kTermination},
    {"cbVbus_Current_Capacity", kVbusCurrent},
    {"cbVbus_Current_Capacity30", kVbusCurrent30},
    {"cbUSB_Signaling_Speed", kSignalingSpeed},
    {"cbUSB_Signaling_Speed30", kSignalingSpeed},
    {"cbSSTX1_Direct", kDirect},
    {"cbSSTX2_Direct", kDirect},
    {"cbSSRX1_Direct", kDirect},
    {"cbSSRX2_Direct", kDirect},
    {"cbSOP_Present", kSopPresent},
    {"cbSOP_Present30", kSopPresent30},
    {"cbVDO_Version", kVdoVersion},
    {"cbMaximumVBUSVoltage", kMaximumVbusVoltage},
};

// The number of characters a user may type into each edit box: 4 for the four-hex-digit IDs and
// versions, 5 for the TID, 1 for the one-digit cable versions, and 0 (no limit) for edUSB_XID.
constexpr TIdentityEdit kEdits[] = {
    {"edUSB_Vendor_ID", 4},   {"edProduct_ID", 4},         {"edDevice_Version", 4},
    {"edUSB_TID", 5},         {"edCable_HW_Version", 1},   {"edCable_Firmware_Version", 1},
    {"edUSB_Vendor_ID30", 4}, {"edProduct_ID30", 4},       {"edDevice_Version30", 4},
    {"edUSB_XID", 0},         {"edCable_HW_Version30", 1}, {"edCable_Firmware_Version30", 1},
};

// Which of the four VDOs a control reads.
enum class TVdo : uint8_t { IdHeader, CertStat, Product, Cable };

// How ControlValue renders a control's field; only Hex reads Digits, while Hex and Decimal both
// put Prefix in front of the value.
enum class TShow : uint8_t {
    Combo,    // item index = field
    Hex,      // Prefix + field in Digits uppercase hex digits
    Decimal,  // field in decimal
};

// One control's binding: the VDO it reads and the inclusive bit range HighBit..LowBit, with bit 0
// the least significant. Bits() needs HighBit >= LowBit, with both in 0..31.
struct TControlField {
    std::string_view Name;
    TVdo Vdo;
    uint8_t HighBit;
    uint8_t LowBit;
    TShow Show;
    uint8_t Digits = 0;
    std::string_view Prefix = {};
};

using S = TShow;
using V = TVdo;
using namespace pdf;

// A control reading one field entry, or (the designed groups) the bits from one entry's top to another's
// bottom.
constexpr TControlField Field(std::string_view name, V vdo, const TPdBits& bits, S show, uint8_t digits = 0,
                              std::string_view prefix = {}) {
    return {name, vdo, bits.HighBit, bits.LowBit, show, digits, prefix};
}
// Takes the top bit of high and the bottom bit of low, so every bit between the two entries is
// read as well. For the ID Header reserved groups this gives 25..16, ten bits that also cover
// 22..21; their largest value, 0x3FF, fits in the three hex digits those labels use.
constexpr TControlField Group(std::string_view name, V vdo, const TPdBits& high, const TPdBits& low, S show,
                              uint8_t digits = 0, std::string_view prefix = {}) {
    return {name, vdo, high.HighBit, low.LowBit, show, digits, prefix};
}

// Cable VDO groups of both tabs, filled only when the identity has a Cable VDO: the first tab in the
// Structured VDM 1.0 layout, the second ("30") in the PD 3.x passive layout with the active cable's
// bits 4 and 3.
constexpr TControlField kCableControls[] = {
    Field("edCable_HW_Version", V::Cable, kSvdm1CableHwVersion, S::Hex, 1),
    Field("edCable_Firmware_Version", V::Cable, kSvdm1CableFirmwareVersion, S::Hex, 1),
    Field("cbType_C_to_Type_ABC", V::Cable, kSvdm1CablePlugType, S::Combo),
    Field("cbType_C_to_Plug_Receptacle", V::Cable, kSvdm1CableReserved17, S::Combo),
    Field("cbCable_Latency", V::Cable, kSvdm1CableLatency, S::Combo),
    Field("cbCable_Termination_Type", V::Cable, kSvdm1CableTermination, S::Combo),
    Field("cbSSTX1_Direct", V::Cable, kSvdm1CableSstx1, S::Combo),
    Field("cbSSTX2_Direct", V::Cable, kSvdm1CableSstx2, S::Combo),
    Field("cbSSRX1_Direct", V::Cable, kSvdm1CableSsrx1, S::Combo),
    Field("cbSSRX2_Direct", V::Cable, kSvdm1CableSsrx2, S::Combo),
    Field("cbVbus_Current_Capacity", V::Cable, kSvdm1CableCurrent, S::Combo),
    Field("cbVbus_Through_Cable", V::Cable, kSvdm1CableVbusThrough, S::Combo),
    Field("cbSOP_Present", V::Cable, kSvdm1CableSopDoublePrime, S::Combo),
    Field("cbUSB_Signaling_Speed", V::Cable, kSvdm1CableSignaling, S::Combo),
    Field("lbCableVDO_Reserved", V::Cable, kSvdm1CableReserved23, S::Hex, 1, "CableVDO.Reserved = 0x"),
    Field("edCable_HW_Version30", V::Cable, kPassiveCableHwVersion, S::Hex, 1),
    Field("edCable_Firmware_Version30", V::Cable, kPassiveCableFirmwareVersion, S::Hex, 1),
    Field("cbType_C_to30", V::Cable, kPassiveCablePlugType, S::Combo),
    Field("cbCable_Latency30", V::Cable, kPassiveCableLatency, S::Combo),
    Field("cbCable_Termination_Type30", V::Cable, kPassiveCableTermination, S::Combo),
    Field("cbVDO_Version", V::Cable, kPassiveCableVdoVersion, S::Combo),
    Field("cbMaximumVBUSVoltage", V::Cable, kPassiveCableMaxVbus, S::Combo),
    Field("cbVbus_Current_Capacity30", V::Cable, kPassiveCableCurrent, S::Combo),
    Field("cbVbus_Through_Cable30", V::Cable, kActiveCableVbusThrough, S::Combo),
    Field("cbSOP_Present30", V::Cable, kActiveCableSopDoublePrime, S::Combo),
    Field("cbUSB_Signaling_Speed30", V::Cable, kPassiveCableUsbSpeed, S::Combo),
    Field("lbCableVDO_Reserved1", V::Cable, kPassiveCableReserved8, S::Hex, 1, "CableVDO.Reserved1 = 0x"),
    Field("lbCableVDO_Reserved2", V::Cable, kPassiveCableEprCapable, S::Hex, 1, "CableVDO.Reserved2 = 0x"),
    Field("lbCableVDO_Reserved3", V::Cable, kPassiveCableReserved20, S::Hex, 1, "CableVDO.Reserved3 = 0x"),
};

// ID Header, Cert Stat and Product groups of both tabs, always filled. The first tab reads the Cert
// Stat VDO as the designed 20-bit test ID under a reserved part.
constexpr TControlField kIdentityControls[] = {
    Field("edProduct_ID", V::Product, kProductId, S::Hex, 4),
    Field("edDevice_Version", V::Product, kProductBcdDevice, S::Hex, 4),
    Field("edUSB_TID", V::CertStat, kSvdm1CertStatTid, S::Decimal),
    Field("lbTID", V::CertStat, kSvdm1CertStatTid, S::Hex, 5, "0x"),
    Field("lbCertStatVDO_Reserved", V::CertStat, kSvdm1CertStatReserved, S::Hex, 3,
          "CertStatVDO.Reserved = 0x"),
    Field("cbData_Capable_as_Host", V::IdHeader, kIdHeaderCableHost, S::Combo),
    Field("cbData_Capable_as_Device", V::IdHeader, kIdHeaderCableDevice, S::Combo),
    Field("cbProduct_Type", V::IdHeader, kIdHeaderCableProductType, S::Combo),
    Field("cbModal_Opertion_Supported", V::IdHeader, kIdHeaderCableModal, S::Combo),
    Field("edUSB_Vendor_ID", V::IdHeader, kIdHeaderCableVendorId, S::Hex, 4),
    Group("lbIDHeader_Reserved", V::IdHeader, kIdHeaderCableReserved25, kIdHeaderCableReserved20, S::Hex, 3,
          "IDHeader.Reserved = 0x"),
    Field("edProduct_ID30", V::Product, kProductId, S::Hex, 4),
    Field("edDevice_Version30", V::Product, kProductBcdDevice, S::Hex, 4),
    Field("edUSB_XID", V::CertStat, kCertStatXid, S::Decimal),
    Field("lbXID", V::CertStat, kCertStatXid, S::Hex, 8, "0x"),
    Field("cbData_Capable_as_Host30", V::IdHeader, kIdHeaderCableHost, S::Combo),
    Field("cbData_Capable_as_Device30", V::IdHeader, kIdHeaderCableDevice, S::Combo),
    Field("cbProduct_Type30", V::IdHeader, kIdHeaderCableProductType, S::Combo),
    Field("cbModal_Opertion_Supported30", V::IdHeader, kIdHeaderCableModal, S::Combo),
    Field("edUSB_Vendor_ID30", V::IdHeader, kIdHeaderCableVendorId, S::Hex, 4),
    Group("lbIDHeader_Reserved30", V::IdHeader, kIdHeaderCableReserved25, kIdHeaderCableReserved20, S::Hex, 3,
          "IDHeader.Reserved = 0x"),
};

// Selects the 32-bit word a control reads. The final return is reached only for a value outside
// the four enumerators.
uint32_t VdoOf(const TIdentityData& identity, TVdo vdo) {
    switch (vdo) {
        case TVdo::IdHeader:
            return identity.IdHeaderVdo;
        case TVdo::CertStat:
            return identity.CertStatVdo;
        case TVdo::Product:
            return identity.ProductVdo;
        case TVdo::Cable:
            return identity.CableVdo;
    }
    return 0;
}

// Shifts the range down to bit 0 and masks it to its width. The width check avoids 1u << 32, which
// C++ leaves undefined, so the full range 31..0 still works. Example: word 0x12345678 with high 23
// and low 21 gives width 3 and mask 7; 0x12345678 >> 21 is 0x91, and 0x91 & 7 is 1.
uint32_t Bits(uint32_t word, int high, int low) {
    const int width = high - low + 1;
    const uint32_t mask = width >= 32 ? 0xFFFFFFFFu : (1u << width) - 1;
    return (word >> low) & mask;
}

// Combos get the value as ItemIndex and leave Text empty, while edits and labels get Text and keep
// ItemIndex at -1, which is what IsCombo tests. Example: edUSB_TID with Cert Stat 0xABC12345 reads
// bits 19..0, which are 0x12345, and receives the Text "74565".
TIdentityControlValue ControlValue(const TControlField& field, const TIdentityData& identity) {
    const uint32_t value = Bits(VdoOf(identity, field.Vdo), field.HighBit, field.LowBit);
    TIdentityControlValue control;
    control.Name = field.Name;
    switch (field.Show) {
        case TShow::Combo:
            control.ItemIndex = static_cast<int>(value);
            break;
        case TShow::Hex:
            control.Text = std::string(field.Prefix) + HexUpper(value, field.Digits);
            break;
        case TShow::Decimal:
            control.Text = std::string(field.Prefix) + std::to_string(value);
            break;
    }
    return control;
}

// Appends in table order, so Controls follows the tables and Find returns the first control with a
// matching name.
void AddControls(TIdentityView& view, std::span<const TControlField> fields, const TIdentityData& identity) {
    for (const TControlField& field : fields) view.Controls.push_back(ControlValue(field, identity));
}

}  // namespace

// The size check comes first, so word(12), which reads bytes 12..15, and payload[17] stay in
// range. Longer payloads are accepted and their extra bytes ignored.
std::optional<TIdentityData> IdentityFromEMarkerReply(std::span<const uint8_t> payload) {
    if (payload.size() < kEMarkerReplySize) return std::nullopt;
    // Builds a word least-significant byte first: bytes 01 02 03 04 give 0x04030201.
    auto word = [&payload](size_t at) {
        return uint32_t(payload[at]) | uint32_t(payload[at + 1]) << 8 | uint32_t(payload[at + 2]) << 16 |
               uint32_t(payload[at + 3]) << 24;
    };
    TIdentityData identity;
    identity.IdHeaderVdo = word(0);
    identity.CertStatVdo = word(4);
    identity.ProductVdo = word(8);
    identity.CableVdo = word(12);
    identity.HasCableVdo = payload[17] != 0;
    return identity;
}

// A linear search for the first control with that name. It returns nullptr for a name that was not
// filled, such as a cable control when the identity has no Cable VDO.
const TIdentityControlValue* TIdentityView::Find(std::string_view name) const {
    for (const TIdentityControlValue& control : Controls)
        if (control.Name == name) return &control;
    return nullptr;
}

// Cable controls go in first, and only when a Cable VDO is present, so CableVdo is never rendered
// for an identity without one. The ID Header, Cert Stat and Product controls are added every time.
TIdentityView BuildIdentityView(const TIdentityData& identity) {
    TIdentityView view;
    view.ShowCableGroups = identity.HasCableVdo;
    if (identity.HasCableVdo) AddControls(view, kCableControls, identity);
    AddControls(view, kIdentityControls, identity);
    return view;
}

// The span views a namespace-scope constant, so it stays valid for the whole run.
std::span<const TIdentityCombo> IdentityCombos() {
    return kCombos;
}

// A linear search; the first entry with that name wins. An unknown name gives an empty span.
std::span<const std::string_view> IdentityComboItems(std::string_view comboName) {
    for (const TIdentityCombo& combo : kCombos)
        if (combo.Name == comboName) return combo.Items;
    return {};
}

// Like IdentityCombos, this returns a view of a namespace-scope constant table.
std::span<const TIdentityEdit> IdentityEdits() {
    return kEdits;
}

}  // namespace tq
