/*
 * Formats scaled integers and fixed-width hex with integer arithmetic only. FormatScaled rescales
 * the magnitude to the shown decimals, then splits it at the unit into whole and fractional parts.
 */
#include "misc/number_text.h"

#include <cstdio>

namespace tq {

namespace {

// Computes 10^exponent by repeated multiplication; it gives 1 for zero or any negative exponent.
int64_t PowerOfTen(int exponent) {
    int64_t result = 1;
    for (int i = 0; i < exponent; ++i) result *= 10;
    return result;
}

}  // namespace

std::string FormatScaled(int64_t value, int valueDecimals, int shownDecimals) {
    const bool negative = value < 0;
    uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    if (shownDecimals < valueDecimals) {
        const uint64_t divisor = static_cast<uint64_t>(PowerOfTen(valueDecimals - shownDecimals));
        // Adding half the divisor rounds a tie away from zero. For example, (4967374, 4, 3) gives
        // (4967374 + 5) / 10 = 496737.
        magnitude = (magnitude + divisor / 2) / divisor;
    } else {
        magnitude *= static_cast<uint64_t>(PowerOfTen(shownDecimals - valueDecimals));
    }
    const uint64_t unit = static_cast<uint64_t>(PowerOfTen(shownDecimals));
    // There is no sign when the rounded magnitude is zero, so (-4, 4, 3) shows "0.000", not
    // "-0.000".
    std::string text = (negative && magnitude != 0) ? "-" : "";
    text += std::to_string(magnitude / unit);
    if (shownDecimals > 0) {
        std::string fraction = std::to_string(magnitude % unit);
        text += '.';
        // Pads the fraction with its leading zeros: 5 with three decimals becomes "005".
        text.append(static_cast<size_t>(shownDecimals) - fraction.size(), '0');
        text += fraction;
    }
    return text;
}

std::string HexUpper(uint32_t value, int digits) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text(static_cast<size_t>(digits), '0');
    for (int i = digits - 1; i >= 0; --i) {
        text[static_cast<size_t>(i)] = kDigits[value & 0xF];
        value >>= 4;
    }
    return text;
}

}  // namespace tq
