#pragma once
// Number texts of the readings, the message catalogue and the message list. Values arrive as whole multiples
// of a decimal unit (mV, mA, ticks of 0.1 µs), so they are formatted from integers: no binary rounding
// surprises, a tie rounds away from zero, and the decimal separator is always a point (the program's
// separator for printf-style formats and for number pictures alike).
#include <cstdint>
#include <string>

namespace tq {

// value × 10^-valueDecimals shown with shownDecimals decimals, e.g. (1500, 3, 2) -> "1.50",
// (4967374, 4, 3) -> "496.737", (-5, 4, 3) -> "-0.001".
std::string FormatScaled(int64_t value, int valueDecimals, int shownDecimals);

// Thousandths (mV, mA) as volts or amperes with the given number of decimals: (5000, 2) -> "5.00".
inline std::string FormatMilli(int64_t milli, int decimals) {
    return FormatScaled(milli, 3, decimals);
}

// value as exactly `digits` uppercase hex digits (the low digits when it has more).
std::string HexUpper(uint32_t value, int digits);

}  // namespace tq
