// The verdict: the power in force, what the source offers, what the sink asks for and what the cable
// carries, and which of them holds the contract below the source's best.
#include <algorithm>

#include "checker/negotiation.h"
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

}  // namespace

std::string MakeVerdict(const TCheckContext& c, const TCheckedNegotiation& n) {
    if (c.Packets.empty()) return c.Text(TCheckText::NoMessages);
    const Offer best = BestOffer(n.Tracker.Offer());
    if (!n.Tracker.InForce()) {
        return best.Milliwatts > 0 ? c.Text(TCheckText::NoContractSourceOffers, {OfferText(best)})
                                   : c.Text(TCheckText::NoContract);
    }
    const TPdContract& k = *n.Tracker.InForce();
    const TRequestReading& r = k.Request;
    const int64_t inForce = int64_t{r.VoltageMv} * r.CurrentMa / 1000;
    const std::string head = KindPrefix(k) + VoltsText(r.VoltageMv) + " " + AmpsText(r.CurrentMa) + " (" +
                             WattsText(inForce) + ")";

    std::vector<std::string> parts;
    if (best.Milliwatts == 0 || inForce + kFullPowerSlackMw >= best.Milliwatts) {
        parts.push_back(c.Text(TCheckText::FullPower));
    } else {
        parts.push_back(c.Text(TCheckText::SourceOffers, {OfferText(best)}));
    }
    if (n.SinkMaxMilliwatts)
        parts.push_back(c.Text(TCheckText::SinkAsksAtMost, {WattsText(*n.SinkMaxMilliwatts)}));
    if (n.CableMaxMa) parts.push_back(c.Text(TCheckText::CableRated, {ShortAmpsText(*n.CableMaxMa)}));
    if (best.Milliwatts > 0 && inForce + kFullPowerSlackMw < best.Milliwatts) {
        const bool cableHolds =
            n.CableMaxMa && *n.CableMaxMa < best.CurrentMa && r.CurrentMa + 50 >= *n.CableMaxMa;
        if (cableHolds) {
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

std::optional<TContractFacts> ContractFacts(const TCheckedNegotiation& n) {
    if (!n.Tracker.InForce()) return std::nullopt;
    const TPdContract& k = *n.Tracker.InForce();
    return TContractFacts{k.Request.Position, std::string(ContractKindName(k.Kind())), k.Epr(),
                          k.Request.VoltageMv, k.Request.CurrentMa};
}

}  // namespace tq
