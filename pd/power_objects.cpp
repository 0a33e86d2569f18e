#include "pd/power_objects.h"

#include "misc/number_text.h"

namespace tq {

bool IsPpsRequest(uint32_t rdo) {
    const bool typeBitsSet = ((rdo >> 20) & 7) != 0;
    const bool currentsDiffer = (rdo & 0x3FF) != ((rdo >> 10) & 0x3FF);
    const bool bits8And7Clear = ((rdo >> 7) & 3) == 0;
    return typeBitsSet || (currentsDiffer && bits8And7Clear);
}

std::optional<std::string> SourceCapabilityNote(uint32_t pdo) {
    switch (PdoKind(pdo)) {
        case TPdoKind::Fixed:
            return FormatMilli(FixedPdoVoltageMv(pdo), 1) + "V " + FormatMilli(FixedPdoMaxCurrentMa(pdo), 1) +
                   "A";
        case TPdoKind::Apdo:
            return FormatMilli(ApdoMinVoltageMv(pdo), 1) + "-" + FormatMilli(ApdoMaxVoltageMv(pdo), 1) +
                   "V " + FormatMilli(ApdoMaxCurrentMa(pdo), 1) + "A";
        default:
            return std::nullopt;
    }
}

std::string RequestNote(uint32_t rdo) {
    if (IsPpsRequest(rdo)) {
        return FormatMilli(RdoPpsOutputVoltageMv(rdo), 2) + "V/" +
               FormatMilli(RdoPpsOperatingCurrentMa(rdo), 2) + "A";
    }
    return FormatMilli(RdoMaxOperatingCurrentMa(rdo), 2) + "A/" + FormatMilli(RdoOperatingCurrentMa(rdo), 2) +
           "A";
}

std::string RequestDescription(uint32_t rdo) {
    const std::string position = std::to_string(RdoObjectPosition(rdo));
    if (IsPpsRequest(rdo)) {
        return "PPS请求" + position + "档" + FormatMilli(RdoPpsOutputVoltageMv(rdo), 2) + "V/" +
               FormatMilli(RdoPpsOperatingCurrentMa(rdo), 2) + "A";
    }
    return "请求" + FormatMilli(RdoOperatingCurrentMa(rdo), 2) + "A取自" + position + "档" +
           FormatMilli(RdoMaxOperatingCurrentMa(rdo), 2) + "A";
}

std::optional<std::string> CapabilityText(uint32_t pdo) {
    switch (PdoKind(pdo)) {
        case TPdoKind::Fixed:
            return FormatMilli(FixedPdoVoltageMv(pdo), 2) + "V/" + FormatMilli(FixedPdoMaxCurrentMa(pdo), 2) +
                   "A";
        case TPdoKind::Apdo:
            return FormatMilli(ApdoMinVoltageMv(pdo), 2) + "-" + FormatMilli(ApdoMaxVoltageMv(pdo), 2) +
                   "V/" + FormatMilli(ApdoMaxCurrentMa(pdo), 2) + "A";
        default:
            return std::nullopt;
    }
}

}  // namespace tq
