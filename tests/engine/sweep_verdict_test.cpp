// The charger's one-line verdict of a sweep that was stopped: it says how far the sweep came and
// never counts offers it did not test.
#include <gtest/gtest.h>

#include <string>

#include "sweep/sweep_result.h"

namespace tq::sweep {
namespace {

TEST(ChargerVerdict, AStopBeforeTheFirstStepCountsNoOffers) {
    struct Case {
        const char* What;
        std::string StopReason;
        std::string Verdict;
    };
    const Case cases[] = {
        {"stopped by the user", std::string(kStoppedByUser), "stopped after 0 of 7 steps"},
        {"the instrument went away", "the instrument went away",
         "stopped after 0 of 7 steps (the instrument went away)"},
    };
    for (const Case& c : cases) {
        SweepResult result;
        result.Offer = ChargerOffer{};
        result.PlannedSteps = 7;
        result.StopReason = c.StopReason;
        EXPECT_EQ(ChargerVerdict(result), c.Verdict) << c.What;
    }
}

}  // namespace
}  // namespace tq::sweep
