#pragma once
// The charger sweep: with the instrument as the sink, reads the source's offer from a fresh attach,
// then asks for every fixed object at its full current and steps every PPS and AVS range, each
// step judged from the capture that records it; it ends by asking for 5 V again and detaching, also
// when it is stopped halfway. It owns no thread and no clock: the caller hands in the link's events
// and the time, and sends the commands it gives.
#include <cstdint>
#include <functional>
#include <optional>

#include "capture/capture_record.h"
#include "link/live_reading_values.h"
#include "link/sink_commands.h"
#include "sweep/sweep_result.h"

namespace tq::sweep {

// The requests of a sweep over an offer, in the order they are made.
struct PlannedStep {
    SweepObject Object;
    int Millivolts = 0;
    int Milliamps = 0;
};
// cableMaxMa: no request asks for more current than the cable carries.
std::vector<PlannedStep> PlanSteps(const ChargerOffer& offer, const SweepSettings& settings, int cableMaxMa);

class ChargerSweep {
public:
    using SendCommand = std::function<bool(const LinkCommand&)>;

    ChargerSweep(const SweepSettings& settings, SendCommand send);

    // When the sweep runs and on which instrument, for the report's top.
    void SetHeader(SweepHeader header) { result_.Header = std::move(header); }
    void Start(int64_t nowMs);
    void OnCapture(const TCaptureRecord& capture, int64_t nowMs);
    void OnLiveReadings(const LiveReadingValues& readings, int64_t nowMs);
    void OnEMarker(const TIdentityData& identity, int64_t nowMs);
    // Time-outs; call it a few times a second.
    void OnTick(int64_t nowMs);
    // The user stops: the step under way is dropped, then 5 V and detach.
    void Stop(int64_t nowMs);
    // The program closes: 5 V and detach go out at once, without waiting for the answers.
    void Abandon(int64_t nowMs);
    // The instrument went away: nothing can be sent any more.
    void OnInstrumentGone(int64_t nowMs);
    // The instrument is back after it went away mid-sweep: 5 V and detach, in case the sink kept
    // its contract.
    void OnInstrumentBack(int64_t nowMs);

    bool Finished() const { return phase_ == Phase::Done; }
    const SweepResult& Result() const { return result_; }
    int StepsDone() const { return static_cast<int>(result_.Steps.size()); }
    int StepsPlanned() const { return result_.PlannedSteps; }

    // Called after each step with the step, its number (from 1) and the number planned.
    std::function<void(const SweepStep&, int, int)> StepDone;
    // Called once at the end.
    std::function<void(const SweepResult&)> Ended;

private:
    enum class Phase { Idle, Offer, Cable, Stepping, BackTo5V, Done };

    void Send(const LinkCommand& command);
    void ReadCable(int64_t nowMs);
    void Plan(int64_t nowMs);
    LinkCommand FiveVoltRequest() const;
    void NextStep(int64_t nowMs);
    void SafeEnd(int64_t nowMs, const std::string& reason);
    // The step is over: it joins the result and the next one is asked for.
    void EndStep(SweepStep step, int64_t nowMs);
    // The source is at 5 V (or never left it): detach and end.
    void DetachAndFinish();
    void Finish();
    uint32_t CaptureEndTimeMs() const;

    SweepSettings settings_;
    SendCommand send_;
    SweepResult result_;
    std::vector<PlannedStep> plan_;
    Phase phase_ = Phase::Idle;
    int64_t deadline_ = 0;
    std::optional<LiveReadingValues> lastReading_;
    bool gone_ = false;
};

}  // namespace tq::sweep
