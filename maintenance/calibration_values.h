#pragma once
// The six calibration values of the instrument (thousandths of a volt or an ampere), made from the
// calibration window's edit texts, and the rule for its service password.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "link/link_events.h"

namespace tq {

// The service password when the settings name none.
inline constexpr const char* kDefaultServicePassword = "vorpal";

// The working panel shows exactly while the typed text equals the password (case-sensitive).
bool ServicePasswordMatches(std::string_view typed, std::string_view password);

// An edit's text as a number in thousandths, truncated toward zero; nothing when the text is not a
// decimal number (a point as separator) or the value does not fit a signed 32-bit integer.
std::optional<int32_t> CalibrationThousandths(std::string_view text);

// The texts of the six edits, indexed by CalibrationField.
using CalibrationTexts = std::array<std::string, 6>;

struct CalibrationWrite {
    std::vector<uint8_t> Payload;  // 24 bytes for cmdCalibWrite; empty when a text is not a number
    std::string Error;             // the message for the first text that is not a number
};
// Converts every edit in the order edTestVbus, edRealVbus, edTestForwardCurrent,
// edRealForwardCurrent, edTestReverseCurrent, RealReverseCurrent and lays the values out in the
// order of the instrument's record.
CalibrationWrite BuildCalibrationWrite(const CalibrationTexts& texts);

}  // namespace tq
