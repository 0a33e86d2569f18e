/*
 * Builds the CSV text of the reading history: a fixed header, then one line per reading, with the
 * power column computed from millivolts times milliamps.
 */
#include "link/readings_csv.h"

#include "misc/number_text.h"

namespace tq {

std::string ReadingsCsvHeader() {
    return "time_ms,vbus_mv,current_ma,power_mw\n";
}

std::string ReadingsCsvLine(int64_t timeMs, int32_t millivolts, int32_t milliamps) {
    // The product is in microwatts and is taken in 64 bits, because it can pass the int32 range:
    // 20000 mV × 5000 mA = 100000000 µW.
    const int64_t microwatts = static_cast<int64_t>(millivolts) * milliamps;
    return std::to_string(timeMs) + ',' + std::to_string(millivolts) + ',' + std::to_string(milliamps) + ',' +
           FormatScaled(microwatts, 3, 3) + '\n';
}

std::string ReadingsCsv(const ReadingHistory& history, int64_t from) {
    std::string csv = ReadingsCsvHeader();
    const size_t first = history.LowerBound(from);
    if (first >= history.Size()) return csv;
    // Times are written relative to the first reading selected, so the first line's time is always
    // 0.
    const int64_t origin = history.TimeAt(first);
    // 28 bytes per line is only a size guess for the reservation; a wrong guess costs
    // reallocation, not correctness.
    csv.reserve(csv.size() + (history.Size() - first) * 28);
    for (size_t i = first; i < history.Size(); ++i) {
        const TimedReading r = history.At(i);
        csv += ReadingsCsvLine(r.TimeMs - origin, r.Millivolts, r.Milliamps);
    }
    return csv;
}

}  // namespace tq
