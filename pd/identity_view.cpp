#include "pd/identity_view.h"

namespace tq {

std::optional<TIdentityData> IdentityFromEMarkerReply(std::span<const uint8_t> payload) {
    if (payload.size() < kEMarkerReplySize) return std::nullopt;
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

const TIdentityControlValue* TIdentityView::Find(std::string_view name) const {
    for (const TIdentityControlValue& control : Controls)
        if (control.Name == name) return &control;
    return nullptr;
}

TIdentityView BuildIdentityView(const TIdentityData&) {
    return {};
}
std::span<const TIdentityCombo> IdentityCombos() {
    return {};
}
std::span<const std::string_view> IdentityComboItems(std::string_view) {
    return {};
}
std::span<const TIdentityEdit> IdentityEdits() {
    return {};
}

}  // namespace tq
