#pragma once
// One sweep step judged from its capture: the source's answer, the time to PS_RDY, how long VBUS
// takes to stay inside the request's tolerance band, the steady mean and ripple in the settle
// window, and the checker's findings on the capture.
#include <optional>
#include <string>

#include "capture/capture_record.h"
#include "checker/vbus_band.h"
#include "sweep/sweep_result.h"

namespace tq::sweep {

// The tolerance band of a request: the checker's (vSrcNew for a fixed object, the programmable
// supply's output tolerance for PPS and AVS).
inline TVbusBand BandFor(const SweepObject& object, int requestMv) {
    return VbusBandOf(requestMv, object.Programmable());
}

// A step's settle time as the reports show it: "—" for a step that never settled, "< 1 ms" below the
// 1 ms between two VBUS samples (a smaller figure only says where PS_RDY fell between them), else
// tenths of a millisecond ("12.3 ms").
std::string SettleText(const std::optional<double>& settleMs);

// Fills the step's answer, timing, measurements, findings and verdict from the capture that
// recorded it; settleMs: the window after PS_RDY.
void MeasureStep(const TCaptureRecord& capture, int settleMs, SweepStep& step);

}  // namespace tq::sweep
