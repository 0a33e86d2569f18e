// VBUS after each contract: how fast and how well the source reaches the new voltage, and whether it
// overshoots or droops on the way. Read from the capture's 1 ms samples by the measurement the charger
// sweep shares.
#include "checker/negotiation.h"
#include "checker/pd_limits.h"
#include "checker/vbus_measurement.h"

namespace tq {
namespace {

using S = TCheckSeverity;

void CheckContractVbus(const TCheckContext& c, const TContract& k) {
    const TJudgedRequest& r = k.Request;
    if (r.VoltageMv <= 0) return;
    const TVbusMeasurement m = MeasureVbus(c.Vbus, VbusWindowOf(k.AcceptEnd, k.PsRdyTick, k.WindowEnd),
                                           {r.VoltageMv, r.Pps, k.PreviousMv});
    if (!m.Recorded || !m.AtPsRdyMv) return;  // no VBUS recorded over this contract's transition

    if (!m.Band.Holds(*m.AtPsRdyMv)) {
        c.Add(S::Error, k.PsRdyIndex, TCheckText::VbusNotReady,
              {VbusText(*m.AtPsRdyMv), VbusBandText(m.Band)});
    }
    if (m.Settled() && *m.SettleTicks() > limits::kSrcSettleMax) {
        c.Add(S::Warning, k.PsRdyIndex, TCheckText::VbusSettleSlow,
              {MillisText(*m.SettleTicks()), ShortVoltsText(r.VoltageMv)});
    }
    if (m.MeanMv && !m.Band.Holds(*m.MeanMv)) {
        c.Add(S::Error, k.PsRdyIndex, TCheckText::VbusSteadyOff, {VbusText(*m.MeanMv), VbusBandText(m.Band)});
    }
    if (m.Overshoots()) {
        c.AddAt(S::Warning, k.PsRdyIndex, m.MaxTick, TCheckText::VbusOvershoot,
                {VbusText(m.MaxMv), VbusText(m.ValidHighMv)});
    }
    // Droop below vSafe5V: judged where neither side of the transition is below 5 V.
    const bool fiveVoltsOrMore = !r.Pps && r.VoltageMv >= 5000 && k.PreviousMv >= 5000;
    if (fiveVoltsOrMore && m.MinMv < limits::kSafe5VMinMv) {
        c.AddAt(S::Error, k.PsRdyIndex, m.MinTick, TCheckText::VbusDroop, {VoltsText(m.MinMv)});
    }
}

}  // namespace

void CheckVbus(const TCheckContext& c, const TCheckedNegotiation& n) {
    if (c.Vbus.empty()) return;
    for (const TContract& k : n.Contracts) CheckContractVbus(c, k);
}

}  // namespace tq
