// The top of every report of a sweep: when it ran, on which instrument, which charger (as far as it
// names itself) and which cable.
#include "misc/number_text.h"
#include "misc/tri_text.h"
#include "pd/message_fields.h"
#include "sweep/decimal_text.h"
#include "sweep/sweep_reports.h"

namespace tq::sweep {
namespace {

// Runs HexUpper at width 4, for the 16-bit VID and PID fields of the identity VDOs.
std::string Hex4(uint32_t v) {
    return HexUpper(v, 4);
}

// Without an e-Marker identity, the cable is described by the 3 A limit alone. Otherwise the VID,
// PID and XID are read from the identity VDOs, and a rating is added when the cable VDO can be
// read.
std::string CableText(const SweepResult& r) {
    if (!r.Cable) return "no e-Marker (at most 3 A)";
    std::string text = "e-Marker VID " +
                       Hex4(PdWordValue(pdf::kIdHeaderCableVendorId, r.Cable->IdHeaderVdo)) + " PID " +
                       Hex4(PdWordValue(pdf::kProductId, r.Cable->ProductVdo)) + " XID " +
                       HexUpper(PdWordValue(pdf::kCertStatXid, r.Cable->CertStatVdo), 8);
    TCableRating rating;
    // The rating is appended only when a cable VDO is present and ReadCableVdos succeeds;
    // otherwise the text stops after the XID. MaxMv is cut to whole volts, so 20000 mV with 5000
    // mA gives "20 V 5 A".
    if (r.Cable->HasCableVdo && ReadCableVdos(r.Cable->IdHeaderVdo, r.Cable->CableVdo, false, rating)) {
        text += std::string(rating.Active ? ", active" : ", passive") + ", " +
                std::to_string(rating.MaxMv / 1000) + " V " + UnitsText(rating.MaxMa, 0) + " A" +
                (rating.EprCapable ? ", EPR capable" : "");
    }
    return text;
}

// The labels of the header's lines, in the order the lines come.
enum class Label { Started, Serial, Firmware, Hardware, Vid, Pid, Xid, Versions, Pdp, Charger, Cable };
// Indexed by Label's value, so the rows must keep Label's order. Each row holds simplified
// Chinese, traditional Chinese and English, which Pick chooses from by language number.
constexpr TriText kLabels[] = {
    {"开始时间", "開始時間", "Started"},
    {"仪器序列号", "儀器序號", "Instrument serial"},
    {"仪器固件", "儀器韌體", "Instrument firmware"},
    {"仪器硬件 / BIOS", "儀器硬體 / BIOS", "Instrument hardware / BIOS"},
    {"充电器 VID", "充電器 VID", "Charger VID"},
    {"充电器 PID", "充電器 PID", "Charger PID"},
    {"充电器 XID", "充電器 XID", "Charger XID"},
    {"充电器固件 / 硬件", "充電器韌體 / 硬體", "Charger firmware / hardware"},
    {"充电器 PDP 额定功率", "充電器 PDP 額定功率", "Charger PDP rating"},
    {"充电器标识", "充電器標識", "Charger identity"},
    {"线缆", "線纜", "Cable"},
};

}  // namespace

// Builds the header lines in a fixed order: start time, instrument, charger, cable. Each line has
// a stable key, a label in the chosen language, and a value whose fixed words ("unknown", "not
// read") stay in English.
std::vector<ReportHeaderField> ReportHeader(const SweepResult& r, int language) {
    auto label = [language](Label l) { return Pick(kLabels[static_cast<int>(l)], language); };
    const std::string none = "not read";
    std::vector<ReportHeaderField> fields;
    fields.push_back(
        {"started", label(Label::Started), r.Header.StartedAt.empty() ? "unknown" : r.Header.StartedAt});
    // An unknown instrument gets a single "not read" serial line instead of its three lines.
    if (const auto& info = r.Header.Instrument) {
        fields.push_back({"instrument_serial", label(Label::Serial), SerialText(*info)});
        fields.push_back({"instrument_firmware", label(Label::Firmware),
                          FirmwareDateText(info->FirmwareDate()) + " (checksum " +
                              HexUpper(info->FirmwareChecksum(), 8) + ")"});
        fields.push_back({"instrument_hardware", label(Label::Hardware),
                          VersionText(info->HardwareVersion()) + " / " + VersionText(info->BiosVersion())});
    } else {
        fields.push_back({"instrument_serial", label(Label::Serial), none});
    }
    if (const auto& c = r.Charger) {
        fields.push_back({"charger_vid", label(Label::Vid), Hex4(c->Vid)});
        fields.push_back({"charger_pid", label(Label::Pid), Hex4(c->Pid)});
        fields.push_back({"charger_xid", label(Label::Xid), HexUpper(c->Xid, 8)});
        fields.push_back({"charger_versions", label(Label::Versions),
                          std::to_string(c->FirmwareVersion) + " / " + std::to_string(c->HardwareVersion)});
        // The EPR part is added only for a positive EprPdpW. SPR 65 with EPR 0 gives "65 W SPR";
        // SPR 65 with EPR 140 gives "65 W SPR, 140 W EPR".
        fields.push_back(
            {"charger_pdp", label(Label::Pdp),
             std::to_string(c->SprPdpW) + " W SPR" +
                 (c->EprPdpW > 0 ? ", " + std::to_string(c->EprPdpW) + " W EPR" : std::string())});
    } else {
        // A charger that sent no identity gets one "charger" line in place of the five charger_*
        // lines.
        fields.push_back({"charger", label(Label::Charger), "not sent (no Source_Capabilities_Extended)"});
    }
    fields.push_back({"cable", label(Label::Cable), CableText(r)});
    return fields;
}

}  // namespace tq::sweep
