// The verdict: the power in force, what the source offers, what the sink asks for and what the cable
// carries, and which of them holds the contract below the source's best.
#include <algorithm>

#include "checker/negotiation.h"
#include "checker/pd_limits.h"
#include "misc/number_text.h"
#include "pd/power_objects.h"

namespace tq {
namespace {

// Within this much of the best offer the contract counts as full power (PDO rounding).
constexpr int64_t kFullPowerSlackMw = 500;

struct Offer {
    int VoltageMv = 0;
    int CurrentMa = 0;
    int64_t Milliwatts = 0;
};

// The offer with the most power: fixed supplies at their voltage, PPS and AVS at their top voltage
// (EPR AVS: its PDP there). Battery and variable objects are not counted.
Offer BestOffer(const std::vector<uint32_t>& caps) {
    Offer best;
    for (uint32_t pdo : caps) {
        const TPdoType type = PdoTypeOf(pdo);
        if (pdo == 0 || type == TPdoType::Battery || type == TPdoType::Variable ||
            type == TPdoType::ReservedApdo)
            continue;
        const TPowerOffer p = ReadPowerObject(pdo);
        const Offer o{p.MaxMv, p.MaxMa, p.MaxMw};
        if (o.Milliwatts > best.Milliwatts) best = o;
    }
    return best;
}

// How a contract reads before its voltage: nothing for an SPR fixed supply, else its kind.
std::string KindPrefix(const TPdContract& k) {
    std::string prefix = k.Epr() ? "EPR " : "";
    switch (k.Kind()) {
        case TContractKind::Fixed:
            break;
        case TContractKind::Pps:
            prefix += "PPS ";
            break;
        case TContractKind::Avs:
            prefix += "AVS ";
            break;
        case TContractKind::Battery:
            prefix += "Battery ";
            break;
        case TContractKind::Variable:
            prefix += "Variable ";
            break;
    }
    return prefix;
}

std::string OfferText(const Offer& o) {
    return ShortVoltsText(o.VoltageMv) + " " + ShortAmpsText(o.CurrentMa) + " (" + WattsText(o.Milliwatts) +
           ")";
}

// A contract as the verdict names it. A programmable supply steps by 20 or 25 mV: two decimals show it.
std::string ContractText(const TPdContract& k) {
    const TRequestReading& r = k.Request;
    const int64_t milliwatts = int64_t{r.VoltageMv} * r.CurrentMa / 1000;
    const std::string volts = r.Adjustable() ? FormatMilli(r.VoltageMv, 2) + "V" : VoltsText(r.VoltageMv);
    return KindPrefix(k) + volts + " " + AmpsText(r.CurrentMa) + " (" + WattsText(milliwatts) + ")";
}

// The most the source offers: its SPR and its EPR capabilities as sent, whether or not a sink took
// them up.
Offer BestOfferSent(const TCaptureAnalysis& a, bool& epr) {
    const Offer spr = BestOffer(a.LastSprOfferSent);
    const Offer all = BestOffer(a.LastEprOfferSent);
    epr = all.Milliwatts > spr.Milliwatts;
    return epr ? all : spr;
}

std::string NoContractVerdict(const TCheckContext& c, const Offer& best) {
    const TCaptureAnalysis& a = c.Analysis;
    if (a.InvalidAccepted) {
        const TOfferAnalysis* offer = a.OfferBefore(a.InvalidAcceptedIndex);
        return c.Text(TCheckText::NoValidContract, {std::to_string(a.InvalidAccepted->Position),
                                                    std::to_string(offer ? offer->Objects.size() : 0)});
    }
    if (!a.Contracts.empty()) {
        const TContractAnalysis& last = a.Contracts.back();
        const TCheckText how = last.End == TContractEnd::HardReset    ? TCheckText::EndedByHardReset
                               : last.End == TContractEnd::NewSession ? TCheckText::EndedByNewSession
                                                                      : TCheckText::EndedByRequest;
        return c.Text(TCheckText::ContractEnded, {ContractText(last.Contract), c.Text(how)});
    }
    if (a.Offers.empty() && a.SprOffersSent > 0 && best.Milliwatts > 0)
        return c.Text(TCheckText::NoContractSinkSilent, {std::to_string(a.SprOffersSent), OfferText(best)});
    return best.Milliwatts > 0 ? c.Text(TCheckText::NoContractSourceOffers, {OfferText(best)})
                               : c.Text(TCheckText::NoContract);
}

}  // namespace

std::string MakeVerdict(const TCheckContext& c, const TCheckedNegotiation& n) {
    if (c.Packets.empty()) return c.Text(TCheckText::NoMessages);
    bool bestIsEpr = false;
    const Offer best = BestOfferSent(c.Analysis, bestIsEpr);
    const TContractAnalysis* final = c.Analysis.FinalContract();
    if (!final) return NoContractVerdict(c, best);
    const TPdContract& k = final->Contract;
    const TRequestReading& r = k.Request;
    const int64_t inForce = int64_t{r.VoltageMv} * r.CurrentMa / 1000;
    const std::string head = ContractText(k);

    std::vector<std::string> parts;
    const bool below = best.Milliwatts > 0 && inForce + kFullPowerSlackMw < best.Milliwatts;
    parts.push_back(below ? c.Text(TCheckText::SourceOffers, {OfferText(best)})
                          : c.Text(TCheckText::FullPower));
    if (n.SinkMaxMilliwatts)
        parts.push_back(c.Text(TCheckText::SinkAsksAtMost, {WattsText(*n.SinkMaxMilliwatts)}));
    if (n.CableMaxMa) parts.push_back(c.Text(TCheckText::CableRated, {ShortAmpsText(*n.CableMaxMa)}));
    if (below) {
        const bool cableHolds =
            n.CableMaxMa && *n.CableMaxMa < best.CurrentMa && r.CurrentMa + 50 >= *n.CableMaxMa;
        const bool cableNotEpr = n.Cable && (!n.Cable->EprCapable || n.Cable->MaxMv < limits::kEprCableMinMv);
        if (bestIsEpr && !k.Epr() && !r.EprCapable) {
            parts.push_back(c.Text(TCheckText::SinkNotEprCapable));
        } else if (bestIsEpr && !k.Epr() && cableNotEpr) {
            parts.push_back(c.Text(TCheckText::CableNotEprCapable, {ShortVoltsText(n.Cable->MaxMv)}));
        } else if (cableHolds) {
            parts.push_back(c.Text(TCheckText::LimitedByCable));
        } else if (n.SinkMaxMilliwatts && *n.SinkMaxMilliwatts <= inForce + kFullPowerSlackMw) {
            parts.push_back(c.Text(TCheckText::LimitedBySink));
        } else if (r.Mismatch) {
            parts.push_back(c.Text(TCheckText::SinkWantsMore));
        } else {
            parts.push_back(c.Text(TCheckText::SinkChoseLess));
        }
    }
    std::string joined;
    const std::string separator = c.Text(TCheckText::ListSeparator);
    for (size_t i = 0; i < parts.size(); ++i) joined += (i ? separator : "") + parts[i];
    return c.Text(TCheckText::ContractInForce, {head, joined});
}

}  // namespace tq

namespace tq {

std::optional<TContractFacts> ContractFacts(const TCaptureAnalysis& analysis) {
    const TContractAnalysis* final = analysis.FinalContract();
    if (!final) return std::nullopt;
    const TPdContract& k = final->Contract;
    return TContractFacts{k.Request.Position, std::string(ContractKindName(k.Kind())), k.Epr(),
                          k.Request.VoltageMv, k.Request.CurrentMa};
}

}  // namespace tq
