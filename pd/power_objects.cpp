/*
 * Reads 32-bit PD power data objects into TPowerOffer and request data objects into
 * TRequestReading, checks a request against the object it points at, and builds the short notes
 * and descriptions shown for them. PdoTypeOf classifies an object by its kind bits and then by its
 * APDO code. ReadPowerObject fills range, current and power per type. ReadRequest reads an RDO as
 * the type of its object, or guesses PPS or fixed through IsPpsRequest when the object is absent.
 * RequestBreaches and every text function go through these readers, so changing a reader changes
 * all of them.
 */
#include "pd/power_objects.h"

#include <algorithm>
#include <array>

#include "misc/number_text.h"
#include "pd/message_texts.h"

namespace tq {

using namespace pdf;

namespace {

// The SPR AVS range: 9 V to 15 V, and on to 20 V when the object gives current there.
constexpr int kSprAvsLowMv = 9000;
// The SPR AVS split point: MaxMaAt counts only voltages strictly above 15000 mV as the upper
// range, so exactly 15 V still gets MaxMaTo15V.
constexpr int kSprAvsMidMv = 15000;
constexpr int kEprMaxMa = 5000;  // an EPR cable's rating, the most any EPR contract carries
constexpr int kSprAvsHighMv = 20000;

}  // namespace

namespace {

// The APDO types in the order of their code in bits 29..28 (the last code is reserved).
constexpr std::array<TPdoType, 4> kApdoTypesByCode = {TPdoType::SprPps, TPdoType::EprAvs, TPdoType::SprAvs,
                                                      TPdoType::ReservedApdo};

}  // namespace

// Fixed, battery and variable kinds map directly; an APDO falls through to the table, indexed by
// its two-bit type code.
TPdoType PdoTypeOf(uint32_t pdo) {
    switch (PdoKind(pdo)) {
        case TPdoKind::Fixed:
            return TPdoType::Fixed;
        case TPdoKind::Battery:
            return TPdoType::Battery;
        case TPdoKind::Variable:
            return TPdoType::Variable;
        case TPdoKind::Apdo:
            break;
    }
    // Code 0 gives SprPps, 1 EprAvs, 2 SprAvs and 3 ReservedApdo.
    return kApdoTypesByCode[PdWordValue(kApdoType, pdo)];
}

// Builds the inverse of PdoTypeOf: only the kind bits and, for an APDO, the type code are set.
uint32_t PdoOfType(TPdoType type) {
    switch (type) {
        case TPdoType::Fixed:
            return PdWordWith(kPdoKind, 0, uint32_t(TPdoKind::Fixed));
        case TPdoType::Battery:
            return PdWordWith(kPdoKind, 0, uint32_t(TPdoKind::Battery));
        case TPdoType::Variable:
            return PdWordWith(kPdoKind, 0, uint32_t(TPdoKind::Variable));
        default:
            break;
    }
    // Only APDO types reach here and each is in the table, so the index is 0..3; SprAvs, for
    // example, gives code 2.
    const auto code =
        std::find(kApdoTypesByCode.begin(), kApdoTypesByCode.end(), type) - kApdoTypesByCode.begin();
    return PdWordWith(kApdoType, PdWordWith(kPdoKind, 0, uint32_t(TPdoKind::Apdo)), uint32_t(code));
}

// Indexed by the enum's value, so this list must keep the declaration order of TPdoType.
std::string_view PdoTypeName(TPdoType type) {
    constexpr std::array<std::string_view, 7> names = {"Fixed",   "Battery", "Variable",     "SPR PPS",
                                                       "EPR AVS", "SPR AVS", "Reserved APDO"};
    return names[size_t(type)];
}

// SPR AVS picks the current by range: 16000 mV gives MaxMaAbove15V, 15000 mV gives MaxMaTo15V. EPR
// AVS derives it from power and caps it at 5 A: 140000 mW at 28000 mV gives 5000, and at 15000 mV
// gives 9333, capped to 5000. A voltage of 0 or below gives 0, so there is no division by zero.
int TPowerOffer::MaxMaAt(int mv) const {
    switch (Type) {
        case TPdoType::SprAvs:
            return mv > kSprAvsMidMv ? MaxMaAbove15V : MaxMaTo15V;
        case TPdoType::EprAvs:
            return mv > 0 ? int(std::min<int64_t>(kEprMaxMa, MaxMw * 1000 / mv)) : 0;
        default:
            return MaxMa;
    }
}

// Battery and both AVS types return early with their own power; fixed, variable and PPS break out
// to the shared MaxMw product. A reserved APDO keeps every figure at 0.
TPowerOffer ReadPowerObject(uint32_t pdo) {
    TPowerOffer o;
    o.Type = PdoTypeOf(pdo);
    switch (o.Type) {
        case TPdoType::Fixed:
            o.MinMv = o.MaxMv = FixedPdoVoltageMv(pdo);
            o.MaxMa = FixedPdoMaxCurrentMa(pdo);
            break;
        case TPdoType::Variable:
            o.MinMv = FieldMilli(kVariableMinVoltage, pdo);
            o.MaxMv = FieldMilli(kVariableMaxVoltage, pdo);
            o.MaxMa = FieldMilli(kVariableMaxCurrent, pdo);
            break;
        case TPdoType::Battery:
            o.MinMv = FieldMilli(kBatteryMinVoltage, pdo);
            o.MaxMv = FieldMilli(kBatteryMaxVoltage, pdo);
            // A battery offer gives power, not current, so MaxMa stays 0.
            o.MaxMw = FieldMilli(kBatteryMaxPower, pdo);
            return o;
        case TPdoType::SprPps:
            o.MinMv = ApdoMinVoltageMv(pdo);
            o.MaxMv = ApdoMaxVoltageMv(pdo);
            o.MaxMa = ApdoMaxCurrentMa(pdo);
            break;
        case TPdoType::SprAvs:
            o.MaxMaTo15V = FieldMilli(kSprAvsMaxCurrent15, pdo);
            o.MaxMaAbove15V = FieldMilli(kSprAvsMaxCurrent20, pdo);
            o.MinMv = kSprAvsLowMv;
            // With 3000 mA up to 15 V and 2250 mA above, MaxMv is 20000, MaxMa is 2250 and MaxMw
            // is max(45,000,000, 45,000,000)/1000 = 45000; with no upper range, MaxMv is 15000 and
            // MaxMa is 3000.
            o.MaxMv = o.MaxMaAbove15V > 0 ? kSprAvsHighMv : kSprAvsMidMv;
            o.MaxMa = o.MaxMaAbove15V > 0 ? o.MaxMaAbove15V : o.MaxMaTo15V;
            o.MaxMw = std::max(int64_t{kSprAvsMidMv} * o.MaxMaTo15V, int64_t{o.MaxMv} * o.MaxMa) / 1000;
            return o;
        case TPdoType::EprAvs:
            o.Epr = true;
            o.MinMv = FieldMilli(kEprAvsMinVoltage, pdo);
            o.MaxMv = FieldMilli(kEprAvsMaxVoltage, pdo);
            o.MaxMw = FieldMilli(kEprAvsPdp, pdo);
            // MaxMa is the current at the top voltage: a PDP of 140000 mW at 28000 mV gives 5000
            // mA.
            o.MaxMa = o.MaxMv > 0 ? int(o.MaxMw * 1000 / o.MaxMv) : 0;
            return o;
        case TPdoType::ReservedApdo:
            return o;
    }
    // For example, 20000 mV × 3000 mA / 1000 gives 60000 mW; the int64_t keeps the product from
    // overflowing int.
    o.MaxMw = int64_t{o.MaxMv} * o.MaxMa / 1000;
    return o;
}

// Without the object, only PPS or fixed can be guessed, so AVS, battery and variable requests are
// then read as fixed.
TRequestReading ReadRequest(uint32_t rdo, const uint32_t* pdo) {
    TRequestReading r;
    r.Rdo = rdo;
    r.Position = RdoObjectPosition(rdo);
    r.Mismatch = PdWordValue(kRdoCapabilityMismatch, rdo) != 0;
    r.EprCapable = PdWordValue(kRdoEprCapable, rdo) != 0;
    r.OfferKnown = pdo != nullptr;
    if (pdo) {
        r.Pdo = *pdo;
        r.PointedAt = PdoTypeOf(*pdo);
    } else {
        r.PointedAt = IsPpsRequest(rdo) ? TPdoType::SprPps : TPdoType::Fixed;
    }
    switch (r.PointedAt) {
        case TPdoType::SprPps:
            // Without the object, the voltage comes from kRdoPpsVoltageR30, the field the designed
            // PPS tree lines show.
            r.VoltageMv = pdo ? RdoPpsOutputVoltageMv(rdo) : FieldMilli(kRdoPpsVoltageR30, rdo);
            r.CurrentMa = RdoPpsOperatingCurrentMa(rdo);
            break;
        case TPdoType::SprAvs:
        case TPdoType::EprAvs:
            r.VoltageMv = RdoAvsOutputVoltageMv(rdo);
            r.CurrentMa = RdoAvsOperatingCurrentMa(rdo);
            break;
        case TPdoType::Battery: {
            r.PowerMw = FieldMilli(kRdoOperatingPower, rdo);
            r.MaxPowerMw = FieldMilli(kRdoMaxPower, rdo);
            // A battery contract is judged at the lowest voltage of its range (the most current).
            r.VoltageMv = pdo ? ReadPowerObject(*pdo).MinMv : 0;
            // For example, 30000 mW at a 10000 mV minimum gives 3000 mA, and 0 without the object.
            // The early return keeps PowerMw as the requested operating power rather than the
            // product below.
            r.CurrentMa = r.VoltageMv > 0 ? int(r.PowerMw * 1000 / r.VoltageMv) : 0;
            return r;
        }
        case TPdoType::Fixed:
        case TPdoType::Variable:
        case TPdoType::ReservedApdo:
            // A variable object's voltage is the top of its range. Without the object the voltage
            // is 0, and so is PowerMw.
            r.VoltageMv = pdo ? ReadPowerObject(*pdo).MaxMv : 0;
            r.CurrentMa = RdoOperatingCurrentMa(rdo);
            r.MaxCurrentMa = RdoMaxOperatingCurrentMa(rdo);
            break;
    }
    // For example, 9000 mV × 2000 mA gives 18000 mW.
    r.PowerMw = int64_t{r.VoltageMv} * r.CurrentMa / 1000;
    return r;
}

// Re-reads the object from q.Pdo. A PPS request can collect both VoltageOutside and CurrentAbove;
// every other type collects at most one breach.
std::vector<TRequestBreach> RequestBreaches(const TRequestReading& q) {
    std::vector<TRequestBreach> found;
    if (!q.OfferKnown) return found;
    const TPowerOffer o = ReadPowerObject(q.Pdo);
    const bool outside = q.VoltageMv < o.MinMv || q.VoltageMv > o.MaxMv;
    switch (q.PointedAt) {
        case TPdoType::SprPps:
            if (outside) found.push_back(TRequestBreach::VoltageOutside);
            if (q.CurrentMa > o.MaxMa) found.push_back(TRequestBreach::CurrentAbove);
            break;
        case TPdoType::SprAvs:
        case TPdoType::EprAvs:
            // The current allowed depends on the voltage, so it is judged only inside the range.
            if (outside) {
                found.push_back(TRequestBreach::VoltageOutside);
            } else if (q.CurrentMa > o.MaxMaAt(q.VoltageMv)) {
                found.push_back(TRequestBreach::CurrentAbove);
            }
            break;
        case TPdoType::Battery:
            if (q.PowerMw > o.MaxMw) found.push_back(TRequestBreach::PowerAbove);
            break;
        case TPdoType::Fixed:
        case TPdoType::Variable:
            if (q.CurrentMa > o.MaxMa) found.push_back(TRequestBreach::CurrentAbove);
            // A maximum current above the offer is allowed when the request sets Capability
            // Mismatch.
            if (q.MaxCurrentMa > o.MaxMa && !q.Mismatch) found.push_back(TRequestBreach::MaxCurrentAbove);
            break;
        case TPdoType::ReservedApdo:
            break;
    }
    return found;
}

// A heuristic of the program for requests whose offer it has not seen: the bits a fixed request keeps
// clear, and currents that a fixed request would give twice.
bool IsPpsRequest(uint32_t rdo) {
    // A fixed request leaves B22..20 clear and, as a rule, asks for the same operating and maximum
    // current; a PPS request's output voltage reaches into B20 and its B8..7 are reserved.
    const bool typeBitsSet = PdWordValue(pdf::kRdoReserved22R30, rdo) != 0;
    const bool currentsDiffer =
        PdWordValue(pdf::kRdoOperatingCurrent, rdo) != PdWordValue(pdf::kRdoMaxCurrent, rdo);
    const bool bits8And7Clear = PdWordValue(pdf::kRdoReserved8, rdo) == 0;
    // With B22..20 clear, a request with equal currents reads as fixed. One whose currents differ
    // reads as PPS only when B8..7 are both zero.
    return typeBitsSet || (currentsDiffer && bits8And7Clear);
}

// One decimal place. The APDO branch covers SPR PPS and both AVS types, and a reserved APDO gets a
// text of zeros; battery and variable objects get nothing.
std::optional<std::string> SourceCapabilityNote(uint32_t pdo) {
    const TPowerOffer o = ReadPowerObject(pdo);
    switch (PdoKind(pdo)) {
        case TPdoKind::Fixed:
            return FormatMilli(o.MaxMv, 1) + "V " + FormatMilli(o.MaxMa, 1) + "A";
        case TPdoKind::Apdo:
            return FormatMilli(o.MinMv, 1) + "-" + FormatMilli(o.MaxMv, 1) + "V " + FormatMilli(o.MaxMa, 1) +
                   "A";
        default:
            return std::nullopt;
    }
}

// Three shapes: voltage/current for adjustable types, maximum power then operating power for
// battery, and maximum current then operating current otherwise. A battery note needs the object,
// since the guess never yields battery.
std::string RequestNote(uint32_t rdo, const uint32_t* pdo) {
    const TRequestReading r = ReadRequest(rdo, pdo);
    if (r.Adjustable()) return FormatMilli(r.VoltageMv, 2) + "V/" + FormatMilli(r.CurrentMa, 2) + "A";
    if (r.PointedAt == TPdoType::Battery) {
        return FormatMilli(r.MaxPowerMw, 2) + "W/" + FormatMilli(r.PowerMw, 2) + "W";
    }
    return FormatMilli(r.MaxCurrentMa, 2) + "A/" + FormatMilli(r.CurrentMa, 2) + "A";
}

// The placeholder order differs per text, and the position is the RDO's full object position.
std::string RequestDescription(uint32_t rdo, const uint32_t* pdo, int language) {
    const TRequestReading r = ReadRequest(rdo, pdo);
    const std::string position = std::to_string(r.Position);
    switch (r.PointedAt) {
        case TPdoType::SprPps:
        case TPdoType::SprAvs:
        case TPdoType::EprAvs:
            return PickFilled(kAdjustableRequestText,
                              {r.PointedAt == TPdoType::SprPps ? "PPS" : "AVS", position,
                               FormatMilli(r.VoltageMv, 2), FormatMilli(r.CurrentMa, 2)},
                              language);
        case TPdoType::Battery:
            return PickFilled(kBatteryRequestText,
                              {FormatMilli(r.PowerMw, 2), position, FormatMilli(r.MaxPowerMw, 2)}, language);
        default:
            return PickFilled(kFixedRequestText,
                              {FormatMilli(r.CurrentMa, 2), position, FormatMilli(r.MaxCurrentMa, 2)},
                              language);
    }
}

// The same choice of kinds as SourceCapabilityNote, but with two decimals and "/" separators.
std::optional<std::string> CapabilityText(uint32_t pdo) {
    const TPowerOffer o = ReadPowerObject(pdo);
    switch (PdoKind(pdo)) {
        case TPdoKind::Fixed:
            return FormatMilli(o.MaxMv, 2) + "V/" + FormatMilli(o.MaxMa, 2) + "A";
        case TPdoKind::Apdo:
            return FormatMilli(o.MinMv, 2) + "-" + FormatMilli(o.MaxMv, 2) + "V/" + FormatMilli(o.MaxMa, 2) +
                   "A";
        default:
            return std::nullopt;
    }
}

}  // namespace tq
