#include "sweep/step_measurement.h"

#include <algorithm>
#include <cstdlib>

#include "checker/check_texts.h"
#include "checker/checker.h"
#include "checker/pd_limits.h"
#include "sweep/decimal_text.h"

namespace tq::sweep {
namespace {

constexpr int kTicksPerMs = limits::kTicksPerMilli;

std::string Ms(double ms) {
    return DecimalText(ms, 0) + " ms";
}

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

}  // namespace

std::string SettleText(const std::optional<double>& settleMs) {
    if (!settleMs) return "\u2014";
    if (*settleMs < 1.0) return "< 1 ms";
    return DecimalText(*settleMs, 1) + " ms";
}

void MeasureStep(const TCaptureRecord& capture, int settleMs, SweepStep& step) {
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
    step.RequestToPsRdyMs = (psRdy - outcome->RequestTick) / static_cast<double>(kTicksPerMs);

    const std::vector<uint16_t>& vbus = capture.VbusSamples;
    const auto first = static_cast<size_t>((psRdy + kTicksPerMs - 1) / kTicksPerMs);
    const size_t end = std::min(vbus.size(), first + static_cast<size_t>(settleMs));
    const auto curveFrom =
        static_cast<size_t>(std::max<int64_t>(0, static_cast<int64_t>(first) - kCurveLeadMs));
    for (size_t k = curveFrom; k < end; ++k) step.Curve.push_back(vbus[k]);
    step.CurveLeadMs = static_cast<int>(std::min(first, end) - std::min(curveFrom, end));
    if (first >= end) {
        step.Verdict = StepVerdict::NoAnswer;
        step.Why = "no VBUS recorded after PS_RDY";
        return;
    }
    // Settled from the first sample after which VBUS stays inside the band.
    size_t settled = end;
    while (settled > first && band.Holds(vbus[settled - 1])) --settled;
    // The steady part: the second half of the window, or from the settling on when that is later
    // (and the second half when VBUS never stays inside the band).
    const size_t half = first + (end - first) / 2;
    const size_t steadyFrom = std::min(end - 1, settled < end ? std::max(settled, half) : half);
    int64_t sum = 0;
    int low = 65535, high = 0;
    for (size_t k = steadyFrom; k < end; ++k) {
        sum += vbus[k];
        low = std::min<int>(low, vbus[k]);
        high = std::max<int>(high, vbus[k]);
    }
    step.MeanMv = static_cast<int>(sum / static_cast<int64_t>(end - steadyFrom));
    step.ErrorMv = *step.MeanMv - step.RequestMv;
    step.RippleMv = high - low;

    const double transitionToPsRdyMs =
        (psRdy - TransitionStartTick(outcome->AnswerEndTick)) / static_cast<double>(kTicksPerMs);
    const double settleLimitMs = limits::kSrcSettleMax / static_cast<double>(kTicksPerMs);
    if (settled == end) {
        step.Verdict = StepVerdict::OutOfTolerance;
        // VBUS still on its way across the second half of the window has no steady value yet.
        const bool moving = std::abs(vbus[end - 1] - vbus[half]) > (band.High - band.Low) / 2;
        if (moving) {
            step.Why = "still moving at the end of the " + std::to_string(settleMs) +
                       " ms window: " + VbusText(vbus[end - 1]) + ", band " + VbusBandText(band);
        } else if (band.Holds(*step.MeanMv)) {
            step.Why = "not inside " + VbusBandText(band) + " to the end of the " + std::to_string(settleMs) +
                       " ms window";
        } else {
            step.Why = "steady " + VbusText(*step.MeanMv) + " outside " + VbusBandText(band);
        }
        return;
    }
    step.SettleMs = std::max(0.0, static_cast<double>(settled) - psRdy / static_cast<double>(kTicksPerMs));
    if (!band.Holds(*step.MeanMv)) {
        step.Verdict = StepVerdict::OutOfTolerance;
        step.Why = "steady " + VbusText(*step.MeanMv) + " outside " + VbusBandText(band);
    } else if (transitionToPsRdyMs + *step.SettleMs > settleLimitMs) {
        step.Verdict = StepVerdict::OutOfTolerance;
        step.Why = "settles " + Ms(transitionToPsRdyMs + *step.SettleMs) +
                   " after the start of the transition, tSrcSettle " + Ms(settleLimitMs);
    } else {
        step.Verdict = StepVerdict::Pass;
    }
}

}  // namespace tq::sweep
