// The sweep's data as CSV and JSON: one row (object) per step, the offer, the cable and the verdict.
#include "interchange/message_export.h"
#include "misc/number_text.h"
#include "sweep/decimal_text.h"
#include "sweep/sweep_reports.h"

namespace tq::sweep {
namespace {

// A missing integer becomes an empty cell, not a zero, so a step that never measured the value
// stays blank in the CSV.
std::string Number(const std::optional<int>& v) {
    return v ? std::to_string(*v) : std::string();
}

// A missing double also becomes an empty cell; a present one is written with one decimal place
// through DecimalText.
std::string Number(const std::optional<double>& v) {
    return v ? DecimalText(*v, 1) : std::string();
}

// In JSON a missing integer is written as the literal null, unquoted, so readers can tell it from
// zero.
std::string JsonNumber(const std::optional<int>& v) {
    return v ? std::to_string(*v) : "null";
}

// This reuses the CSV formatter for present values, so the JSON and the CSV show the same
// one-decimal text for each measurement; a missing value becomes null.
std::string JsonNumber(const std::optional<double>& v) {
    return v ? Number(v) : "null";
}

// Writes "0x" followed by HexUpper of the value with width 8, used for PDOs and cable VDOs in the
// JSON.
std::string Hex(uint32_t v) {
    return "0x" + HexUpper(v, 8);
}

// Writes one offered object on a single line. max_ma is the current the object allows at its own
// minimum voltage, so for a range it is taken at the low end. The kind is placed between quotes
// without JsonString, so KindName must not contain quotes or backslashes.
std::string ObjectJson(const SweepObject& o) {
    return "{\"position\": " + std::to_string(o.Position) + ", \"name\": " + JsonString(o.Name()) +
           ", \"kind\": \"" + std::string(o.KindName()) + "\", \"epr\": " + (o.Epr() ? "true" : "false") +
           ", \"min_mv\": " + std::to_string(o.Power.MinMv) +
           ", \"max_mv\": " + std::to_string(o.Power.MaxMv) +
           ", \"max_ma\": " + std::to_string(o.Power.MaxMaAt(o.Power.MinMv)) + ", \"pdo\": \"" + Hex(o.Pdo) +
           "\"}";
}

// index is zero-based, and "step" is index + 1, which matches the CSV's first column. Findings
// appear only here; the CSV has no column for them.
std::string StepJson(const SweepStep& s, size_t index) {
    std::string findings;
    // Only the first finding is written without a leading ", ", so an empty Findings list gives
    // "[]".
    for (const std::string& f : s.Findings) findings += (findings.empty() ? "" : ", ") + JsonString(f);
    return "{\"step\": " + std::to_string(index + 1) +
           ", \"position\": " + std::to_string(s.Object.Position) +
           ", \"object\": " + JsonString(s.Object.Name()) + ", \"kind\": \"" +
           std::string(s.Object.KindName()) + "\", \"epr\": " + (s.Object.Epr() ? "true" : "false") +
           ", \"request_mv\": " + std::to_string(s.RequestMv) +
           ", \"request_ma\": " + std::to_string(s.RequestMa) + ", \"answer\": \"" +
           std::string(AnswerName(s.Answer)) +
           "\", \"request_to_ps_rdy_ms\": " + JsonNumber(s.RequestToPsRdyMs) +
           ", \"settle_ms\": " + JsonNumber(s.SettleMs) +
           ", \"band_low_mv\": " + std::to_string(s.BandLowMv) +
           ", \"band_high_mv\": " + std::to_string(s.BandHighMv) + ", \"mean_mv\": " + JsonNumber(s.MeanMv) +
           ", \"error_mv\": " + JsonNumber(s.ErrorMv) + ", \"ripple_mv\": " + JsonNumber(s.RippleMv) +
           ", \"meter_mv\": " + JsonNumber(s.MeterMv) + ", \"errors\": " + std::to_string(s.Errors) +
           ", \"warnings\": " + std::to_string(s.Warnings) + ", \"verdict\": \"" +
           std::string(StepVerdictName(s.Verdict)) + "\", \"why\": " + JsonString(s.Why) +
           ", \"findings\": [" + findings + "]}";
}

}  // namespace

// Each header field becomes a line beginning with "# ", then the column line, then one row per
// step. The key is written as it is, and only the value goes through CsvField.
std::string ReportCsv(const SweepResult& result) {
    std::string csv;
    for (const ReportHeaderField& f : ReportHeader(result))
        csv += "# " + f.Key + "," + CsvField(f.Value) + "\n";
    csv += std::string(kSweepCsvColumns) + "\n";
    for (size_t i = 0; i < result.Steps.size(); ++i) {
        const SweepStep& s = result.Steps[i];
        // This order must match kSweepCsvColumns exactly. Only the name and Why, which are free
        // text, go through CsvField. EPR is written as 1 or 0.
        const std::string fields[] = {std::to_string(i + 1),
                                      std::to_string(s.Object.Position),
                                      CsvField(s.Object.Name()),
                                      std::string(s.Object.KindName()),
                                      s.Object.Epr() ? "1" : "0",
                                      std::to_string(s.RequestMv),
                                      std::to_string(s.RequestMa),
                                      std::string(AnswerName(s.Answer)),
                                      Number(s.RequestToPsRdyMs),
                                      Number(s.SettleMs),
                                      std::to_string(s.BandLowMv),
                                      std::to_string(s.BandHighMv),
                                      Number(s.MeanMv),
                                      Number(s.ErrorMv),
                                      Number(s.RippleMv),
                                      Number(s.MeterMv),
                                      std::to_string(s.Errors),
                                      std::to_string(s.Warnings),
                                      std::string(StepVerdictName(s.Verdict)),
                                      CsvField(s.Why)};
        std::string row;
        // Joins the cells with commas and adds no separator before the first cell.
        for (const std::string& f : fields) row += (row.empty() ? "" : ",") + f;
        csv += row + "\n";
    }
    return csv;
}

// The JSON is built by hand with fixed two-space indentation, and the top-level keys always come
// in this order: header, verdict, completed, safe_end, stop_reason, exit_status, settings,
// tolerances, offer, cable, steps.
std::string ReportJson(const SweepResult& result) {
    std::string json = "{\n  \"header\": {";
    const std::vector<ReportHeaderField> header = ReportHeader(result);
    // Header keys and values are both escaped here, while in the CSV only the values are.
    for (size_t i = 0; i < header.size(); ++i)
        json += std::string(i ? ", " : "") + JsonString(header[i].Key) + ": " + JsonString(header[i].Value);
    json += "},\n  \"verdict\": " + JsonString(result.Verdict) + ",\n";
    json += "  \"completed\": " + std::string(result.Completed ? "true" : "false") + ",\n";
    json += "  \"safe_end\": " + std::string(result.SafeEnd ? "true" : "false") + ",\n";
    // An empty stop reason is written as null rather than "".
    json += "  \"stop_reason\": " +
            (result.StopReason.empty() ? std::string("null") : JsonString(result.StopReason)) + ",\n";
    // ExitStatus gives 0 when every step passed, 1 when a step failed, and 2 when the sweep was
    // incomplete or had no steps.
    json += "  \"exit_status\": " + std::to_string(result.ExitStatus()) + ",\n";
    json += "  \"settings\": {\"step_mv\": " + std::to_string(result.Settings.StepMv) +
            ", \"settle_ms\": " + std::to_string(result.Settings.SettleMs) + "},\n";
    json += "  \"tolerances\": " + JsonString(ToleranceNote()) + ",\n";
    json += "  \"offer\": [";
    // With no offer the array stays empty ("offer": []), while a missing cable below becomes null.
    if (result.Offer) {
        for (size_t i = 0; i < result.Offer->Objects.size(); ++i)
            json += std::string(i ? ",\n    " : "\n    ") + ObjectJson(result.Offer->Objects[i]);
    }
    json += "],\n  \"cable\": ";
    if (result.Cable) {
        // The four cable VDOs are written as hex strings, not numbers, so their bit patterns read
        // directly.
        json += "{\"id_header\": \"" + Hex(result.Cable->IdHeaderVdo) + "\", \"cert_stat\": \"" +
                Hex(result.Cable->CertStatVdo) + "\", \"product\": \"" + Hex(result.Cable->ProductVdo) +
                "\", \"cable\": \"" + Hex(result.Cable->CableVdo) + "\"}";
    } else {
        json += "null";
    }
    json += ",\n  \"steps\": [";
    // Each step gets a separator the same way as the offer objects, and its one-based number comes
    // from i inside StepJson.
    for (size_t i = 0; i < result.Steps.size(); ++i)
        json += std::string(i ? ",\n    " : "\n    ") + StepJson(result.Steps[i], i);
    json += "]\n}\n";
    return json;
}

}  // namespace tq::sweep
