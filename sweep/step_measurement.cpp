/*
 * Judges one sweep step from the capture that records its request. It first sets the tolerance
 * band for the requested voltage and adds the checker's errors and warnings. Next it finds how the
 * source answered; a missing request, no answer, an answer other than Accept, or no PS_RDY ends
 * the step with NoAnswer or Rejected and a reason. After an Accept and PS_RDY, it measures VBUS
 * over the contract's window through the settle window. The step keeps the curve from a little
 * before PS_RDY, the mean, error and ripple, and a verdict from Judge.
 */
#include "sweep/step_measurement.h"

#include <algorithm>
#include <cstdlib>

#include "checker/check_texts.h"
#include "checker/checker.h"
#include "checker/pd_limits.h"
#include "checker/vbus_measurement.h"
#include "sweep/decimal_text.h"

namespace tq::sweep {
namespace {

constexpr int kTicksPerMs = limits::kTicksPerMilli;

std::string Ms(double ms) {
    return DecimalText(ms, 0) + " ms";
}

// Errors and warnings are counted from the whole report, while notes are left out of the listed
// findings. Each listed finding is its severity name, a colon and the checker's text.
void AddFindings(const TCaptureRecord& capture, SweepStep& step) {
    // The checker's texts in English: the report is read by engineers in any language.
    constexpr int kEnglish = 2;
    const TCheckReport report = CheckCapture(capture, kEnglish);
    step.Errors = report.Count(TCheckSeverity::Error);
    step.Warnings = report.Count(TCheckSeverity::Warning);
    for (const TCheckFinding& f : report.Findings) {
        if (f.Severity == TCheckSeverity::Note) continue;
        step.Findings.push_back(std::string(SeverityName(f.Severity)) + ": " + f.Text);
    }
}

// The window of the step's contract: its Accept and PS_RDY as the capture's analysis has them, up to
// the end of the settle window after PS_RDY. A request the analysis made no contract of (an object
// the offer lacks) is timed from the Accept itself.
TVbusWindow StepWindow(const TCaptureRecord& capture, const RequestOutcome& outcome, int settleMs) {
    // The settle window in ticks, measured from PS_RDY.
    const int32_t judged = settleMs * kTicksPerMs;
    // Requires PsRdyTick to be set; MeasureStep checks it before calling.
    const int32_t psRdy = *outcome.PsRdyTick;
    // A negative Contract means the analysis made no contract of this request, so the window runs
    // from the end of the answer to the end of the capture.
    if (outcome.Contract >= 0) {
        const TContractAnalysis& k = capture.Analysis.Contracts[static_cast<size_t>(outcome.Contract)];
        return VbusWindowOf(k.AcceptEnd, psRdy, k.WindowEnd, judged);
    }
    return VbusWindowOf(outcome.AnswerEndTick, psRdy, capture.Duration(), judged);
}

// The step's verdict from its VBUS measurement.
void Judge(const TVbusMeasurement& m, int settleMs, SweepStep& step) {
    const TVbusBand& band = m.Band;
    const std::string window = " ms window";
    if (!m.Settled()) {
        step.Verdict = StepVerdict::OutOfTolerance;
        // VBUS still on its way across the steady part has no steady value yet.
        const bool moving = std::abs(m.DriftMv) > (band.High - band.Low) / 2;
        if (moving) {
            step.Why = "still moving at the end of the " + std::to_string(settleMs) + window + ": " +
                       VbusText(m.LastMv) + ", band " + VbusBandText(band);
        } else if (!m.MeanMv || band.Holds(*m.MeanMv)) {
            step.Why = "not inside " + VbusBandText(band) + " to the end of the " + std::to_string(settleMs) +
                       window;
        } else {
            step.Why = "steady " + VbusText(*m.MeanMv) + " outside " + VbusBandText(band);
        }
        return;
    }
    // Reached only when Settled() holds; the settle time from PS_RDY is turned from ticks into
    // milliseconds.
    step.SettleMs = *m.SettleAfterPsRdy() / static_cast<double>(kTicksPerMs);
    // A steady mean outside the band is checked first. The settle time, counted from the start of
    // the transition rather than from PS_RDY, is then compared with tSrcSettle.
    if (m.MeanMv && !band.Holds(*m.MeanMv)) {
        step.Verdict = StepVerdict::OutOfTolerance;
        step.Why = "steady " + VbusText(*m.MeanMv) + " outside " + VbusBandText(band);
    } else if (*m.SettleTicks() > limits::kSrcSettleMax) {
        step.Verdict = StepVerdict::OutOfTolerance;
        step.Why = "settles " + Ms(*m.SettleTicks() / static_cast<double>(kTicksPerMs)) +
                   " after the start of the transition, tSrcSettle " +
                   Ms(limits::kSrcSettleMax / static_cast<double>(kTicksPerMs));
    } else {
        step.Verdict = StepVerdict::Pass;
    }
}

}  // namespace

// No value gives an em dash, anything below 1 ms gives "< 1 ms", and 12.34 gives "12.3 ms".
std::string SettleText(const std::optional<double>& settleMs) {
    if (!settleMs) return "\u2014";
    if (*settleMs < 1.0) return "< 1 ms";
    return DecimalText(*settleMs, 1) + " ms";
}

void MeasureStep(const TCaptureRecord& capture, int settleMs, SweepStep& step) {
    // The band and findings are set before any early return, so every step carries them whatever
    // its answer.
    const TVbusBand band = BandFor(step.Object, step.RequestMv);
    step.BandLowMv = band.Low;
    step.BandHighMv = band.High;
    AddFindings(capture, step);

    const std::optional<RequestOutcome> outcome = FirstRequestOutcome(capture);
    if (!outcome) {
        step.Verdict = StepVerdict::NoAnswer;
        step.Why = "the request is not in the capture";
        return;
    }
    step.Answer = outcome->Answer;
    if (outcome->Answer == RequestAnswer::None) {
        step.Verdict = StepVerdict::NoAnswer;
        step.Why = "no answer to the request";
        return;
    }
    if (outcome->Answer != RequestAnswer::Accept) {
        step.Verdict = StepVerdict::Rejected;
        step.Why = std::string("answered with ") + std::string(AnswerName(outcome->Answer));
        return;
    }
    if (!outcome->PsRdyTick) {
        step.Verdict = StepVerdict::NoAnswer;
        step.Why = "accepted, no PS_RDY";
        return;
    }
    const int32_t psRdy = *outcome->PsRdyTick;
    // The time from the request to PS_RDY, converted from capture ticks to milliseconds.
    step.RequestToPsRdyMs = (psRdy - outcome->RequestTick) / static_cast<double>(kTicksPerMs);

    const std::vector<uint16_t>& vbus = capture.VbusSamples;
    const TVbusWindow window = StepWindow(capture, *outcome, settleMs);
    const TVbusMeasurement m = MeasureVbus(
        vbus, window,
        {step.RequestMv, step.Object.Programmable(), VbusBeforeTransition(vbus, window.AcceptEnd)});
    // end is clamped to the samples that exist and never falls below first. curveFrom reaches back
    // kCurveLeadMs samples but stops at 0: with first at 30 and a lead of 50, the curve starts at
    // sample 0 and CurveLeadMs is 30.
    const size_t first = VbusSampleFrom(psRdy);
    const size_t end = std::max(first, std::min(vbus.size(), VbusSampleFrom(window.End)));
    const auto curveFrom =
        static_cast<size_t>(std::max<int64_t>(0, static_cast<int64_t>(first) - kCurveLeadMs));
    for (size_t k = std::min(curveFrom, end); k < end; ++k) step.Curve.push_back(vbus[k]);
    step.CurveLeadMs = static_cast<int>(std::min(first, end) - std::min(curveFrom, end));
    // The curve is stored before this check, so a step with no samples after PS_RDY still keeps
    // the samples before it.
    if (first >= end) {
        step.Verdict = StepVerdict::NoAnswer;
        step.Why = "no VBUS recorded after PS_RDY";
        return;
    }
    // These values are set only when the measurement has a mean. ErrorMv is the mean minus the
    // requested voltage, so 5080 mV against a 5000 mV request gives +80.
    if (m.MeanMv) {
        step.MeanMv = *m.MeanMv;
        step.ErrorMv = *m.MeanMv - step.RequestMv;
        step.RippleMv = m.RippleMv;
    }
    Judge(m, settleMs, step);
}

}  // namespace tq::sweep
