/*
 * Names the set bits of pin-assignment and capability fields. Pin bits become letters, and the
 * capability bits of UFP and DFP VDOs become names through BitNames.
 */
#include "pd/alt_mode_fields.h"

namespace tq {

namespace {

// The names of the bits set in bits, joined by ", ".
template <size_t N>
std::string BitNames(uint32_t bits, const std::array<std::string_view, N>& names) {
    std::string text;
    for (size_t i = 0; i < names.size(); ++i) {
        // Bit i takes names[i], and bits at or above N are ignored. UFP bits 0b1010 give "USB2.0
        // Device (Billboard only), USB4 Device".
        if ((bits >> i) & 1) text += (text.empty() ? "" : ", ") + std::string(names[i]);
    }
    return text;
}

}  // namespace

std::string DpPinAssignmentLetters(uint32_t bits) {
    std::string text;
    // Only the low eight bits count, as letters A to H. For example, 0x0C gives "C, D".
    for (int i = 0; i < 8; ++i) {
        if ((bits >> i) & 1) text += (text.empty() ? "" : ", ") + std::string(1, char('A' + i));
    }
    return text.empty() ? "none" : text;
}

std::string UfpDeviceCapabilityText(uint32_t bits) {
    constexpr std::array<std::string_view, 4> names = {"USB2.0 Device", "USB2.0 Device (Billboard only)",
                                                       "USB3.2 Device", "USB4 Device"};
    return BitNames(bits, names);
}

std::string DfpHostCapabilityText(uint32_t bits) {
    constexpr std::array<std::string_view, 3> names = {"USB2.0 Host", "USB3.2 Host", "USB4 Host"};
    return BitNames(bits, names);
}

}  // namespace tq
