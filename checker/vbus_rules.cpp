// VBUS after each contract: how fast and how well the source reaches the new voltage, and whether it
// overshoots or droops on the way. Read from the capture's 1 ms samples.
#include <algorithm>

#include "checker/negotiation.h"
#include "checker/pd_limits.h"
#include "checker/vbus_band.h"

namespace tq {
namespace {

using S = TCheckSeverity;

// How far a settle window reaches past PS_RDY, and how long the steady state is judged.
constexpr int32_t kSettleLookAhead = 1000 * limits::kTicksPerMilli;

TVbusBand ContractBand(const TJudgedRequest& r) {
    return VbusBandOf(r.VoltageMv, r.Pps);
}

// Samples k with tick 10,000 * k in [from, to).
struct SampleRange {
    size_t First = 0;
    size_t End = 0;
    bool Empty() const { return First >= End; }
};

SampleRange Samples(std::span<const uint16_t> vbus, int32_t from, int32_t to) {
    const auto first =
        static_cast<size_t>((std::max(from, 0) + limits::kTicksPerMilli - 1) / limits::kTicksPerMilli);
    const auto end = std::min(vbus.size(), static_cast<size_t>(std::max(to, 0) + limits::kTicksPerMilli - 1) /
                                               static_cast<size_t>(limits::kTicksPerMilli));
    return {first, std::max(first, end)};
}

void CheckContractVbus(const TCheckContext& c, const TContract& k) {
    const TJudgedRequest& r = k.Request;
    if (r.VoltageMv <= 0) return;
    const TVbusBand band = ContractBand(r);
    const int32_t windowEnd = std::min(k.WindowEnd, k.PsRdyTick + kSettleLookAhead);
    const SampleRange all = Samples(c.Vbus, k.AcceptEnd, windowEnd);
    const SampleRange transition = Samples(c.Vbus, k.AcceptEnd, k.PsRdyTick);
    if (all.Empty() || transition.Empty()) return;  // no VBUS recorded over this contract

    // Settled from the first sample after which VBUS stays in the band.
    size_t settled = all.End;
    while (settled > all.First && band.Holds(c.Vbus[settled - 1])) --settled;
    const size_t atPsRdy = transition.End - 1;
    if (!band.Holds(c.Vbus[atPsRdy])) {
        c.Add(S::Error, k.PsRdyIndex, TCheckText::VbusNotReady,
              {VbusText(c.Vbus[atPsRdy]), VbusBandText(band)});
    }
    if (settled < all.End) {
        const int32_t settleTicks =
            static_cast<int32_t>(settled) * limits::kTicksPerMilli - TransitionStartTick(k.AcceptEnd);
        if (settleTicks > limits::kSrcSettleMax) {
            c.Add(S::Warning, k.PsRdyIndex, TCheckText::VbusSettleSlow,
                  {MillisText(settleTicks), ShortVoltsText(r.VoltageMv)});
        }
    }

    // Steady state: from the settling on (or, when VBUS never settles, from the end of tSrcSettle).
    const int32_t steadyFrom = settled < all.End ? static_cast<int32_t>(settled) * limits::kTicksPerMilli
                                                 : k.AcceptEnd + limits::kSrcSettleMax;
    const SampleRange steady = Samples(c.Vbus, std::max(k.PsRdyTick, steadyFrom), windowEnd);
    if (!steady.Empty()) {
        int64_t sum = 0;
        for (size_t s = steady.First; s < steady.End; ++s) sum += c.Vbus[s];
        const int mean = static_cast<int>(sum / static_cast<int64_t>(steady.End - steady.First));
        if (!band.Holds(mean)) {
            c.Add(S::Error, k.PsRdyIndex, TCheckText::VbusSteadyOff, {VbusText(mean), VbusBandText(band)});
        }
    }

    // Overshoot above vSrcValid of the higher of the two voltages, droop below vSafe5V.
    int highest = 0;
    int lowest = 1 << 30;
    size_t lowestAt = all.First;
    size_t highestAt = all.First;
    for (size_t s = all.First; s < all.End; ++s) {
        if (c.Vbus[s] > highest) highest = c.Vbus[s], highestAt = s;
        if (c.Vbus[s] < lowest) lowest = c.Vbus[s], lowestAt = s;
    }
    const int top = std::max(r.VoltageMv, k.PreviousMv);
    const int validHigh = top + top * limits::kSrcNewTolerancePercent / 100 + limits::kSrcValidMarginMv;
    if (highest > validHigh) {
        c.AddAt(S::Warning, k.PsRdyIndex, static_cast<int32_t>(highestAt) * limits::kTicksPerMilli,
                TCheckText::VbusOvershoot, {VbusText(highest), VbusText(validHigh)});
    }
    const bool fiveVoltsOrMore = !r.Pps && r.VoltageMv >= 5000 && k.PreviousMv >= 5000;
    if (fiveVoltsOrMore && lowest < limits::kSafe5VMinMv) {
        c.AddAt(S::Error, k.PsRdyIndex, static_cast<int32_t>(lowestAt) * limits::kTicksPerMilli,
                TCheckText::VbusDroop, {VoltsText(lowest)});
    }
}

}  // namespace

void CheckVbus(const TCheckContext& c, const TCheckedNegotiation& n) {
    if (c.Vbus.empty()) return;
    for (const TContract& k : n.Contracts) CheckContractVbus(c, k);
}

}  // namespace tq
