// The top of every report of a sweep: when it ran, on which instrument, which charger (as far as it
// names itself) and which cable.
#include "misc/number_text.h"
#include "pd/message_fields.h"
#include "sweep/decimal_text.h"
#include "sweep/sweep_reports.h"

namespace tq::sweep {
namespace {

std::string Hex4(uint32_t v) {
    return HexUpper(v, 4);
}

std::string CableText(const SweepResult& r) {
    if (!r.Cable) return "no e-Marker (at most 3 A)";
    std::string text = "e-Marker VID " +
                       Hex4(PdWordValue(pdf::kIdHeaderCableVendorId, r.Cable->IdHeaderVdo)) + " PID " +
                       Hex4(PdWordValue(pdf::kProductId, r.Cable->ProductVdo)) + " XID " +
                       HexUpper(PdWordValue(pdf::kCertStatXid, r.Cable->CertStatVdo), 8);
    TCableRating rating;
    if (r.Cable->HasCableVdo && ReadCableVdos(r.Cable->IdHeaderVdo, r.Cable->CableVdo, false, rating)) {
        text += std::string(rating.Active ? ", active" : ", passive") + ", " +
                std::to_string(rating.MaxMv / 1000) + " V " + UnitsText(rating.MaxMa, 0) + " A" +
                (rating.EprCapable ? ", EPR capable" : "");
    }
    return text;
}

}  // namespace

std::vector<ReportHeaderField> ReportHeader(const SweepResult& r) {
    const std::string none = "not read";
    std::vector<ReportHeaderField> fields;
    fields.push_back({"started", "Started", r.Header.StartedAt.empty() ? "unknown" : r.Header.StartedAt});
    if (const auto& info = r.Header.Instrument) {
        fields.push_back({"instrument_serial", "Instrument serial", SerialText(*info)});
        fields.push_back({"instrument_firmware", "Instrument firmware",
                          FirmwareDateText(info->FirmwareDate()) + " (checksum " +
                              HexUpper(info->FirmwareChecksum(), 8) + ")"});
        fields.push_back({"instrument_hardware", "Instrument hardware / BIOS",
                          VersionText(info->HardwareVersion()) + " / " + VersionText(info->BiosVersion())});
    } else {
        fields.push_back({"instrument_serial", "Instrument serial", none});
    }
    if (const auto& c = r.Charger) {
        fields.push_back({"charger_vid", "Charger VID", Hex4(c->Vid)});
        fields.push_back({"charger_pid", "Charger PID", Hex4(c->Pid)});
        fields.push_back({"charger_xid", "Charger XID", HexUpper(c->Xid, 8)});
        fields.push_back({"charger_versions", "Charger firmware / hardware",
                          std::to_string(c->FirmwareVersion) + " / " + std::to_string(c->HardwareVersion)});
        fields.push_back(
            {"charger_pdp", "Charger PDP rating",
             std::to_string(c->SprPdpW) + " W SPR" +
                 (c->EprPdpW > 0 ? ", " + std::to_string(c->EprPdpW) + " W EPR" : std::string())});
    } else {
        fields.push_back({"charger", "Charger identity", "not sent (no Source_Capabilities_Extended)"});
    }
    fields.push_back({"cable", "Cable", CableText(r)});
    return fields;
}

}  // namespace tq::sweep
