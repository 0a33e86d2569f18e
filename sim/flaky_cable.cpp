/*
 * Decides for each output report whether the simulated cable refuses it. It counts down the
 * current command's reports so that a chosen command is refused whole.
 */
#include "sim/flaky_cable.h"

#include <algorithm>

#include "link/report_framing.h"

namespace tq::sim {

bool FlakyCable::Refuses(std::span<const uint8_t> report) {
    if (Faults.EveryNth == 0) return false;
    if (ReportsLeft == 0) {
        // A command starts: its first report carries the magic, the length and the code.
        const bool header =
            report.size() > 9 && std::equal(kCommandMagic.begin(), kCommandMagic.end(), report.begin() + 1);
        if (!header) return false;
        const uint32_t length = static_cast<uint32_t>(report[5]) | static_cast<uint32_t>(report[6]) << 8 |
                                static_cast<uint32_t>(report[7]) << 16 |
                                static_cast<uint32_t>(report[8]) << 24;
        ReportsLeft = CommandReportCount(length);
        // Seen counts only commands of the chosen code; with EveryNth 3, the third, sixth and so
        // on are refused.
        Refusing = report[9] == Faults.Command && ++Seen % Faults.EveryNth == 0;
    }
    --ReportsLeft;
    return Refusing;
}

}  // namespace tq::sim
