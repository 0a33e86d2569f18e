#pragma once
// One set of live readings as the instrument reports them, and their texts.
#include <array>
#include <cstdint>
#include <string>

namespace tq {

struct LiveReadingValues {
    int32_t DpMillivolts = 0;
    int32_t DmMillivolts = 0;
    int32_t VbusMillivolts = 0;
    int32_t VbusMilliamps = 0;
    int32_t Cc1Millivolts = 0;
    int32_t Cc2Millivolts = 0;
};

// The texts of the seven reading panels, in their order (VBUS, current, power, D+, D-, CC1, CC2):
// "5.000V", "1.500A", "7.5W", "D+:0.60V", "D-:0.00V", "CC1:1.68V", "CC2:0.00V". Values round half
// away from zero.
std::array<std::string, 7> ReadingPanelTexts(const LiveReadingValues& readings);

}  // namespace tq
