#pragma once
// The seven live-reading panels of the tool bar: their names and font colours (their texts:
// ReadingPanelTexts).
#include <array>
#include <cstdint>

#include "link/live_reading_values.h"

namespace tq {

struct ReadingPanel {
    const char* Name;  // objectName of the panel
    int32_t Colour;    // font colour, 0x00BBGGRR
};

// The panels in the order they are filled: VBUS, current, power, D+, D-, CC1, CC2.
inline constexpr std::array<ReadingPanel, 7> kReadingPanels = {{
    {"pnlVoltage", 0x00FFFF},  // yellow
    {"pnlCurrent", 0xFFFFFF},  // white
    {"pnlPower", 0x277FFF},    // orange
    {"pnlVdp", 0x00FF00},      // lime
    {"pnlVdm", 0x00FF00},
    {"pnlVcc1", 0xFFFF00},  // aqua
    {"pnlVcc2", 0xFFFF00},
}};

}  // namespace tq
