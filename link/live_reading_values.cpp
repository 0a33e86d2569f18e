#include "link/live_reading_values.h"

#include "misc/number_text.h"

namespace tq {

std::array<std::string, 7> ReadingPanelTexts(const LiveReadingValues& r) {
    // Power in W is mA × mV × 10^-6; the product stays exact in 64 bits.
    int64_t microwatts = static_cast<int64_t>(r.VbusMilliamps) * r.VbusMillivolts;
    return {
        FormatMilli(r.VbusMillivolts, 3) + "V",         FormatMilli(r.VbusMilliamps, 3) + "A",
        FormatScaled(microwatts, 6, 1) + "W",           "D+:" + FormatMilli(r.DpMillivolts, 2) + "V",
        "D-:" + FormatMilli(r.DmMillivolts, 2) + "V",   "CC1:" + FormatMilli(r.Cc1Millivolts, 2) + "V",
        "CC2:" + FormatMilli(r.Cc2Millivolts, 2) + "V",
    };
}

}  // namespace tq
