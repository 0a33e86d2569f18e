#pragma once
// Live readings as CSV: the power chart's "save" and `tq740-cli monitor --csv` write the same
// columns. Time in milliseconds, VBUS in mV, current in mA, power in mW with three decimals (the
// exact product), lines ending in "\n".
#include <cstdint>
#include <string>

#include "link/reading_history.h"

namespace tq {

// "time_ms,vbus_mv,current_ma,power_mw\n"
std::string ReadingsCsvHeader();
std::string ReadingsCsvLine(int64_t timeMs, int32_t millivolts, int32_t milliamps);
// The header and every kept reading from `from` on, times counted from the first one written.
std::string ReadingsCsv(const ReadingHistory& history, int64_t from = INT64_MIN);

}  // namespace tq
