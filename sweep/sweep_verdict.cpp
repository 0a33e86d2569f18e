// The words of a sweep's outcome and the charger's one-line verdict.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>

#include "misc/tri_text.h"
#include "sweep/sweep_result.h"

namespace tq::sweep {

// These are the lower-case English names used in the CSV and JSON. A value outside the four
// enumerators yields an empty view.
std::string_view StepVerdictName(StepVerdict verdict) {
    switch (verdict) {
        case StepVerdict::Pass:
            return "pass";
        case StepVerdict::OutOfTolerance:
            return "out of tolerance";
        case StepVerdict::Rejected:
            return "rejected";
        case StepVerdict::NoAnswer:
            return "no answer";
    }
    return {};
}

// The table is indexed by the enum's integer value, so its rows must stay in StepVerdict's order:
// Pass, OutOfTolerance, Rejected, NoAnswer. Each row holds simplified Chinese, traditional Chinese
// and English, and Pick chooses by language.
std::string StepVerdictText(StepVerdict verdict, int language) {
    static constexpr TriText kTexts[] = {{"合格", "合格", "pass"},
                                         {"超出容差", "超出容差", "out of tolerance"},
                                         {"被拒绝", "被拒絕", "rejected"},
                                         {"无应答", "無應答", "no answer"}};
    return Pick(kTexts[static_cast<int>(verdict)], language);
}

// Returns 2 when the sweep did not complete or ran no steps, 1 when any step is not Pass, and 0
// otherwise. For example, a completed sweep of 5 steps with one rejected step gives 1.
int SweepResult::ExitStatus() const {
    if (!Completed || Steps.empty()) return 2;
    const bool allPass = std::all_of(Steps.begin(), Steps.end(),
                                     [](const SweepStep& s) { return s.Verdict == StepVerdict::Pass; });
    return allPass ? 0 : 1;
}

namespace {

// Steps of one object, in the order they ran.
std::map<int, std::vector<const SweepStep*>> StepsByObject(const SweepResult& result) {
    // Because std::map is ordered by position, objects come out in position order whatever order
    // they ran in. The steps inside each vector keep their run order. The pointers refer into
    // result.Steps, so they are valid only while result lives and is unchanged.
    std::map<int, std::vector<const SweepStep*>> byObject;
    for (const SweepStep& s : result.Steps) byObject[s.Object.Position].push_back(&s);
    return byObject;
}

// The pieces of the verdict line; figures and names of objects are the same in every language.
constexpr TriText kStepsOfText = {"{}/{} 步{}", "{}/{} 步{}", "{} of {} steps {}"};
constexpr TriText kDeliversText = {"{}/{} 档供电在容差内", "{}/{} 檔供電在容差內",
                                   "delivers {} of {} offers within tolerance"};
constexpr TriText kTracksText = {"{} 跟随误差不超过 {} mV", "{} 跟隨誤差不超過 {} mV",
                                 "{} tracks within {} mV"};
constexpr TriText kStoppedText = {"在 {}/{} 步后停止", "在 {}/{} 步後停止", "stopped after {} of {} steps"};
constexpr TriText kNoOfferText = {"没有收到电源能力: {}", "沒有收到電源能力: {}", "no offer received: {}"};
constexpr TriText kNothingText = {"没有可测试的对象: {}", "沒有可測試的對象: {}", "nothing to test: {}"};

// What went wrong with an object's steps, e.g. "15 V rejected" or "AVS 9–20 V: 2 of 8 steps out of
// tolerance".
std::string ObjectFault(const SweepObject& object, const std::vector<const SweepStep*>& steps, int language) {
    // operator[] starts each count at zero, so a verdict that was never seen reads 0 below.
    std::map<StepVerdict, int> count;
    for (const SweepStep* s : steps) ++count[s->Verdict];
    std::string fault;
    // Faults are always listed as rejected, then no answer, then out of tolerance, whatever order
    // the steps ran in. Pass is never counted as a fault.
    for (StepVerdict v : {StepVerdict::Rejected, StepVerdict::NoAnswer, StepVerdict::OutOfTolerance}) {
        if (count[v] == 0) continue;
        if (!fault.empty()) fault += ", ";
        // A fixed object gives just the verdict word, plus the first step's Why for an
        // out-of-tolerance result. A programmable object gives counts: with 8 steps of which 2 are
        // out of tolerance, it gives "2 of 8 steps out of tolerance".
        if (!object.Programmable()) {
            fault += StepVerdictText(v, language);
            if (v == StepVerdict::OutOfTolerance && !steps.front()->Why.empty())
                fault += " (" + steps.front()->Why + ")";
        } else {
            fault += PickFilled(
                kStepsOfText,
                {std::to_string(count[v]), std::to_string(steps.size()), StepVerdictText(v, language)},
                language);
        }
    }
    // Programmable names take ": " and fixed names take a space, e.g. "15 V rejected".
    return object.Name() + (object.Programmable() ? ": " : " ") + fault;
}

}  // namespace

// The reasons are English only and are checked in order: nothing ticked, then EPR ticked alone,
// then a general fallback.
std::string_view NothingToTestReason(const ChargerOffer& offer, const SweepSettings& settings) {
    if (!settings.AnyChosen()) return "no kind of object chosen";
    if (settings.Epr && !settings.Fixed && !settings.Programmable) {
        return offer.SourceEprCapable
                   ? "no EPR objects offered: the cable or the instrument did not enter EPR mode"
                   : "no EPR objects offered: the charger is not EPR capable";
    }
    return "the charger offers none of the chosen kinds of object";
}

std::string ChargerVerdict(const SweepResult& result, int language) {
    // Without an offer, the stop reason is shown, or "nothing to test" when the stop reason is
    // empty.
    if (!result.Offer)
        return PickFilled(kNoOfferText, {result.StopReason.empty() ? "nothing to test" : result.StopReason},
                          language);
    // With no steps planned, the stop reason is shown through kNothingText, and no object counts
    // are formed.
    if (result.PlannedSteps == 0) return PickFilled(kNothingText, {result.StopReason}, language);
    const auto byObject = StepsByObject(result);
    int good = 0;
    std::vector<std::string> faults;
    std::vector<std::string> tracking;
    // Each object counts once toward good and the total, however many steps it ran.
    for (const auto& [position, steps] : byObject) {
        const SweepObject& object = steps.front()->Object;
        const bool pass = std::all_of(steps.begin(), steps.end(),
                                      [](const SweepStep* s) { return s->Verdict == StepVerdict::Pass; });
        if (pass)
            ++good;
        else
            faults.push_back(ObjectFault(object, steps, language));
        if (pass && object.Programmable()) {
            int worst = 0;
            // The worst absolute error over the steps, where a step without ErrorMv counts as 0.
            // Only programmable objects that passed get a tracking line.
            for (const SweepStep* s : steps) worst = std::max(worst, std::abs(s->ErrorMv.value_or(0)));
            tracking.push_back(PickFilled(kTracksText, {object.Name(), std::to_string(worst)}, language));
        }
    }
    // A sweep stopped before its first step tested nothing: no "0 of 0" count.
    std::string line =
        byObject.empty()
            ? std::string()
            : PickFilled(kDeliversText, {std::to_string(good), std::to_string(byObject.size())}, language);
    // All faults come before all tracking lines, and every piece is joined with "; ".
    for (const std::string& f : faults) line += "; " + f;
    for (const std::string& t : tracking) line += "; " + t;
    // An unfinished sweep gets "stopped after N of M steps", using the steps actually run against
    // PlannedSteps. A stop by the user adds no reason in parentheses.
    if (!result.Completed) {
        line +=
            std::string(line.empty() ? "" : "; ") +
            PickFilled(kStoppedText,
                       {std::to_string(result.Steps.size()), std::to_string(result.PlannedSteps)}, language);
        if (result.StopReason != kStoppedByUser) line += " (" + result.StopReason + ")";
    }
    return line;
}

}  // namespace tq::sweep
