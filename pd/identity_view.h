#pragma once
// The e-Marker window's content as data: the identity it shows (ID Header, Cert Stat, Product and
// Cable VDO) and, for every control of its two tabs (PD 2.0 and PD 3.0 reading), the text or combo
// item index that control receives. The window only applies what BuildIdentityView returns.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tq {

struct TIdentityData {
    uint32_t IdHeaderVdo = 0;
    uint32_t CertStatVdo = 0;
    uint32_t ProductVdo = 0;
    uint32_t CableVdo = 0;
    bool HasCableVdo = false;

    bool operator==(const TIdentityData&) const = default;
};

// Size of the instrument's e-Marker reply: four VDOs little-endian at bytes 0..15, byte 17 non-zero
// when the Cable VDO is valid; bytes 16, 18 and 19 are not used.
inline constexpr std::size_t kEMarkerReplySize = 20;

// Reads the e-Marker reply payload; nothing when it is shorter than kEMarkerReplySize.
std::optional<TIdentityData> IdentityFromEMarkerReply(std::span<const uint8_t> payload);

// What one control receives: an edit box or label its Text, a combo box the item ItemIndex.
struct TIdentityControlValue {
    std::string_view Name;  // the control's objectName
    std::string Text;       // edit boxes and labels
    int ItemIndex = -1;     // combo boxes; -1 for edit boxes and labels

    bool IsCombo() const { return ItemIndex >= 0; }
};

struct TIdentityView {
    // Both "Cable VDO" groups (gbCableVDO, gbCableVDO30) are shown only with a Cable VDO. Without one
    // their controls are not in Controls and keep what an earlier identity put there.
    bool ShowCableGroups = false;
    std::vector<TIdentityControlValue> Controls;  // in fill order: cable groups first, then identity

    const TIdentityControlValue* Find(std::string_view name) const;
};

TIdentityView BuildIdentityView(const TIdentityData& identity);

// The item list of each combo box of the window (item index = bit field value).
struct TIdentityCombo {
    std::string_view Name;
    std::span<const std::string_view> Items;
};
std::span<const TIdentityCombo> IdentityCombos();
// The items of one combo box by objectName; empty for an unknown name.
std::span<const std::string_view> IdentityComboItems(std::string_view comboName);

// Edit boxes and the number of characters the user may type into each (0 = no limit). The program
// itself always puts the full text in, also where it is longer than the limit.
struct TIdentityEdit {
    std::string_view Name;
    int MaxLength = 0;
};
std::span<const TIdentityEdit> IdentityEdits();

inline constexpr std::string_view kCableGroupPd20 = "gbCableVDO";
inline constexpr std::string_view kCableGroupPd30 = "gbCableVDO30";

}  // namespace tq
