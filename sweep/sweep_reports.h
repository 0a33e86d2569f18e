#pragma once
// A sweep's result as files: a self-contained HTML report (inline CSS and SVG plots, nothing
// fetched), the steps as CSV, and everything as JSON.
#include <string>
#include <string_view>
#include <vector>

#include "sweep/sweep_result.h"

namespace tq::sweep {

// The tolerance figures the steps are judged by, and where they come from (one line). The JSON keeps
// it in English; the page shows it in the build's language.
std::string ToleranceNote(int language = kReportLanguage);

// The report's top: when, the instrument, the charger's identity and the cable, as key (the JSON's and
// the CSV's name), label (in the language) and value; a missing part says so in its value, which stays
// in English as the JSON's and the CSV's values do.
struct ReportHeaderField {
    std::string Key;
    std::string Label;
    std::string Value;
};
std::vector<ReportHeaderField> ReportHeader(const SweepResult& result, int language = CurrentLanguage);

// The page speaks the language (the build's by default); figures and units are the same in each.
std::string ReportHtml(const SweepResult& result, int language = CurrentLanguage);
// The report's header as "# key,value" lines, the column line, then one row per step (columns in
// SweepCsvColumns).
std::string ReportCsv(const SweepResult& result);
std::string ReportJson(const SweepResult& result);

inline constexpr std::string_view kSweepCsvColumns =
    "step,position,object,kind,epr,request_mv,request_ma,answer,request_to_ps_rdy_ms,settle_ms,"
    "band_low_mv,band_high_mv,mean_mv,error_mv,ripple_mv,meter_mv,errors,warnings,verdict,why";

}  // namespace tq::sweep
