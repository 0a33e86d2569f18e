// The words of a sweep's outcome and the charger's one-line verdict.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>

#include "sweep/sweep_result.h"

namespace tq::sweep {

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

int SweepResult::ExitStatus() const {
    if (!Completed || Steps.empty()) return 2;
    const bool allPass = std::all_of(Steps.begin(), Steps.end(),
                                     [](const SweepStep& s) { return s.Verdict == StepVerdict::Pass; });
    return allPass ? 0 : 1;
}

namespace {

// Steps of one object, in the order they ran.
std::map<int, std::vector<const SweepStep*>> StepsByObject(const SweepResult& result) {
    std::map<int, std::vector<const SweepStep*>> byObject;
    for (const SweepStep& s : result.Steps) byObject[s.Object.Position].push_back(&s);
    return byObject;
}

// What went wrong with an object's steps, e.g. "15 V rejected" or "AVS 9–20 V: 2 of 8 steps out of
// tolerance".
std::string ObjectFault(const SweepObject& object, const std::vector<const SweepStep*>& steps) {
    std::map<StepVerdict, int> count;
    for (const SweepStep* s : steps) ++count[s->Verdict];
    std::string fault;
    for (StepVerdict v : {StepVerdict::Rejected, StepVerdict::NoAnswer, StepVerdict::OutOfTolerance}) {
        if (count[v] == 0) continue;
        if (!fault.empty()) fault += ", ";
        if (!object.Programmable()) {
            fault += std::string(StepVerdictName(v));
            if (v == StepVerdict::OutOfTolerance && !steps.front()->Why.empty())
                fault += " (" + steps.front()->Why + ")";
        } else {
            fault += std::to_string(count[v]) + " of " + std::to_string(steps.size()) + " steps " +
                     std::string(StepVerdictName(v));
        }
    }
    return object.Name() + (object.Programmable() ? ": " : " ") + fault;
}

}  // namespace

std::string ChargerVerdict(const SweepResult& result) {
    if (!result.Offer)
        return "no offer received: " + (result.StopReason.empty() ? "nothing to test" : result.StopReason);
    const auto byObject = StepsByObject(result);
    int good = 0;
    std::vector<std::string> faults;
    std::vector<std::string> tracking;
    for (const auto& [position, steps] : byObject) {
        const SweepObject& object = steps.front()->Object;
        const bool pass = std::all_of(steps.begin(), steps.end(),
                                      [](const SweepStep* s) { return s->Verdict == StepVerdict::Pass; });
        if (pass)
            ++good;
        else
            faults.push_back(ObjectFault(object, steps));
        if (pass && object.Programmable()) {
            int worst = 0;
            for (const SweepStep* s : steps) worst = std::max(worst, std::abs(s->ErrorMv.value_or(0)));
            tracking.push_back(object.Name() + " tracks within " + std::to_string(worst) + " mV");
        }
    }
    // A sweep stopped before its first step tested nothing: no "0 of 0" count.
    std::string line = byObject.empty() ? std::string()
                                        : "delivers " + std::to_string(good) + " of " +
                                              std::to_string(byObject.size()) + " offers within tolerance";
    for (const std::string& f : faults) line += "; " + f;
    for (const std::string& t : tracking) line += "; " + t;
    if (!result.Completed) {
        line += std::string(line.empty() ? "" : "; ") + "stopped after " +
                std::to_string(result.Steps.size()) + " of " + std::to_string(result.PlannedSteps) + " steps";
        if (result.StopReason != kStoppedByUser) line += " (" + result.StopReason + ")";
    }
    return line;
}

}  // namespace tq::sweep
