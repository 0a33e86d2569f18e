/*
 * Turns a capture's negotiation into the objects a sweep can request and names them for the
 * report. It also reads the answer to the first request and the current the cable is rated for.
 */
#include "sweep/charger_offer.h"

#include "checker/pd_limits.h"
#include "pd/contract_tracker.h"
#include "pd/message_fields.h"
#include "pd/power_fields.h"
#include "sweep/decimal_text.h"

namespace tq::sweep {
namespace {

std::string Volts(int mv) {
    // UnitsText gets 0 decimals for a whole number of volts and 1 otherwise, so 5000 and 3300 are
    // written differently.
    return UnitsText(mv, mv % 1000 == 0 ? 0 : 1);
}

}  // namespace

std::string SweepObject::Name() const {
    // Adjustable types show the min–max range; every other type, fixed included, shows only its
    // maximum.
    const std::string range = Volts(Power.MinMv) + "\u2013" + Volts(Power.MaxMv) + " V";
    switch (Power.Type) {
        case TPdoType::SprPps:
            return "PPS " + range;
        case TPdoType::SprAvs:
            return "AVS " + range;
        case TPdoType::EprAvs:
            return "EPR AVS " + range;
        default:
            return Volts(Power.MaxMv) + " V";
    }
}

std::string_view SweepObject::KindName() const {
    // A reading with only PointedAt set is enough to classify the object's kind.
    return ContractKindName(ContractKindOf(TRequestReading{.PointedAt = Power.Type}));
}

std::optional<ChargerOffer> OfferIn(const TCaptureRecord& capture) {
    const TNegotiation& n = capture.Analysis.Negotiation;
    if (!n.OfferSeen()) return std::nullopt;
    ChargerOffer offer;
    offer.EprOfferSeen = n.EprOffer();
    const std::vector<uint32_t>& pdos = n.Offer();
    // EPR capability is read only from a first PDO that is fixed.
    offer.SourceEprCapable = !pdos.empty() && PdoKind(pdos[0]) == TPdoKind::Fixed &&
                             PdWordValue(pdf::kFixedEprCapable, pdos[0]) != 0;
    // Positions are 1-based, as a request names them. Objects ObjectAt cannot give are skipped,
    // and only fixed and adjustable types are kept.
    for (int position = 1; position <= int(pdos.size()); ++position) {
        const uint32_t* pdo = n.ObjectAt(position);
        if (!pdo) continue;
        const TPowerOffer power = ReadPowerObject(*pdo);
        if (power.Type != TPdoType::Fixed && !IsAdjustable(power.Type)) continue;
        offer.Objects.push_back({position, *pdo, power});
    }
    return offer;
}

std::string_view AnswerName(RequestAnswer answer) {
    switch (answer) {
        case RequestAnswer::Accept:
            return "Accept";
        case RequestAnswer::Reject:
            return "Reject";
        case RequestAnswer::Wait:
            return "Wait";
        case RequestAnswer::None:
            return "none";
    }
    // Reached only for a value outside the enum, which gets an empty name.
    return {};
}

std::optional<RequestOutcome> FirstRequestOutcome(const TCaptureRecord& capture) {
    return FirstRequestOutcome(capture.DecodeLists.Packets, capture.Analysis);
}

int CableMaxMa(const std::optional<TIdentityData>& cable) {
    TCableRating rating;
    // Falls back to kUnmarkedCableMa when there is no cable identity, no cable VDO, a failed
    // decode or a rating of 0.
    if (cable && cable->HasCableVdo && ReadCableVdos(cable->IdHeaderVdo, cable->CableVdo, false, rating) &&
        rating.MaxMa > 0)
        return rating.MaxMa;
    return limits::kUnmarkedCableMa;
}

}  // namespace tq::sweep
