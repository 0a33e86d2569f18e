// One VBUS measurement per contract: the checker's VBUS rules and the charger sweep read the same
// trace the same way (settled or not and when, steady mean and ripple, overshoot and droop).
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "capture/bmc_encoder.h"
#include "capture/capture_record.h"
#include "checker/check_texts.h"
#include "checker/checker.h"
#include "checker/vbus_measurement.h"
#include "sim/pd_messages.h"
#include "sweep/step_measurement.h"

namespace tq {
namespace {

using sim::Sender;
constexpr int32_t kTicksPerMs = 10000;
constexpr int kEnglish = 2;
constexpr int kSettleWindowMs = 1000;  // the sweep's window after PS_RDY, as long as the checker's

const std::vector<uint32_t> kOffer = {sim::FixedPdo(5000, 3000, true), sim::FixedPdo(9000, 3000, false),
                                      sim::FixedPdo(20000, 3000, false)};

// VBUS at a time after the end of the Accept's GoodCRC; straight lines between the points, the last
// one held.
struct VbusPoint {
    int Ms;
    int Mv;
};

int VbusAt(const std::vector<VbusPoint>& points, int ms) {
    for (size_t i = 1; i < points.size(); ++i) {
        if (ms < points[i].Ms) {
            const VbusPoint& a = points[i - 1];
            const VbusPoint& b = points[i];
            return a.Mv + (b.Mv - a.Mv) * (ms - a.Ms) / (b.Ms - a.Ms);
        }
    }
    return points.back().Mv;
}

// Offer, Request for the object at position, Accept, the VBUS trace, PS_RDY psRdyMs after the Accept,
// then the trace until the sweep's window after PS_RDY is over.
TCaptureRecord Contract(int position, const std::vector<VbusPoint>& trace, int psRdyMs) {
    CaptureBuilder builder(11, 1.0);
    sim::MessageCounter source, sink;
    const auto send = [&](Sender from, int type, std::vector<uint32_t> objects = {}) {
        const EncodedMessage m =
            sim::MakeMessage(from, kSop, type, (from == Sender::Source ? source : sink).Next(), objects);
        builder.AddMessage(m);
        builder.AddIdle(600);
        builder.AddMessage(sim::GoodCrcFor(m, from == Sender::Source ? Sender::Sink : Sender::Source));
    };
    builder.SetVbus(5000);
    builder.AddIdle(10000);
    send(Sender::Source, sim::kSourceCapabilitiesMessage, kOffer);
    builder.AddIdle(20000);
    send(Sender::Sink, sim::kRequestMessage, {sim::FixedRdo(position, 1000)});
    builder.AddIdle(15000);
    send(Sender::Source, sim::kAccept);
    for (int ms = 0; ms < psRdyMs + kSettleWindowMs + 20; ++ms) {
        if (ms == psRdyMs) send(Sender::Source, sim::kPsRdy);
        builder.SetVbus(static_cast<uint16_t>(VbusAt(trace, ms)));
        builder.AddIdle(kTicksPerMs);
    }
    return BuildCaptureRecord(builder.Stored(0));
}

std::set<std::string> VbusFindings(const TCheckReport& report) {
    const std::set<std::string> vbusRules = {"vSrcNew", "tSrcSettle", "vSrcValid", "vSafe5V"};
    std::set<std::string> fired;
    for (const TCheckFinding& f : report.Findings) {
        if (vbusRules.count(f.Rule)) fired.insert(f.Rule);
    }
    return fired;
}

// The finding of a rule whose text holds the figure, or none.
bool Says(const TCheckReport& report, const std::string& rule, const std::string& figure) {
    for (const TCheckFinding& f : report.Findings) {
        if (f.Rule == rule && f.Text.find(figure) != std::string::npos) return true;
    }
    return false;
}

TEST(VbusMeasurement, CheckerAndSweepReadEachTraceAlike) {
    using V = sweep::StepVerdict;
    const struct {
        const char* Name;
        int Position;
        int RequestMv;
        std::vector<VbusPoint> Trace;
        int PsRdyMs;
        std::optional<int> SettleMs;  // from the start of the transition (the Accept's end + 25 ms)
        int MeanMv;
        std::set<std::string> Rules;  // the checker's VBUS findings
        V Verdict;
        const char* Why;  // a part of the sweep's reason
    } cases[] = {
        {"clean step", 3, 20000, {{0, 5000}, {30, 5000}, {35, 20000}}, 60, 10, 20000, {}, V::Pass, ""},
        // Settled 10 ms into the transition, PS_RDY only 400 ms after the Accept: tSrcSettle is met
        // (PS_RDY's own limit is tPSTransition).
        {"settled long before a late PS_RDY",
         3,
         20000,
         {{0, 5000}, {30, 5000}, {35, 20000}},
         400,
         10,
         20000,
         {},
         V::Pass,
         ""},
        // The ramp reaches the band 403 ms after the Accept: 378 ms from the start of the transition,
        // though VBUS is in the band by PS_RDY.
        {"slow settle past tSrcSettle",
         3,
         20000,
         {{0, 5000}, {30, 5000}, {430, 20000}},
         450,
         379,
         20000,
         {"tSrcSettle"},
         V::OutOfTolerance,
         "after the start of the transition, tSrcSettle 275 ms"},
        // 21.8 V for 10 ms: above vSrcValid (21.5 V), and settled once it came back into the band.
        {"overshoot above vSrcValid",
         3,
         20000,
         {{0, 5000}, {30, 5000}, {35, 21800}, {45, 21800}, {47, 20000}},
         60,
         22,
         20000,
         {"vSrcValid"},
         V::Pass,
         ""},
        // 5 V again, and a 3 ms droop to 4.4 V 20 ms after PS_RDY: settled after it (PS_RDY and its
        // GoodCRC on the line put the trace's later points 2 ms later).
        {"droop below vSafe5V",
         1,
         5000,
         {{0, 5000}, {80, 5000}, {81, 4400}, {84, 4400}, {85, 5000}},
         60,
         62,
         5000,
         {"vSafe5V"},
         V::Pass,
         ""},
        {"never settles",
         3,
         20000,
         {{0, 5000}, {30, 5000}, {35, 18500}},
         60,
         std::nullopt,
         18500,
         {"vSrcNew"},
         V::OutOfTolerance,
         "steady 18.500V outside 19.000\u201321.000V"},
        {"still rising at the end",
         3,
         20000,
         {{0, 5000}, {30, 5000}, {1530, 18900}},
         500,
         std::nullopt,
         16300,
         {"vSrcNew"},
         V::OutOfTolerance,
         "still moving at the end of the 1000 ms window"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const TCaptureRecord capture = Contract(c.Position, c.Trace, c.PsRdyMs);
        ASSERT_EQ(capture.Analysis.Contracts.size(), 1u);
        const TContractAnalysis& k = capture.Analysis.Contracts.front();
        const TVbusMeasurement m =
            MeasureVbus(capture.VbusSamples, VbusWindowOf(k.AcceptEnd, k.Contract.PsRdyTick, k.WindowEnd),
                        {c.RequestMv, false, VbusBeforeTransition(capture.VbusSamples, k.AcceptEnd)});
        ASSERT_TRUE(m.Recorded);
        ASSERT_EQ(m.Settled(), c.SettleMs.has_value());
        if (c.SettleMs) {
            EXPECT_NEAR(*m.SettleTicks() / double(kTicksPerMs), *c.SettleMs, 1.0);
        }
        ASSERT_TRUE(m.MeanMv);
        EXPECT_NEAR(*m.MeanMv, c.MeanMv, 20);

        // The checker: its VBUS findings, each with the measurement's figure.
        const TCheckReport report = CheckCapture(capture, kEnglish);
        EXPECT_EQ(VbusFindings(report), c.Rules);
        const auto fired = [&](const char* rule) { return c.Rules.count(rule) == 1; };
        EXPECT_EQ(Says(report, "tSrcSettle", MillisText(m.SettleTicks().value_or(0))), fired("tSrcSettle"));
        EXPECT_EQ(Says(report, "vSrcValid", VbusText(m.MaxMv)), fired("vSrcValid"));
        EXPECT_EQ(Says(report, "vSafe5V", VoltsText(m.MinMv)), fired("vSafe5V"));
        const bool steadyOff = !m.Band.Holds(*m.MeanMv);
        EXPECT_EQ(Says(report, "vSrcNew", "steady at " + VbusText(*m.MeanMv)), steadyOff);

        // The sweep: the same figures, and a verdict that fails what the checker faults.
        sweep::SweepStep step;
        step.Object.Position = c.Position;
        step.RequestMv = c.RequestMv;
        sweep::MeasureStep(capture, kSettleWindowMs, step);
        EXPECT_EQ(step.Verdict, c.Verdict) << step.Why;
        EXPECT_NE(step.Why.find(c.Why), std::string::npos) << step.Why;
        EXPECT_EQ(step.MeanMv, m.MeanMv);
        EXPECT_EQ(step.RippleMv, m.RippleMv);
        EXPECT_EQ(step.BandLowMv, m.Band.Low);
        EXPECT_EQ(step.BandHighMv, m.Band.High);
        if (m.Settled()) {
            ASSERT_TRUE(step.SettleMs);
            EXPECT_DOUBLE_EQ(*step.SettleMs, *m.SettleAfterPsRdy() / double(kTicksPerMs));
        } else {
            EXPECT_EQ(sweep::SettleText(step.SettleMs), "\u2014");
        }
        EXPECT_EQ(step.Why.find("tSrcSettle") != std::string::npos, fired("tSrcSettle"));
        EXPECT_EQ(step.Verdict == V::OutOfTolerance, fired("tSrcSettle") || steadyOff);
    }
}

}  // namespace
}  // namespace tq
