#pragma once
// VBUS over one contract, measured once for the checker's VBUS rules and the charger sweep alike, so
// that both say the same of the same trace: whether and when VBUS settled into its band, the steady
// mean and ripple after it settled, and the extremes from the Accept on (overshoot and droop).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "checker/pd_limits.h"
#include "checker/vbus_band.h"

namespace tq {

// The stretch of a capture a contract's VBUS is judged over.
struct TVbusWindow {
    int32_t AcceptEnd = 0;  // end of the Accept's GoodCRC (or of the Accept)
    int32_t PsRdyTick = 0;  // start of the PS_RDY
    int32_t End = 0;        // where the judging stops
};

// How long after PS_RDY the checker judges VBUS at most.
inline constexpr int32_t kVbusJudgedAfterPsRdy = 1000 * limits::kTicksPerMilli;

// A contract's window: from its Accept to the next request, reset or capture end (contractEnd), but
// no further than judgedAfterPsRdy past its PS_RDY.
inline TVbusWindow VbusWindowOf(int32_t acceptEnd, int32_t psRdyTick, int32_t contractEnd,
                                int32_t judgedAfterPsRdy = kVbusJudgedAfterPsRdy) {
    return {acceptEnd, psRdyTick, std::min(contractEnd, psRdyTick + judgedAfterPsRdy)};
}

// What VBUS is expected to do: reach the requested voltage from the one before.
struct TVbusTarget {
    int RequestMv = 0;
    bool Programmable = false;  // a PPS or AVS request: the programmable supply's tolerance
    int PreviousMv = 5000;      // the voltage before the transition
};

// The first VBUS sample at or after a tick (sample k lies at tick 10,000 * k).
inline size_t VbusSampleFrom(int32_t tick) {
    return static_cast<size_t>((std::max(tick, 0) + limits::kTicksPerMilli - 1) / limits::kTicksPerMilli);
}

// The voltage on the line when the transition begins (at the Accept's end): what a capture that
// starts in the middle of a session finds before its first contract; 5 V without a sample.
int VbusBeforeTransition(std::span<const uint16_t> vbus, int32_t acceptEnd);

struct TVbusMeasurement {
    int32_t TransitionStart = 0;  // the earliest start of the transition (TransitionStartTick)
    int32_t PsRdyTick = 0;
    TVbusBand Band;         // vSrcNew (fixed) or the programmable supply's tolerance around the request
    int ValidHighMv = 0;    // vSrcValid's upper limit over the higher of the old and new voltage
    bool Recorded = false;  // VBUS samples fall into the window
    std::optional<int> AtPsRdyMv;   // the last sample before PS_RDY
    std::optional<int32_t> Settle;  // the first sample from which VBUS stays inside the band to the end
    // The steady part: the later half of the window after PS_RDY, from the settling on when that is
    // later. Empty without samples after PS_RDY.
    std::optional<int> MeanMv;
    int RippleMv = 0;  // peak to peak in the steady part
    int DriftMv = 0;   // the steady part's last sample less its first
    // The whole window from the Accept on.
    int MinMv = 0;
    int32_t MinTick = 0;
    int MaxMv = 0;
    int32_t MaxTick = 0;
    int LastMv = 0;

    bool Settled() const { return Settle.has_value(); }
    // From the start of the transition (tSrcSettle counts from there) to the settling.
    std::optional<int32_t> SettleTicks() const;
    // From PS_RDY to the settling; 0 when VBUS was inside the band by PS_RDY.
    std::optional<int32_t> SettleAfterPsRdy() const;
    bool Overshoots() const { return Recorded && MaxMv > ValidHighMv; }
};

// vbus: the capture's samples in mV (sample k at tick 10,000 * k).
TVbusMeasurement MeasureVbus(std::span<const uint16_t> vbus, const TVbusWindow& window,
                             const TVbusTarget& target);

}  // namespace tq
