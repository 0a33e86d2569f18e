/*
 * Runs the protocol checks over one decoded capture and collects their findings into a single
 * report. Every check writes through a shared context that carries the packets, their gathered
 * facts, the analysis, the VBUS samples and the output language. The negotiation result feeds the
 * VBUS check, the cable check and the verdict, so it must come first. The findings are finally
 * ordered by start tick.
 */
#include "checker/checker.h"

#include <algorithm>

#include "checker/alt_modes.h"
#include "checker/check_context.h"
#include "checker/negotiation.h"

namespace tq {

TCheckReport CheckCapture(const TDecodeLists& lists, const TCaptureAnalysis& analysis,
                          std::span<const uint16_t> vbus, int32_t endTick, int language) {
    TCheckReport report;
    const std::vector<TPacketFacts> facts = GatherFacts(lists, analysis);
    // The context is built around `report`, so each AddAt call made by the checks lands in
    // report.Findings, which are sorted below.
    const TCheckContext context{lists.Packets, facts, analysis, vbus, endTick, language, report};
    if (!lists.Fault.empty()) {
        // The decoder gave up: the findings below cover only what it read.
        const int last = static_cast<int>(lists.Packets.size()) - 1;
        context.AddAt(TCheckSeverity::Error, last, last >= 0 ? lists.Packets.back().EndTick : 0,
                      TCheckText::DecoderStopped, {lists.Fault});
    }
    CheckLinkLayer(context, lists.Symbols, lists.Damaged);
    // The negotiation result must exist before the VBUS check, the cable check and the verdict,
    // since each of them takes it.
    const TCheckedNegotiation negotiation = CheckNegotiation(context);
    CheckVbus(context, negotiation);
    CheckCable(context, negotiation);
    report.Verdict = MakeVerdict(context, negotiation);
    report.Contract = ContractFacts(analysis);
    report.AltMode = CheckAltModes(context);
    // The sort is stable, so findings with the same StartTick keep the order in which the checks
    // above added them.
    std::stable_sort(
        report.Findings.begin(), report.Findings.end(),
        [](const TCheckFinding& a, const TCheckFinding& b) { return a.StartTick < b.StartTick; });
    return report;
}

}  // namespace tq
