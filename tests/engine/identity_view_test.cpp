/*
 * Checks how the four identity words of a USB Power Delivery reply become the texts and combo
 * selections shown on two tabs of controls, one set with plain names and one with a 30 suffix.
 * Each test builds a view with BuildIdentityView, then looks each control up through Find. For a
 * combo, the shown text is the item its index selects in the list IdentityComboItems returns for
 * that name. Cable controls appear only when the record has a cable VDO. IdentityFromEMarkerReply
 * decodes a 20-byte reply into the same record the view is built from.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "pd/identity_view.h"

namespace tq {
namespace {

// One check: a control's name and the text it must show.
struct Expected {
    std::string_view control;
    std::string text;  // for combo boxes the selected item's text
};

// The text a control shows: its own text, or the item its combo index selects.
std::string ShownText(const TIdentityView& view, std::string_view name) {
    // A control the view never filled comes back null and is turned into a text, so the comparison
    // names the gap instead of dereferencing null.
    const TIdentityControlValue* control = view.Find(name);
    if (!control) return "<not filled>";
    if (!control->IsCombo()) return control->Text;
    const auto items = IdentityComboItems(name);
    // An index past the end of the list becomes a text rather than an out-of-range read, so the
    // expectation fails cleanly.
    if (control->ItemIndex >= static_cast<int>(items.size())) return "<index out of range>";
    return std::string(items[static_cast<size_t>(control->ItemIndex)]);
}

void ExpectShown(const TIdentityView& view, const std::vector<Expected>& expected) {
    // The control name is streamed into each failure message, so a mismatch names its control.
    for (const Expected& e : expected) EXPECT_EQ(ShownText(view, e.control), e.text) << e.control;
}

// An active cable: host-capable, Active Cable product, modal; Cert Stat all ones; Cable VDO with
// HW B, FW 3, reserved bit 20, captive plug, bit 17, latency 9, both ends active, 40 V, SSTX1 and
// SSRX2 configurable, VBUS current field 0, VBUS through cable, SOP'' controller, Gen1.
const TIdentityData kActiveCable = {.IdHeaderVdo = 0xA5551D5C,
                                    .CertStatVdo = 0xFFFFFFFF,
                                    .ProductVdo = 0xABCD0012,
                                    .CableVdo = 0xB31F3C99,
                                    .HasCableVdo = true};

TEST(IdentityView, ActiveCableFillsBothTabs) {
    // Cable groups are shown because HasCableVdo is set.
    const TIdentityView view = BuildIdentityView(kActiveCable);
    EXPECT_TRUE(view.ShowCableGroups);
    // The plain and the 30-suffixed controls read the same fields but some use different lists:
    // cable type 11 shows "11 - Reserved" in one and "11 - Captive" in the other, and VBUS current
    // 00 shows 1.5A in one and Reserved in the other.
    ExpectShown(view, {
                          {"edCable_HW_Version", "B"},
                          {"edCable_Firmware_Version", "3"},
                          {"cbType_C_to_Type_ABC", "11 - Reserved"},
                          {"cbType_C_to_Plug_Receptacle", "1 - Type-C to Receptacle"},
                          {"cbCable_Latency", "1001 - 2000ns (~200m)"},
                          {"cbCable_Termination_Type", "11 - Both ends Active, VCONN required"},
                          {"cbSSTX1_Direct", "1 - Configurable"},
                          {"cbSSTX2_Direct", "0 - Fixed"},
                          {"cbSSRX1_Direct", "0 - Fixed"},
                          {"cbSSRX2_Direct", "1 - Configurable"},
                          {"cbVbus_Current_Capacity", "00 - 1.5A"},
                          {"cbVbus_Through_Cable", "1 - Yes"},
                          {"cbSOP_Present", "1 - SOP\"  Controller Present"},
                          {"cbUSB_Signaling_Speed", "001 - [USB 3.1] Gen1"},
                          {"lbCableVDO_Reserved", "CableVDO.Reserved = 0x1"},
                          {"edCable_HW_Version30", "B"},
                          {"edCable_Firmware_Version30", "3"},
                          {"cbType_C_to30", "11 - Captive"},
                          {"cbCable_Latency30", "1001 - 2000ns (~200m)"},
                          {"cbCable_Termination_Type30", "11 - Both ends Active, VCONN required"},
                          {"cbVDO_Version", "000 - Version 1.0"},
                          {"cbMaximumVBUSVoltage", "10 - 40V"},
                          {"cbVbus_Current_Capacity30", "00 - Reserved"},
                          {"cbVbus_Through_Cable30", "1 - Yes"},
                          {"cbSOP_Present30", "1 - SOP\u201D Controller Present"},
                          {"cbUSB_Signaling_Speed30", "001 - [USB 3.1] Gen1"},
                          {"lbCableVDO_Reserved1", "CableVDO.Reserved1 = 0x1"},
                          {"lbCableVDO_Reserved2", "CableVDO.Reserved2 = 0x1"},
                          {"lbCableVDO_Reserved3", "CableVDO.Reserved3 = 0x1"},
                          {"edProduct_ID", "ABCD"},
                          {"edDevice_Version", "0012"},
                          {"edUSB_TID", "1048575"},
                          {"lbTID", "0xFFFFF"},
                          {"lbCertStatVDO_Reserved", "CertStatVDO.Reserved = 0xFFF"},
                          {"cbData_Capable_as_Host", "1 - Yes"},
                          {"cbData_Capable_as_Device", "0 - No"},
                          {"cbProduct_Type", "100-Active Cable"},
                          {"cbModal_Opertion_Supported", "1 - Yes"},
                          {"edUSB_Vendor_ID", "1D5C"},
                          {"lbIDHeader_Reserved", "IDHeader.Reserved = 0x155"},
                          {"edProduct_ID30", "ABCD"},
                          {"edDevice_Version30", "0012"},
                          {"edUSB_XID", "4294967295"},
                          {"lbXID", "0xFFFFFFFF"},
                          {"cbData_Capable_as_Host30", "1 - Yes"},
                          {"cbData_Capable_as_Device30", "0 - No"},
                          {"cbProduct_Type30", "100-Active Cable"},
                          {"cbModal_Opertion_Supported30", "1 - Yes"},
                          {"edUSB_Vendor_ID30", "1D5C"},
                          {"lbIDHeader_Reserved30", "IDHeader.Reserved = 0x155"},
                      });
    EXPECT_EQ(view.Controls.size(), 50u);  // every control of both tabs, each once
}

TEST(IdentityView, PassiveCableReadsEachFieldFromItsOwnBits) {
    // The vendor id is the low half of the header, 0x05AC; cert stat 0x123 shows as TID 291, as
    // "0x00123" in five digits and as XID "0x00000123" in eight.
    const TIdentityView view = BuildIdentityView({.IdHeaderVdo = 0x180005AC,
                                                  .CertStatVdo = 0x00000123,
                                                  .ProductVdo = 0x12340100,
                                                  .CableVdo = 0x12082052,
                                                  .HasCableVdo = true});
    // Device version "0100" is the product word's low 16 bits, just as "ABCD" above was its high
    // 16 bits.
    ExpectShown(view, {
                          {"cbProduct_Type", "011-Passive Cable"},
                          {"edUSB_Vendor_ID", "05AC"},
                          {"edUSB_TID", "291"},
                          {"lbTID", "0x00123"},
                          {"lbXID", "0x00000123"},
                          {"edDevice_Version30", "0100"},
                          {"cbCable_Latency", "0001 - less than 10ns (~1m)"},
                          {"cbCable_Latency30", "0001 - <10ns (~1m)"},
                          {"cbType_C_to_Type_ABC", "10 - Type-C to Type-C"},
                          {"cbType_C_to30", "10 - USB Type-C"},
                          {"cbVbus_Current_Capacity", "10 - 5.0A"},
                          {"cbMaximumVBUSVoltage", "00 - 20V"},
                          {"cbCable_Termination_Type30", "00 - Both ends Passive, VCONN not required"},
                          {"cbSOP_Present", "0 - No SOP\u201D"},
                          {"cbUSB_Signaling_Speed", "010 - [USB 3.1] Gen1 and Gen2"},
                          {"edCable_HW_Version", "1"},
                          {"edCable_Firmware_Version30", "2"},
                          {"lbCableVDO_Reserved", "CableVDO.Reserved = 0x0"},
                      });
}

// Without a cable VDO, the cable controls are left out of the view rather than blanked.
TEST(IdentityView, WithoutCableVdoHidesCableGroupsAndLeavesTheirControlsAlone) {
    TIdentityData identity = kActiveCable;
    identity.HasCableVdo = false;
    const TIdentityView view = BuildIdentityView(identity);
    EXPECT_FALSE(view.ShowCableGroups);
    for (std::string_view cableControl : {"edCable_HW_Version", "cbCable_Latency30", "cbVDO_Version",
                                          "lbCableVDO_Reserved", "lbCableVDO_Reserved3"})
        EXPECT_EQ(view.Find(cableControl), nullptr) << cableControl;
    ExpectShown(
        view,
        {{"edProduct_ID", "ABCD"}, {"edUSB_XID", "4294967295"}, {"cbProduct_Type30", "100-Active Cable"}});
    // Only 21 of the 50 controls remain once the cable groups are dropped.
    EXPECT_EQ(view.Controls.size(), 21u);
}

TEST(IdentityView, EveryComboFilledHasItsItemListAndEveryFieldValueHasAnItem) {
    // All ones in every field selects the last item the field can reach.
    const TIdentityView view = BuildIdentityView(
        {.IdHeaderVdo = ~0u, .CertStatVdo = ~0u, .ProductVdo = ~0u, .CableVdo = ~0u, .HasCableVdo = true});
    int combos = 0;
    // Only combos are checked here; text controls have no index to bound.
    for (const TIdentityControlValue& control : view.Controls) {
        if (!control.IsCombo()) continue;
        ++combos;
        // Even at the highest value each field can hold, every combo's index must fall inside its
        // list.
        EXPECT_LT(control.ItemIndex, static_cast<int>(IdentityComboItems(control.Name).size()))
            << control.Name;
    }
    // Every combo in the table must be filled when all fields are set, not only the ones the other
    // tests reach.
    EXPECT_EQ(combos, static_cast<int>(IdentityCombos().size()));
    // An unknown name gives an empty list, which ShownText would then report as an index out of
    // range.
    EXPECT_TRUE(IdentityComboItems("cbNoSuchCombo").empty());
}

TEST(IdentityView, ComboListsKeepTheirExactTexts) {
    const auto productTypes = IdentityComboItems("cbProduct_Type");
    ASSERT_EQ(productTypes.size(), 8u);
    // Texts are kept exactly, trailing space included; this list writes "101-" with no spaced
    // hyphen, while others use " - ".
    EXPECT_EQ(productTypes[5], "101-Alternate Mode Adapter ");
    EXPECT_EQ(IdentityComboItems("cbVbus_Current_Capacity")[3], "11-Reserved");
    EXPECT_EQ(IdentityComboItems("cbCable_Latency").size(), 16u);
    EXPECT_EQ(IdentityComboItems("cbCable_Latency")[15], "1111 - Reserved");
    EXPECT_EQ(IdentityComboItems("cbVDO_Version")[7], "111 - Reserved");
}

TEST(IdentityView, EMarkerReplyIsReadLittleEndianWithTheCableFlagAtByte17) {
    // Bytes 0 to 15 are the four words in little-endian order (5C 1D 55 A5 gives 0xA5551D5C); byte
    // 17 = 1 sets the cable flag.
    std::array<uint8_t, 20> reply = {0x5C, 0x1D, 0x55, 0xA5, 0xFF, 0xFF, 0xFF, 0xFF, 0x12, 0x00,
                                     0xCD, 0xAB, 0x99, 0x3C, 0x1F, 0xB3, 0x01, 0x01, 0x00, 0x00};
    EXPECT_EQ(IdentityFromEMarkerReply(reply), kActiveCable);
    reply[17] = 0;
    reply[16] = 1;  // an unused byte, not the flag
    // With byte 17 cleared the flag is off, even though byte 16 is now 1.
    EXPECT_FALSE(IdentityFromEMarkerReply(reply)->HasCableVdo);
    // A 19-byte reply is too short and yields no record at all.
    EXPECT_FALSE(IdentityFromEMarkerReply(std::span(reply).first(19)).has_value());
}

}  // namespace
}  // namespace tq
