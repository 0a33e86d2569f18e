// The sweep's HTML report: verdict, the three plots, the table of steps, the source's offer and the
// cable's identity, in one file that needs nothing else.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>

#include "checker/check_texts.h"
#include "checker/limit_quotes.h"
#include "misc/number_text.h"
#include "pd/identity_view.h"
#include "pd/pd_vdm_decode.h"
#include "sweep/decimal_text.h"
#include "sweep/report_texts.h"
#include "sweep/step_measurement.h"
#include "sweep/svg_chart.h"
#include "sweep/sweep_reports.h"

namespace tq::sweep {
namespace {

// The whole style sheet is inlined in the head. The classes it names (good, bad, findings, why,
// pass, fail, note, text) are the ones the builders below emit.
constexpr const char* kStyle = R"(body{font-family:sans-serif;margin:24px;color:#222;max-width:1400px}
h1{font-size:22px;margin-bottom:4px}h2{font-size:17px;margin-top:28px;border-bottom:1px solid #ccc}
.verdict{font-size:16px;padding:10px 14px;border-radius:6px;margin:12px 0}
.good{background:#e3f4e1;border:1px solid #7bbf72}.bad{background:#fbe5e1;border:1px solid #d9826f}
table{border-collapse:collapse;font-size:12px}td,th{border:1px solid #ccc;padding:3px 7px;text-align:right;white-space:nowrap}
td.findings{white-space:normal;font-size:11px;min-width:150px;max-width:280px}
td.why{white-space:normal;min-width:170px;max-width:280px}
th{background:#f0f0f4;white-space:normal}td.text,th.text{text-align:left}.pass{color:#23802b}.fail{color:#b3261e;font-weight:bold}
.note{font-size:12px;color:#555}svg{display:block;margin:8px 0})";

constexpr double kSettleShownMinMs = 100;  // the settle plot shows at least this much after PS_RDY

// Series colours cycle through these ten by index, so an eleventh series reuses the first colour.
constexpr const char* kPalette[] = {"#1f77b4", "#ff7f0e", "#2ca02c", "#d62728", "#9467bd",
                                    "#8c564b", "#e377c2", "#17becf", "#bcbd22", "#7f7f7f"};

std::string Volts(int mv) {
    return UnitsText(mv, 3);
}

// The text is escaped. Text cells align left through the text class; other cells keep the table's
// right alignment for figures.
std::string Cell(const std::string& text, bool isText = false) {
    return std::string(isText ? "<td class=\"text\">" : "<td>") + XmlText(text) + "</td>";
}

template <typename T>
std::string Maybe(const std::optional<T>& v, std::string (*format)(T)) {
    // An absent value shows as an en dash, the same mark the table uses for the optionals it tests
    // inline.
    return v ? format(*v) : std::string("–");
}

std::string IntText(int v) {
    return std::to_string(v);
}
std::string MsText(double v) {
    return DecimalText(v, 1);
}

// These colours mark both the voltage plot's dots and their legend entries. The fallback is
// reached only by a value outside the four enumerators.
const char* VerdictColour(StepVerdict v) {
    switch (v) {
        case StepVerdict::Pass:
            return "#2ca02c";
        case StepVerdict::OutOfTolerance:
            return "#d62728";
        case StepVerdict::Rejected:
            return "#ff7f0e";
        case StepVerdict::NoAnswer:
            return "#7f7f7f";
    }
    return "#000";
}

// Requested against measured voltage for every step, with the ideal line and the tolerance band.
std::string VoltagePlot(const SweepResult& r, int language) {
    // Both axes run from 0 to the highest of 5 V, every request, every mean and every band top,
    // plus a volt, rounded up. A top of 20000 mV gives 21 V and 20100 mV gives 22 V. With equal
    // axes, the ideal line is the diagonal.
    int top = 5000;
    for (const SweepStep& s : r.Steps) top = std::max({top, s.RequestMv, s.MeanMv.value_or(0), s.BandHighMv});
    const double maxV = std::ceil(top / 1000.0 + 1);
    SvgChart chart("plot-voltage", 0, maxV, 0, maxV, ReportWords(ReportText::AxisRequestedV, {}, language),
                   ReportWords(ReportText::AxisMeasuredV, {}, language));
    // The band comes from steps sorted by request, because a polygon joins its corners in order.
    // The dots below keep the sweep's own order so that their step numbers match the table.
    std::vector<const SweepStep*> sorted;
    for (const SweepStep& s : r.Steps) sorted.push_back(&s);
    std::sort(sorted.begin(), sorted.end(), [](auto a, auto b) { return a->RequestMv < b->RequestMv; });
    std::vector<double> xs, low, high;
    for (const SweepStep* s : sorted) {
        xs.push_back(s->RequestMv / 1000.0);
        low.push_back(s->BandLowMv / 1000.0);
        high.push_back(s->BandHighMv / 1000.0);
    }
    chart.Band(xs, low, high, "#2ca02c");
    chart.Line({{0, 0}, {maxV, maxV}}, "#999", 1);
    for (size_t i = 0; i < r.Steps.size(); ++i) {
        const SweepStep& s = r.Steps[i];
        // A step with no mean is plotted at 0 V, on the bottom edge, in its verdict's colour.
        const double measured = s.MeanMv.value_or(0) / 1000.0;
        chart.Dot(s.RequestMv / 1000.0, measured, VerdictColour(s.Verdict),
                  ReportWords(ReportText::SeriesStep, {std::to_string(i + 1)}, language) + ": " +
                      s.Object.Name() + " " + Volts(s.RequestMv) + " V, " +
                      StepVerdictText(s.Verdict, language));
    }
    for (StepVerdict v :
         {StepVerdict::Pass, StepVerdict::OutOfTolerance, StepVerdict::Rejected, StepVerdict::NoAnswer})
        chart.Legend(StepVerdictText(v, language), VerdictColour(v));
    return chart.Svg();
}

// VBUS around PS_RDY for every fixed step, overlaid.
std::string SettlePlot(const SweepResult& r, int language) {
    int top = 5000;
    // longest starts one sample past the lead. With no fixed step at all, the cap below still
    // leaves one millisecond after PS_RDY.
    size_t longest = kCurveLeadMs + 1;
    // The plot reaches as far past PS_RDY as the slowest step needs to settle, with room to see it
    // stay: a whole window of a flat line would squeeze the ramps into a few pixels.
    double shown = kSettleShownMinMs;
    for (const SweepStep& s : r.Steps) {
        if (s.Object.Programmable()) continue;
        for (int mv : s.Curve) top = std::max(top, mv);
        longest = std::max(longest, s.Curve.size());
        // A step that never settled asks for 1e9 ms, which the cap then cuts to the longest curve.
        // A step that settled in 10 ms asks for 2 × 10 + 100 = 120 ms.
        shown = std::max(shown, s.SettleMs ? 2 * *s.SettleMs + kSettleShownMinMs : 1e9);
    }
    // The cap is the longest fixed curve's length minus kCurveLeadMs, taking that constant as
    // every curve's lead.
    shown = std::min(shown, static_cast<double>(longest) - kCurveLeadMs);
    SvgChart chart("plot-settle", -kCurveLeadMs, shown, 0, std::ceil(top / 1000.0 + 1),
                   ReportWords(ReportText::AxisFromPsRdyMs, {}, language),
                   ReportWords(ReportText::AxisVbusV, {}, language));
    size_t colour = 0;
    for (size_t i = 0; i < r.Steps.size(); ++i) {
        const SweepStep& s = r.Steps[i];
        if (s.Object.Programmable() || s.Curve.empty()) continue;
        std::vector<std::pair<double, double>> points;
        // Each curve starts at its own lead before PS_RDY, one sample per millisecond. It stops at
        // the shown span rather than leaving the excess to the clip.
        const double start = -static_cast<double>(s.CurveLeadMs);
        for (size_t k = 0; k < s.Curve.size() && start + static_cast<double>(k) <= shown; ++k)
            points.emplace_back(start + static_cast<double>(k), s.Curve[k] / 1000.0);
        // The colour counter advances only for drawn curves, so skipped programmable or empty
        // steps use up no colour.
        const char* c = kPalette[colour++ % std::size(kPalette)];
        const std::string name =
            ReportWords(ReportText::SeriesStep, {std::to_string(i + 1)}, language) + ": " + s.Object.Name();
        chart.Line(points, c, 1.5, name);
        chart.Legend(name, c);
    }
    return chart.Svg();
}

// The error of every PPS and AVS step against its request, one series per object, with the band.
std::string TrackingPlot(const SweepResult& r, int language) {
    // Scaled to the errors (at least the band's 100 mV floor), so that a few millivolts show; the
    // wider band of the higher voltages runs off the top and bottom.
    int minMv = 100000, maxMv = 0, worst = 100;
    // minMv starts above any request and maxMv at 0. With no programmable step, the test below
    // finds them crossed and falls back to 0–20 V.
    for (const SweepStep& s : r.Steps) {
        if (!s.Object.Programmable()) continue;
        minMv = std::min(minMv, s.RequestMv);
        maxMv = std::max(maxMv, s.RequestMv);
        worst = std::max(worst, std::abs(s.ErrorMv.value_or(0)));
    }
    if (minMv > maxMv) minMv = 0, maxMv = 20000;
    // Worked example: a worst error of 35 mV stays at the 100 mV floor, 120 rounds up to 150, and
    // the axis runs ±150 mV. A worst of 180 mV gives 216, which rounds to 250.
    const double span = std::ceil(worst * 1.2 / 50.0) * 50.0;
    SvgChart chart("plot-tracking", std::floor(minMv / 1000.0), std::ceil(maxMv / 1000.0), -span, span,
                   ReportWords(ReportText::AxisRequestedV, {}, language),
                   ReportWords(ReportText::AxisTrackingErrorMv, {}, language));
    // std::map yields objects in position order, so colours and legend follow the offer. Each
    // object's steps stay in the order the sweep ran them, and its lines join them in that order.
    std::map<int, std::vector<const SweepStep*>> byObject;
    for (const SweepStep& s : r.Steps)
        if (s.Object.Programmable()) byObject[s.Object.Position].push_back(&s);
    size_t colour = 0;
    for (const auto& [position, steps] : byObject) {
        const char* c = kPalette[colour++ % std::size(kPalette)];
        std::vector<std::pair<double, double>> line, low, high;
        for (const SweepStep* s : steps) {
            const double x = s->RequestMv / 1000.0;
            low.emplace_back(x, s->BandLowMv - s->RequestMv);
            high.emplace_back(x, s->BandHighMv - s->RequestMv);
            // A step with no error is left out of the line and the dots, and its neighbours are
            // joined directly. Its band corners are still drawn.
            if (s->ErrorMv) line.emplace_back(x, *s->ErrorMv);
        }
        // The band's edges, dashed: they leave the plot where the band is wider than the errors.
        const std::string band =
            ReportWords(ReportText::SeriesTolerance, {steps.front()->Object.Name()}, language);
        chart.Line(low, c, 1, band, "5 4");
        chart.Line(high, c, 1, band, "5 4");
        chart.Line(line, c, 1.5, steps.front()->Object.Name());
        for (const SweepStep* s : steps)
            if (s->ErrorMv)
                chart.Dot(s->RequestMv / 1000.0, *s->ErrorMv, c,
                          s->Object.Name() + " " + Volts(s->RequestMv) + " V", 3);
        chart.Legend(steps.front()->Object.Name(), c);
    }
    return chart.Svg();
}

// A table's heading row, one cell per column.
std::string HeadingRow(std::initializer_list<std::string> columns) {
    std::string row = "<tr>";
    // Each heading is escaped on its own, so translated words may hold any character.
    for (const std::string& c : columns) row += "<th>" + XmlText(c) + "</th>";
    return row + "</tr>\n";
}

// One row per step in sweep order, numbered from 1 as in the plot titles. The verdict cell carries
// the pass or fail class that colours it, followed by the reason when there is one.
std::string StepsTable(const SweepResult& r, int language) {
    auto w = [language](ReportText id) { return ReportWords(id, {}, language); };
    std::string t =
        "<table id=\"steps\">" +
        HeadingRow({w(ReportText::ColumnStep), w(ReportText::ColumnObject), w(ReportText::ColumnRequestedV),
                    "mA", w(ReportText::ColumnAnswer), w(ReportText::ColumnToPsRdy),
                    w(ReportText::ColumnSettle), w(ReportText::ColumnBand), w(ReportText::ColumnMeanV),
                    w(ReportText::ColumnErrorMv), w(ReportText::ColumnRippleMv), w(ReportText::ColumnMeterV),
                    w(ReportText::ColumnChecker), w(ReportText::ColumnVerdict)});
    for (size_t i = 0; i < r.Steps.size(); ++i) {
        const SweepStep& s = r.Steps[i];
        std::string checker;
        // Findings are escaped one by one and only then joined with line breaks, so the br tags
        // survive. A step with none gets the no-findings words instead of an empty cell.
        for (const std::string& f : s.Findings) checker += (checker.empty() ? "" : "<br/>") + XmlText(f);
        if (checker.empty()) checker = XmlText(w(ReportText::NoFindings));
        t += "<tr class=\"step\">" + Cell(std::to_string(i + 1)) + Cell(s.Object.Name(), true) +
             Cell(Volts(s.RequestMv)) + Cell(std::to_string(s.RequestMa)) +
             Cell(std::string(AnswerName(s.Answer)), true) + Cell(Maybe(s.RequestToPsRdyMs, MsText)) +
             Cell(SettleText(s.SettleMs)) + Cell(VbusBandText({s.BandLowMv, s.BandHighMv})) +
             Cell(s.MeanMv ? Volts(*s.MeanMv) : "–") + Cell(Maybe(s.ErrorMv, IntText)) +
             Cell(Maybe(s.RippleMv, IntText)) + Cell(s.MeterMv ? Volts(*s.MeterMv) : "–") +
             "<td class=\"text findings\">" + checker + "</td>" + "<td class=\"text why " +
             (s.Verdict == StepVerdict::Pass ? "pass" : "fail") + "\">" +
             XmlText(StepVerdictText(s.Verdict, language) + (s.Why.empty() ? "" : ": " + s.Why)) +
             "</td></tr>\n";
    }
    return t + "</table>\n";
}

// Without an offer, the section is a single paragraph and no table.
std::string OfferTable(const SweepResult& r, int language) {
    auto w = [language](ReportText id) { return ReportWords(id, {}, language); };
    if (!r.Offer) return "<p>" + XmlText(w(ReportText::NoOffer)) + "</p>\n";
    std::string t = "<table id=\"offer\">" +
                    HeadingRow({w(ReportText::ColumnPosition), w(ReportText::ColumnObject),
                                w(ReportText::ColumnRangeV), w(ReportText::ColumnCurrentOrPower), "PDO"});
    for (const SweepObject& o : r.Offer->Objects) {
        const TPowerOffer& p = o.Power;
        // EPR AVS shows whole watts, truncated (140500 mW gives 140 W). SPR AVS shows its two
        // current limits to 15 V and to 20 V. Every other type shows one current.
        const std::string power =
            p.Type == TPdoType::EprAvs ? std::to_string(p.MaxMw / 1000) + " W"
            : p.Type == TPdoType::SprAvs
                ? UnitsText(p.MaxMaTo15V, 2) + " A to 15 V, " + UnitsText(p.MaxMaAbove15V, 2) + " A to 20 V"
                : UnitsText(p.MaxMa, 2) + " A";
        // Programmable objects show their voltage range; other objects show only their minimum
        // voltage.
        t += "<tr>" + Cell(std::to_string(o.Position)) + Cell(o.Name(), true) +
             Cell(Volts(p.MinMv) + (o.Programmable() ? "–" + Volts(p.MaxMv) : "")) + Cell(power, true) +
             Cell(HexUpper(o.Pdo, 8)) + "</tr>\n";
    }
    // The EPR-capable or without-EPR sentence is followed by the EPR-offer-shown words when an EPR
    // offer was seen. Otherwise a full stop in the page's script closes the sentence.
    const std::string note =
        w(r.Offer->SourceEprCapable ? ReportText::SourceEprCapable : ReportText::SourceWithoutEpr) +
        (r.Offer->EprOfferSeen ? w(ReportText::EprOfferShown) : PickText("。", "。", ".", language));
    t += "</table>\n<p class=\"note\">" + XmlText(note) + "</p>\n";
    return t;
}

// The cable's e-Marker, read field by field by the program's full decode (its VDOs as a cable plug
// sends them on SOP').
std::string CableTable(const SweepResult& r, int language) {
    // Without an e-Marker identity, the section is a single paragraph.
    if (!r.Cable) return "<p>" + XmlText(ReportWords(ReportText::NoEMarker, {}, language)) + "</p>\n";
    // The ID header, cert stat and product VDOs always go in, and the cable VDO only when the
    // identity holds one. The layout built from the ID header names each one and picks its decode
    // table.
    std::vector<uint32_t> vdos = {r.Cable->IdHeaderVdo, r.Cable->CertStatVdo, r.Cable->ProductVdo};
    if (r.Cable->HasCableVdo) vdos.push_back(r.Cable->CableVdo);
    // The VDOs as a cable plug sends them on SOP' (the e-Marker reply carries no VDM header: SVDM 2.x).
    const std::vector<TIdentityVdo> layout = IdentityVdoLayout(true, false, vdos.front());
    std::vector<TPdField> objects;
    // The loop stops at the shorter of the VDO list and the layout, so a VDO without a layout
    // entry gets no row.
    for (size_t i = 0; i < vdos.size() && i < layout.size(); ++i) {
        TPdField node{std::string(layout[i].Name), PdHex(vdos[i], 8), {}, {}};
        AddPdFields(node.Children, layout[i].Table, vdos[i]);
        objects.push_back(std::move(node));
    }
    std::string t = "<table id=\"cable\">\n";
    for (const TPdField& object : objects) {
        t += "<tr><th class=\"text\" colspan=\"2\">" + XmlText(object.Name) + " " + XmlText(object.Value) +
             "</th></tr>\n";
        for (const TPdField& field : object.Children) {
            // Fields with no name are skipped. A field's text, when present, follows its value in
            // brackets.
            if (field.Name.empty()) continue;
            t += "<tr>" + Cell(field.Name, true) +
                 Cell(field.Value + (field.Text.empty() ? "" : " (" + field.Text + ")"), true) + "</tr>\n";
        }
    }
    return t + "</table>\n";
}

}  // namespace

// QuoteLimits fills the braced marks with the checker's limit figures, so the note follows the
// checker's values rather than repeating them. The three texts differ only in language.
std::string ToleranceNote(int language) {
    // The figures are the checker's own limits, quoted by their marks.
    return QuoteLimits(PickText(
        "容差：固定电压档在 vSrcNew 内，即其电压的 \u00b1{vSrcNew}；"
        "PPS 或 AVS 请求在请求电压的 \u00b1{vPpsNew} 内，且不窄于 \u00b1{vPpsNewFloor}；"
        "VBUS 最迟在 tSrcSettle 内进入容差带，即转换开始后 {tSrcSettle}，"
        "转换最早在 Accept 后 tSrcTransition 即 {tSrcTransition} 开始"
        "（USB PD R3.1，表 7.22，Source Electrical Parameters）。",
        "容差：固定電壓檔在 vSrcNew 內，即其電壓的 \u00b1{vSrcNew}；"
        "PPS 或 AVS 請求在請求電壓的 \u00b1{vPpsNew} 內，且不窄於 \u00b1{vPpsNewFloor}；"
        "VBUS 最遲在 tSrcSettle 內進入容差帶，即轉換開始後 {tSrcSettle}，"
        "轉換最早在 Accept 後 tSrcTransition 即 {tSrcTransition} 開始"
        "（USB PD R3.1，表 7.22，Source Electrical Parameters）。",
        "Tolerances: a fixed object within vSrcNew, \u00b1{vSrcNew} of its voltage; "
        "a PPS or AVS request within \u00b1{vPpsNew} of the requested voltage "
        "and never tighter than \u00b1{vPpsNewFloor}; "
        "VBUS inside its band no later than tSrcSettle, {tSrcSettle} after the start of the transition, "
        "which begins no earlier than tSrcTransition, {tSrcTransition} after the Accept "
        "(USB PD R3.1, Table 7.22, Source Electrical Parameters).",
        language));
}

// The page is built top to bottom in one pass: header table, verdict box, run note, tolerance
// note, the three plots, then the steps, offer and cable tables. The verdict box is green only
// when ExitStatus is 0.
std::string ReportHtml(const SweepResult& r, int language) {
    auto w = [language](ReportText id) { return ReportWords(id, {}, language); };
    const bool good = r.ExitStatus() == 0;
    // Well-formed XHTML as well as HTML, so that any XML tool reads it back.
    std::string html = "<!DOCTYPE html>\n<html xmlns=\"http://www.w3.org/1999/xhtml\" lang=\"" +
                       std::string(ReportHtmlLang(language)) + "\"><head><meta charset=\"utf-8\"/><title>" +
                       XmlText(w(ReportText::Title)) + "</title><style>";
    html += kStyle;
    html += "</style></head><body>\n<h1>" + XmlText(w(ReportText::Title)) + "</h1>\n<table id=\"header\">\n";
    for (const ReportHeaderField& f : ReportHeader(r, language))
        html += "<tr><th class=\"text\">" + XmlText(f.Label) + "</th>" + Cell(f.Value, true) + "</tr>\n";
    html += "</table>\n";
    html += "<div id=\"verdict\" class=\"verdict " + std::string(good ? "good" : "bad") + "\">" +
            XmlText(ChargerVerdict(r, language)) + "</div>\n";
    // A step of 0 means eight points across each range, the settings' default, and the note names
    // it that way.
    const std::string stepping =
        r.Settings.StepMv > 0
            ? ReportWords(ReportText::StepsOfMv, {std::to_string(r.Settings.StepMv)}, language)
            : w(ReportText::EightPoints);
    const std::string note = ReportWords(
        ReportText::RunNote,
        {std::to_string(r.Steps.size()), std::to_string(r.PlannedSteps), std::to_string(r.Settings.SettleMs),
         stepping, w(r.SafeEnd ? ReportText::EndedSafely : ReportText::EndedUnreached)},
        language);
    // The stop reason, already in the sweep's words, is added in brackets only when there is one.
    html += "<p class=\"note\">" + XmlText(note) +
            (r.StopReason.empty() ? "" : " (" + XmlText(r.StopReason) + ")") + "</p>\n";
    html += "<p class=\"note\">" + XmlText(ToleranceNote(language)) + "</p>\n";
    html += "<h2>" + XmlText(w(ReportText::PlotVoltageHeading)) + "</h2>\n" + VoltagePlot(r, language);
    html += "<h2>" + XmlText(w(ReportText::PlotSettleHeading)) + "</h2>\n" + SettlePlot(r, language);
    html += "<h2>" + XmlText(w(ReportText::PlotTrackingHeading)) + "</h2>\n" + TrackingPlot(r, language);
    // The note on the dashed lines follows the tracking plot, the only plot that draws them.
    html += "<p class=\"note\">" + XmlText(w(ReportText::DashedBandNote)) + "</p>\n";
    html += "<h2>" + XmlText(w(ReportText::StepsHeading)) + "</h2>\n" + StepsTable(r, language);
    html += "<h2>" + XmlText(w(ReportText::OfferHeading)) + "</h2>\n" + OfferTable(r, language);
    html += "<h2>" + XmlText(w(ReportText::CableHeading)) + "</h2>\n" + CableTable(r, language);
    html += "</body></html>\n";
    return html;
}

}  // namespace tq::sweep
