#pragma once
// What the program needs of a HID report descriptor: the length of an input report as the
// instrument's capabilities give it (the longest input report in bytes plus the report id byte,
// which is counted also when the device does not number its reports), and whether it numbers them.
#include <cstdint>
#include <span>

namespace tq {

struct InputReportLayout {
    int InputReportLength = 0;  // 0 when the descriptor declares no input item
    bool NumberedReports = false;
};

// Reads the descriptor's items; a truncated or malformed descriptor yields what was read up to the
// fault.
InputReportLayout ReadInputReportLayout(std::span<const uint8_t> descriptor);

}  // namespace tq
