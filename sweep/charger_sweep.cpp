#include "sweep/charger_sweep.h"

#include <algorithm>
#include <cstdlib>

#include "sweep/step_measurement.h"

namespace tq::sweep {
namespace {

constexpr int kDefaultPoints = 8;
// The voltage steps a programmable request is made in: 20 mV for PPS, 100 mV for AVS.
constexpr int kPpsGridMv = 20;
constexpr int kAvsGridMv = 100;
constexpr int64_t kOfferWaitMs = 10000;  // the attach, its negotiation and the capture window
constexpr int64_t kCableWaitMs = 3000;
constexpr int64_t kAnswerSlackMs = 5000;  // beyond the capture window, for a capture to arrive
constexpr uint32_t kLongestEndTimeMs = 8000;
// The capture window reaches this far beyond the settle window: the source's answer, a slow
// PS_RDY (tPSTransition is 550 ms) and the transition before it.
constexpr uint32_t kAnswerMarginMs = 800;

// The voltages of a programmable range: every stepMv from its minimum and the maximum, or
// kDefaultPoints points across it; on the object's own grid (PPS 20 mV, AVS 100 mV).
std::vector<int> RangePoints(const SweepObject& o, int stepMv) {
    const int grid = o.Power.Type == TPdoType::SprPps ? kPpsGridMv : kAvsGridMv;
    const int low = o.Power.MinMv, high = o.Power.MaxMv;
    std::vector<int> points;
    auto add = [&](int mv) {
        mv = std::clamp(mv / grid * grid, low, high);
        if (points.empty() || points.back() != mv) points.push_back(mv);
    };
    if (stepMv > 0) {
        for (int mv = low; mv < high; mv += stepMv) add(mv);
    } else {
        for (int i = 0; i + 1 < kDefaultPoints; ++i) add(low + (high - low) * i / (kDefaultPoints - 1));
    }
    add(high);
    return points;
}

bool HasRequest(const TCaptureRecord& capture, int position) {
    const auto outcome = FirstRequestOutcome(capture);
    return outcome && outcome->Position == position;
}

// Whether the capture records the request of this step, and not the cable's Discover Identity or
// the late capture of an earlier step that timed out (a stalled host): the object it points at and,
// in a range, the voltage, within half a step of the object's grid for the instrument's rounding.
bool RecordsRequestOf(const TCaptureRecord& capture, const PlannedStep& step) {
    const auto outcome = FirstRequestOutcome(capture);
    if (!outcome || outcome->Position != step.Object.Position) return false;
    if (!step.Object.Programmable()) return true;
    const int grid = step.Object.Power.Type == TPdoType::SprPps ? kPpsGridMv : kAvsGridMv;
    const TRequestReading asked = ReadRequest(outcome->Rdo, &step.Object.Pdo);
    return std::abs(asked.VoltageMv - step.Millivolts) <= grid / 2;
}

// A step of the plan before anything is known of its answer.
SweepStep StepOf(const PlannedStep& p) {
    SweepStep step;
    step.Object = p.Object;
    step.RequestMv = p.Millivolts;
    step.RequestMa = p.Milliamps;
    return step;
}

}  // namespace

std::vector<PlannedStep> PlanSteps(const ChargerOffer& offer, const SweepSettings& settings, int cableMaxMa) {
    std::vector<PlannedStep> steps;
    for (const SweepObject& o : offer.Objects) {
        if (!settings.Takes(o)) continue;
        if (!o.Programmable()) {
            steps.push_back({o, o.Power.MaxMv, std::min(o.Power.MaxMa, cableMaxMa)});
            continue;
        }
        for (int mv : RangePoints(o, settings.StepMv))
            steps.push_back({o, mv, std::min(o.Power.MaxMaAt(mv), cableMaxMa)});
    }
    return steps;
}

ChargerSweep::ChargerSweep(const SweepSettings& settings, SendCommand send)
    : settings_(settings), send_(std::move(send)) {
    result_.Settings = settings;
}

uint32_t ChargerSweep::CaptureEndTimeMs() const {
    return std::min<uint32_t>(kLongestEndTimeMs,
                              static_cast<uint32_t>(std::max(settings_.SettleMs, 0)) + kAnswerMarginMs);
}

void ChargerSweep::Send(const LinkCommand& command) {
    if (!gone_) send_(command);
}

void ChargerSweep::Start(int64_t nowMs) {
    // A fresh attach, so that the first capture holds the whole offer (and the EPR entry).
    Send(EndTimeCommand(CaptureEndTimeMs()));
    Send(SinkControlCommand(SinkAction::Detach));
    Send(SinkControlCommand(SinkAction::Attach));
    phase_ = Phase::Offer;
    deadline_ = nowMs + kOfferWaitMs + CaptureEndTimeMs();
}

void ChargerSweep::ReadCable(int64_t nowMs) {
    Send(SinkControlCommand(SinkAction::ReadEMarker));
    phase_ = Phase::Cable;
    deadline_ = nowMs + kCableWaitMs;
}

void ChargerSweep::Plan(int64_t nowMs) {
    plan_ = PlanSteps(*result_.Offer, settings_, CableMaxMa(result_.Cable));
    result_.PlannedSteps = static_cast<int>(plan_.size());
    if (plan_.empty()) {
        SafeEnd(nowMs, std::string(NothingToTestReason(*result_.Offer, settings_)));
        return;
    }
    NextStep(nowMs);
}

LinkCommand ChargerSweep::FiveVoltRequest() const {
    const SweepObject& first = result_.Offer->Objects.front();
    return FixedRequestCommand(static_cast<uint32_t>(first.Position),
                               static_cast<uint32_t>(std::min(first.Power.MaxMa, CableMaxMa(result_.Cable))));
}

void ChargerSweep::NextStep(int64_t nowMs) {
    const size_t next = result_.Steps.size();
    if (next >= plan_.size()) {
        result_.Completed = true;
        SafeEnd(nowMs, "");
        return;
    }
    const PlannedStep& p = plan_[next];
    const auto position = static_cast<uint32_t>(p.Object.Position);
    const auto ma = static_cast<uint32_t>(p.Milliamps);
    Send(p.Object.Programmable()
             ? ProgrammableRequestCommand(position, ma, static_cast<uint32_t>(p.Millivolts))
             : FixedRequestCommand(position, ma));
    phase_ = Phase::Stepping;
    deadline_ = nowMs + CaptureEndTimeMs() + kAnswerSlackMs;
}

void ChargerSweep::OnCapture(const TCaptureRecord& capture, int64_t nowMs) {
    if (auto identity = ChargerIdentityIn(capture.DecodeLists.Packets)) result_.Charger = identity;
    switch (phase_) {
        case Phase::Offer: {
            std::optional<ChargerOffer> offer = OfferIn(capture);
            if (!offer || offer->Objects.empty()) return;
            result_.Offer = std::move(offer);
            ReadCable(nowMs);
            return;
        }
        case Phase::Stepping: {
            const PlannedStep& p = plan_[result_.Steps.size()];
            if (!RecordsRequestOf(capture, p)) return;
            SweepStep step = StepOf(p);
            if (lastReading_) step.MeterMv = lastReading_->VbusMillivolts;
            MeasureStep(capture, settings_.SettleMs, step);
            EndStep(std::move(step), nowMs);
            return;
        }
        case Phase::BackTo5V:
            if (HasRequest(capture, 1)) DetachAndFinish();
            return;
        default:
            return;
    }
}

void ChargerSweep::OnLiveReadings(const LiveReadingValues& readings, int64_t /*nowMs*/) {
    lastReading_ = readings;
}

void ChargerSweep::OnEMarker(const TIdentityData& identity, int64_t nowMs) {
    result_.Cable = identity;
    if (phase_ == Phase::Cable) Plan(nowMs);
}

void ChargerSweep::OnTick(int64_t nowMs) {
    if (phase_ == Phase::Idle || phase_ == Phase::Done || nowMs < deadline_) return;
    switch (phase_) {
        case Phase::Offer:
            SafeEnd(nowMs, "no Source_Capabilities received");
            return;
        case Phase::Cable:  // a cable without an e-Marker: go on without its identity
            Plan(nowMs);
            return;
        case Phase::Stepping: {
            // No capture of the request at all: the instrument or the source never answered.
            const PlannedStep& p = plan_[result_.Steps.size()];
            SweepStep step = StepOf(p);
            const TVbusBand band = BandFor(p.Object, p.Millivolts);
            step.BandLowMv = band.Low;
            step.BandHighMv = band.High;
            step.Why = "no capture of the request";
            EndStep(std::move(step), nowMs);
            return;
        }
        case Phase::BackTo5V:
            DetachAndFinish();
            return;
        default:
            return;
    }
}

void ChargerSweep::SafeEnd(int64_t nowMs, const std::string& reason) {
    if (!reason.empty() && result_.StopReason.empty()) result_.StopReason = reason;
    const bool at5V = result_.Steps.empty() || result_.Steps.back().Answer != RequestAnswer::Accept ||
                      result_.Steps.back().RequestMv <= 5000;
    if (!result_.Offer || (at5V && phase_ != Phase::Stepping)) {
        DetachAndFinish();
        return;
    }
    Send(FiveVoltRequest());
    phase_ = Phase::BackTo5V;
    deadline_ = nowMs + CaptureEndTimeMs() + kAnswerSlackMs;
}

void ChargerSweep::Stop(int64_t nowMs) {
    if (phase_ == Phase::Idle || phase_ == Phase::Done || phase_ == Phase::BackTo5V) return;
    SafeEnd(nowMs, std::string(kStoppedByUser));
}

void ChargerSweep::Abandon(int64_t /*nowMs*/) {
    if (phase_ == Phase::Idle || phase_ == Phase::Done) return;
    if (result_.StopReason.empty()) result_.StopReason = "the program closed";
    if (result_.Offer) Send(FiveVoltRequest());
    Send(SinkControlCommand(SinkAction::Detach));
    result_.SafeEnd = !gone_;
    Finish();
}

void ChargerSweep::OnInstrumentGone(int64_t /*nowMs*/) {
    if (phase_ == Phase::Idle || phase_ == Phase::Done) return;
    gone_ = true;
    if (result_.StopReason.empty()) result_.StopReason = "the instrument went away";
    Finish();
}

void ChargerSweep::OnInstrumentBack(int64_t /*nowMs*/) {
    if (!gone_ || result_.SafeEnd) return;
    gone_ = false;
    if (result_.Offer) Send(FiveVoltRequest());
    Send(SinkControlCommand(SinkAction::Detach));
    Send(EndTimeCommand(settings_.RestoreEndTimeMs));
    result_.SafeEnd = true;
}

void ChargerSweep::EndStep(SweepStep step, int64_t nowMs) {
    result_.Steps.push_back(std::move(step));
    if (StepDone) StepDone(result_.Steps.back(), StepsDone(), StepsPlanned());
    NextStep(nowMs);
}

void ChargerSweep::DetachAndFinish() {
    Send(SinkControlCommand(SinkAction::Detach));
    result_.SafeEnd = true;
    Finish();
}

void ChargerSweep::Finish() {
    Send(EndTimeCommand(settings_.RestoreEndTimeMs));
    phase_ = Phase::Done;
    result_.Verdict = ChargerVerdict(result_);
    if (Ended) Ended(result_);
}

}  // namespace tq::sweep
