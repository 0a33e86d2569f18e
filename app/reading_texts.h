#pragma once
// The seven live-reading panels of the tool bar: their texts for one set of readings and their
// font colours.
#include <array>
#include <cstdint>
#include <string>

namespace tq {

// One set of live readings as the instrument reports them.
struct LiveReadingValues {
    int32_t DpMillivolts = 0;
    int32_t DmMillivolts = 0;
    int32_t VbusMillivolts = 0;
    int32_t VbusMilliamps = 0;
    int32_t Cc1Millivolts = 0;
    int32_t Cc2Millivolts = 0;
};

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

// The texts for the panels of kReadingPanels, in the same order: "5.000V", "1.500A", "7.5W",
// "D+:0.60V", "D-:0.00V", "CC1:1.68V", "CC2:0.00V". Values round half away from zero.
std::array<std::string, 7> ReadingPanelTexts(const LiveReadingValues& readings);

}  // namespace tq
