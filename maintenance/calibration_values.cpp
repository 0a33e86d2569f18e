/*
 * Parses edit texts as exact decimals in thousandths without floating point and packs six of them
 * into the 24-byte calibration payload. It also holds the service-password comparison.
 * BuildCalibrationWrite calls CalibrationThousandths for each text and stops at the first failure.
 */
#include "maintenance/calibration_values.h"

#include <charconv>
#include <cstdint>

namespace tq {

bool ServicePasswordMatches(std::string_view typed, std::string_view password) {
    // An empty password never matches, so an empty setting cannot be unlocked by an empty edit.
    return !password.empty() && typed == password;
}

std::optional<int32_t> CalibrationThousandths(std::string_view text) {
    // Read as the exact decimal the user typed, so 1.003 is 1003 and not the 1002.999... a binary
    // floating-point product would truncate to.
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    bool negative = false;
    // At most one sign is taken. It is applied only after the digits are truncated, so truncation
    // goes toward zero.
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    std::string digits;    // the significant digits, the decimal point taken out
    int64_t exponent = 0;  // value = digits x 10^exponent
    bool point = false;
    size_t at = 0;
    for (; at < text.size(); ++at) {
        const char c = text[at];
        if (c >= '0' && c <= '9') {
            digits += c;
            if (point) --exponent;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    if (digits.empty()) return std::nullopt;
    if (at < text.size()) {
        // Only an exponent may follow the number; a second point, an inner space or any other
        // character is rejected, as in "1.2.3".
        if (text[at] != 'e' && text[at] != 'E') return std::nullopt;
        int32_t power = 0;
        std::string_view rest = text.substr(at + 1);
        // std::from_chars does not accept a leading '+', so it is dropped here; a '-' is parsed by
        // from_chars itself.
        if (!rest.empty() && rest.front() == '+') rest.remove_prefix(1);
        auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), power);
        if (rest.empty() || error != std::errc{} || end != rest.data() + rest.size()) return std::nullopt;
        exponent += power;
    }
    exponent += 3;  // thousandths
    const size_t first = digits.find_first_not_of('0');
    // All zeros, with any sign, give 0.
    if (first == std::string::npos) return 0;
    digits.erase(0, first);
    // Keep the digits left of the decimal point of digits x 10^exponent.
    const int64_t whole = static_cast<int64_t>(digits.size()) + exponent;
    // whole counts the digits left of the point. For "1.003": digits 1003, exponent -3 + 3 = 0,
    // whole 4, value 1003. For "-2.5e-1": digits 25, exponent -2 + 3 = 1, whole 3, so 2, 5 and a
    // padded 0 give 250, then -250. Below one thousandth, as in "0.0004", whole is 0 and the
    // result is 0.
    if (whole <= 0) return 0;
    // More than ten digits cannot fit an int32. This check also bounds the loop for exponents such
    // as 1e400.
    if (whole > 10) return std::nullopt;
    int64_t value = 0;
    for (int64_t i = 0; i < whole; ++i)
        value =
            value * 10 + (i < static_cast<int64_t>(digits.size()) ? digits[static_cast<size_t>(i)] - '0' : 0);
    if (negative) value = -value;
    // Checked after negation, so -2147483.648 gives INT32_MIN while 2147483.648 is rejected.
    if (value < INT32_MIN || value > INT32_MAX) return std::nullopt;
    return static_cast<int32_t>(value);
}

CalibrationWrite BuildCalibrationWrite(const CalibrationTexts& texts) {
    using F = CalibrationField;
    constexpr std::array<F, 6> kConversionOrder = {F::TestVbus,           F::RealVbus,
                                                   F::TestForwardCurrent, F::RealForwardCurrent,
                                                   F::TestReverseCurrent, F::RealReverseCurrent};
    std::array<int32_t, 6> values{};
    CalibrationWrite write;
    // Converted in this order, so Error names the first bad text in it; the values are still
    // stored by field index.
    for (F field : kConversionOrder) {
        const std::string& text = texts[static_cast<size_t>(field)];
        std::optional<int32_t> value = CalibrationThousandths(text);
        if (!value) {
            write.Error = "'" + text + "' is not a valid number";
            return write;
        }
        values[static_cast<size_t>(field)] = *value;
    }
    // Each value is written low byte first, negatives in two's complement, in field-index order: 6
    // x 4 = 24 bytes.
    for (int32_t v : values) {
        for (int i = 0; i < 4; ++i)
            write.Payload.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
    }
    return write;
}

}  // namespace tq
