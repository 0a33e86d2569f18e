// The charger test's report page speaks the language it is written in (headings, columns, notes,
// header labels, the verdict), with the same figures in each; the CSV and JSON keep their English
// names and values whatever the language.
#include <gtest/gtest.h>

#include <string>

#include "checker/pd_limits.h"
#include "sweep/report_texts.h"
#include "sweep/sweep_reports.h"

namespace tq::sweep {
namespace {

// One 9 V step that passed, from an offer of 5 V and 9 V, with no e-Marker.
SweepResult OneStep() {
    SweepResult r;
    ChargerOffer offer;
    // Positions count from 1 in offer order: the 5 V object is position 1 and the 9 V object
    // position 2, which is why the step below takes Objects[1].
    for (int mv : {5000, 9000}) {
        SweepObject o;
        o.Position = static_cast<int>(offer.Objects.size()) + 1;
        o.Power.Type = TPdoType::Fixed;
        // A fixed object has a single voltage, so its minimum and maximum are the same.
        o.Power.MinMv = o.Power.MaxMv = mv;
        o.Power.MaxMa = 3000;
        offer.Objects.push_back(o);
    }
    SweepStep step;
    step.Object = offer.Objects[1];
    step.RequestMv = 9000;
    step.RequestMa = 3000;
    step.Answer = RequestAnswer::Accept;
    // The figures agree with each other: a mean of 9012 mV less the 9000 mV request gives the
    // error of 12, and 9000 ±5 % (450 mV) gives the 8550–9450 band the page must print as
    // "8.550–9.450V".
    step.MeanMv = 9012;
    step.ErrorMv = 12;
    step.BandLowMv = 8550;
    step.BandHighMv = 9450;
    step.Verdict = StepVerdict::Pass;
    r.Offer = offer;
    r.Steps = {step};
    r.PlannedSteps = 1;
    // One step planned and one taken, finished and ended safely, so the verdict can count the
    // whole offer.
    r.Completed = r.SafeEnd = true;
    r.Header.StartedAt = "2026-12-13 23:40:00";
    // The verdict is derived last, from the offer and steps already set, so it matches the filled
    // result.
    r.Verdict = ChargerVerdict(r);
    return r;
}

// The en dash in "8.550–9.450V" is E2 80 93, led by 0xE2, and ± is C2 B1, so neither counts and
// the English page still reads false.
bool HasCjk(const std::string& text) {
    // Every CJK ideograph and CJK punctuation mark is a three-byte UTF-8 sequence led by 0xE3..0xE9.
    for (unsigned char c : text)
        if (c >= 0xE3 && c <= 0xE9) return true;
    return false;
}

TEST(SweepReportLanguage, ThePageSpeaksItsLanguageWithTheSameFigures) {
    struct Case {
        // The index ReportHtml and ToleranceNote take: 0 is zh-Hans, 1 zh-Hant, 2 en, as the lang
        // tags below expect.
        int Language;
        const char* Lang;
        const char* Heading;
        const char* Column;
        const char* Label;
        const char* Verdict;
    };
    const Case cases[] = {
        {0, "zh-Hans", "<h2>测试步骤</h2>", "<th>请求 V</th>", "<th class=\"text\">开始时间</th>",
         "1/1 档供电在容差内"},
        {1, "zh-Hant", "<h2>測試步驟</h2>", "<th>請求 V</th>", "<th class=\"text\">開始時間</th>",
         "1/1 檔供電在容差內"},
        {2, "en", "<h2>Steps</h2>", "<th>requested V</th>", "<th class=\"text\">Started</th>",
         "delivers 1 of 1 offers within tolerance"},
    };
    // One result serves all three languages, so any difference in the figures could come only from
    // the language.
    const SweepResult r = OneStep();
    for (const Case& c : cases) {
        const std::string page = ReportHtml(r, c.Language);
        EXPECT_NE(page.find(std::string("lang=\"") + c.Lang + "\""), std::string::npos) << c.Language;
        for (const char* part : {c.Heading, c.Column, c.Label, c.Verdict})
            EXPECT_NE(page.find(part), std::string::npos) << c.Language << ": " << part;
        // The figures are the same in every language.
        for (const char* figure : {"9.000", "9.012", "8.550–9.450V", "2026-12-13 23:40:00"})
            EXPECT_NE(page.find(figure), std::string::npos) << c.Language << ": " << figure;
        // Only the English page, index 2, must be free of CJK bytes; both Chinese pages must
        // contain some.
        EXPECT_EQ(HasCjk(page), c.Language != 2) << c.Language;
    }
}

TEST(SweepReportLanguage, TheToleranceNoteQuotesTheLimitsTheCheckerJudgesBy) {
    // Integer division of ticks by kTicksPerMilli, so the note must quote whole milliseconds, such
    // as 275 ms for tSrcSettle.
    const auto ms = [](int32_t ticks) { return std::to_string(ticks / limits::kTicksPerMilli) + " ms"; };
    const std::string figures[] = {
        "\u00b1" + std::to_string(limits::kSrcNewTolerancePercent) + " %",
        "\u00b1" + std::to_string(limits::kPpsTolerancePercent) + " %",
        "\u00b1" + std::to_string(limits::kPpsToleranceFloorMv) + " mV",
        ms(limits::kSrcSettleMax),
        ms(limits::kSrcTransitionMin),
    };
    for (int language = 0; language < 3; ++language) {
        const std::string note = ToleranceNote(language);
        for (const std::string& figure : figures)
            EXPECT_NE(note.find(figure), std::string::npos) << language << ": " << figure << " in " << note;
        EXPECT_EQ(note.find('{'), std::string::npos) << note;
    }
    // The English note is pinned word for word, so its figures must agree with the limits checked
    // above: 5 %, 100 mV, 275 ms and 25 ms.
    EXPECT_EQ(
        ToleranceNote(2),
        "Tolerances: a fixed object within vSrcNew, \u00b15 % of its voltage; a PPS or AVS request within "
        "\u00b15 % of the requested voltage and never tighter than \u00b1100 mV; VBUS inside its band no "
        "later than tSrcSettle, 275 ms after the start of the transition, which begins no earlier than "
        "tSrcTransition, 25 ms after the Accept (USB PD R3.1, Table 7.22, Source Electrical "
        "Parameters).");
}

TEST(SweepReportLanguage, TheDataFilesStayEnglish) {
    const SweepResult r = OneStep();
    const std::string json = ReportJson(r), csv = ReportCsv(r);
    EXPECT_FALSE(HasCjk(json)) << json;
    EXPECT_FALSE(HasCjk(csv)) << csv;
    // The JSON holds two "verdict" keys, the charger's English sentence and the step's "pass",
    // whatever the language.
    EXPECT_NE(json.find("\"verdict\": \"delivers 1 of 1 offers within tolerance\""), std::string::npos);
    EXPECT_NE(json.find("\"verdict\": \"pass\""), std::string::npos);
    // The CSV opens with the header's started line, carrying the timestamp exactly as OneStep set
    // it.
    EXPECT_EQ(csv.rfind("# started,2026-12-13 23:40:00\n", 0), 0u) << csv;
}

}  // namespace
}  // namespace tq::sweep
