/*
 * Gives the severity names used in output and answers questions about a report by scanning its
 * Findings linearly.
 */
#include "checker/check_report.h"

namespace tq {

std::string_view SeverityName(TCheckSeverity severity) {
    switch (severity) {
        case TCheckSeverity::Error:
            return "error";
        case TCheckSeverity::Warning:
            return "warning";
        case TCheckSeverity::Note:
            return "note";
    }
    // Reached only for a value outside the three enumerators.
    return "note";
}

int TCheckReport::Count(TCheckSeverity severity) const {
    int count = 0;
    for (const TCheckFinding& f : Findings) count += f.Severity == severity ? 1 : 0;
    return count;
}

bool TCheckReport::PacketHas(int packetIndex, TCheckSeverity severity) const {
    for (const TCheckFinding& f : Findings) {
        // Lower enum values are worse, so <= matches the given severity or any worse one; for
        // example, Warning matches both Error and Warning findings.
        if (f.PacketIndex == packetIndex && f.Severity <= severity) return true;
    }
    return false;
}

}  // namespace tq
