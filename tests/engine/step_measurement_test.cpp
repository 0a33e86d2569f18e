// A charger sweep step's settle figures and texts: timed from the start of the transition, a figure
// below the 1 ms between VBUS samples said as "< 1 ms", a step that never settled as "—", and one
// band text with the millivolts that tell a value from its limit.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "capture/capture_record.h"
#include "checker/check_texts.h"
#include "sim/bench_port.h"
#include "sim/capture_recorder.h"
#include "sweep/step_measurement.h"

namespace tq {
namespace {

TEST(StepMeasurement, SettleAndBandTexts) {
    const struct {
        std::optional<double> SettleMs;
        const char* Text;
    } settles[] = {
        {std::nullopt, "\u2014"}, {0.0, "< 1 ms"}, {0.9, "< 1 ms"}, {1.0, "1.0 ms"}, {12.34, "12.3 ms"},
    };
    for (const auto& c : settles) EXPECT_EQ(sweep::SettleText(c.SettleMs), c.Text);

    // 10.5 V fixed: 9.975-11.025 V; the overshoot limit of 15 V and a value 62 mV above it.
    EXPECT_EQ(VbusBandText(VbusBandOf(10500, false)), "9.975\u201311.025V");
    EXPECT_EQ(VbusBandText(VbusBandOf(5000, true)), "4.750\u20135.250V");
    EXPECT_EQ(VbusText(16250), "16.250V");
    EXPECT_NE(VbusText(16312), VbusText(16250));
}

// The recording of one sweep step on the bench charger: the request and what follows it for a second.
TCaptureRecord StepCapture(const sim::SourceFaults& faults, int position) {
    constexpr uint32_t kSeed = 11;
    sim::BenchPort port(kSeed, faults, sim::SourceProfile::Standard);
    port.PowerUp(0);
    std::string note;
    const sim::PlannedExchange attach = *port.Attach(1000, note);
    const sim::PlannedExchange ex =
        *port.RequestObject(attach.LastMessageEnd + 50000, position, 3000, 0, note);
    TStoredCapture capture;
    capture.RawData = sim::RecordExchange(ex, ex.LastMessageEnd + 1100000, port.Vbus(), kSeed);
    capture.Header.RawLength = static_cast<int32_t>(capture.RawData.size());
    capture.Header.FormatByte = 10;
    SetNameBytes(capture.Header, "No name");
    return BuildCaptureRecord(capture);
}

// The bench charger's steps measured from their recordings.
TEST(StepMeasurement, SettleFiguresOfBenchSteps) {
    const struct {
        const char* Name;
        sim::SourceFaults Faults;
        int Position;
        int RequestMv;
        sweep::StepVerdict Verdict;
        const char* Settle;
        const char* Why;
    } cases[] = {
        // A sound charger is inside the band when it sends PS_RDY.
        {"sound", {}, 2, 9000, sweep::StepVerdict::Pass, "< 1 ms", ""},
        // 600 ms ramp: settled long after PS_RDY, past tSrcSettle from the start of the transition.
        {"slow",
         {.SlowVbus = true},
         2,
         9000,
         sweep::StepVerdict::OutOfTolerance,
         nullptr,
         "after the start of the transition, tSrcSettle 275 ms"},
        // 7 % high at 15 V: never inside the band.
        {"off target",
         {.OffTarget = true},
         3,
         15000,
         sweep::StepVerdict::OutOfTolerance,
         "\u2014",
         "outside 14.250\u201315.750V"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const TCaptureRecord capture = StepCapture(c.Faults, c.Position);
        sweep::SweepStep step;
        step.Object.Position = c.Position;
        step.RequestMv = c.RequestMv;
        sweep::MeasureStep(capture, 1000, step);
        EXPECT_EQ(step.Verdict, c.Verdict) << step.Why;
        if (c.Settle) {
            EXPECT_EQ(sweep::SettleText(step.SettleMs), c.Settle);
        }
        EXPECT_NE(step.Why.find(c.Why), std::string::npos) << step.Why;
    }
}

}  // namespace
}  // namespace tq
