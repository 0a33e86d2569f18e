#pragma once
// Fields of power data objects (PDO) and request data objects (RDO), and the one-line summaries made
// of them: the notes painted over the objects, the capability-list texts and the request description.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "misc/text.h"
#include "pd/power_fields.h"

namespace tq {

// PDO kind, bits 31..30.
enum class TPdoKind : int { Fixed = 0, Battery = 1, Variable = 2, Apdo = 3 };

inline TPdoKind PdoKind(uint32_t pdo) {
    return static_cast<TPdoKind>(PdWordValue(pdf::kPdoKind, pdo));
}

// What a power object offers, by kind and, for an APDO, its APDO type.
enum class TPdoType : int { Fixed, Battery, Variable, SprPps, EprAvs, SprAvs, ReservedApdo };
TPdoType PdoTypeOf(uint32_t pdo);
// The kind and APDO type bits that make an object of type, every other field 0 (the encoders start
// from it, and tables are picked by it).
uint32_t PdoOfType(TPdoType type);
// "Fixed", "Battery", "Variable", "SPR PPS", "EPR AVS", "SPR AVS", "Reserved APDO".
std::string_view PdoTypeName(TPdoType type);
// True for the programmable and adjustable supplies (SPR PPS, SPR AVS, EPR AVS).
inline bool IsAdjustable(TPdoType type) {
    return type == TPdoType::SprPps || type == TPdoType::SprAvs || type == TPdoType::EprAvs;
}

inline int FieldMilli(const TPdBits& field, uint32_t word) {
    return static_cast<int>(PdWordMilli(field, word));
}

// Fixed PDO: voltage and maximum current (a sink's operational current lies in the same bits).
inline int FixedPdoVoltageMv(uint32_t pdo) {
    return FieldMilli(pdf::kFixedVoltage, pdo);
}
inline int FixedPdoMaxCurrentMa(uint32_t pdo) {
    return FieldMilli(pdf::kFixedMaxCurrent, pdo);
}
// SPR PPS APDO: maximum and minimum voltage, maximum current.
inline int ApdoMaxVoltageMv(uint32_t pdo) {
    return FieldMilli(pdf::kPpsMaxVoltage, pdo);
}
inline int ApdoMinVoltageMv(uint32_t pdo) {
    return FieldMilli(pdf::kPpsMinVoltage, pdo);
}
inline int ApdoMaxCurrentMa(uint32_t pdo) {
    return FieldMilli(pdf::kPpsMaxCurrent, pdo);
}

// RDO: object position, bits 31..28 (1..7 SPR, 8..13 EPR).
inline int RdoObjectPosition(uint32_t rdo) {
    return static_cast<int>(PdWordValue(pdf::kRdoPosition, rdo));
}
// Fixed request: operating current and maximum operating current.
inline int RdoOperatingCurrentMa(uint32_t rdo) {
    return FieldMilli(pdf::kRdoOperatingCurrent, rdo);
}
inline int RdoMaxOperatingCurrentMa(uint32_t rdo) {
    return FieldMilli(pdf::kRdoMaxCurrent, rdo);
}
// PPS request: output voltage (20 mV) and operating current.
inline int RdoPpsOutputVoltageMv(uint32_t rdo) {
    return FieldMilli(pdf::kRdoPpsVoltage, rdo);
}
inline int RdoPpsOperatingCurrentMa(uint32_t rdo) {
    return FieldMilli(pdf::kRdoPpsCurrent, rdo);
}
// AVS request: output voltage (25 mV) and operating current.
inline int RdoAvsOutputVoltageMv(uint32_t rdo) {
    return FieldMilli(pdf::kRdoAvsVoltage, rdo);
}
inline int RdoAvsOperatingCurrentMa(uint32_t rdo) {
    return FieldMilli(pdf::kRdoAvsCurrent, rdo);
}

// What one power object offers: its voltage range (a fixed supply's is one voltage), the most current
// it gives there and its power. Battery objects give power, not current; EPR AVS objects give a PDP
// and the current follows from it at each voltage.
struct TPowerOffer {
    TPdoType Type = TPdoType::Fixed;
    int MinMv = 0;
    int MaxMv = 0;
    int MaxMa = 0;      // at MaxMv for an EPR AVS (PDP / voltage); 0 for a battery object
    int64_t MaxMw = 0;  // the most power it gives
    bool Epr = false;   // an EPR object (EPR AVS; fixed objects are EPR by their position)
    // SPR AVS: the current up to 15 V and above 15 V (0: no range above 15 V).
    int MaxMaTo15V = 0;
    int MaxMaAbove15V = 0;
    // The most current at a voltage inside the range (AVS: by range, or by PDP and never above the
    // 5 A that EPR carries).
    int MaxMaAt(int mv) const;
};
TPowerOffer ReadPowerObject(uint32_t pdo);

// A request read as the kind of the object it points at (or, without that object, by its own look).
struct TRequestReading {
    int Position = 0;
    TPdoType PointedAt = TPdoType::Fixed;
    bool OfferKnown = false;  // read against the object it points at
    uint32_t Rdo = 0;
    uint32_t Pdo = 0;        // the object pointed at (OfferKnown)
    int VoltageMv = 0;       // fixed/variable: the object's voltage; PPS/AVS: the requested voltage
    int CurrentMa = 0;       // operating current (battery: power / voltage)
    int MaxCurrentMa = 0;    // fixed/variable: the maximum operating current
    int64_t PowerMw = 0;     // battery: operating power; the others: voltage × current
    int64_t MaxPowerMw = 0;  // battery: the maximum operating power
    bool Mismatch = false;
    bool EprCapable = false;  // the sink can enter EPR Mode (bit 22)
    bool Epr() const { return Position >= 8 || PointedAt == TPdoType::EprAvs; }
    bool Adjustable() const { return IsAdjustable(PointedAt); }
};
// pdo: the object the request points at, when the offer was seen.
TRequestReading ReadRequest(uint32_t rdo, const uint32_t* pdo);

// How a request breaks the object it points at. These are the rules a source applies before it
// accepts (the virtual charger) and the checker applies after it, so both hold them from here. The
// figures: VoltageOutside the requested voltage against the object's range, CurrentAbove the
// operating current against MaxMaAt(voltage), MaxCurrentAbove a fixed or variable request's maximum
// current (allowed with Capability Mismatch) against MaxMa, PowerAbove a battery request's power
// against MaxMw.
enum class TRequestBreach : uint8_t { VoltageOutside, CurrentAbove, MaxCurrentAbove, PowerAbove };
// Nothing when the request fits its object or when the object is not known.
std::vector<TRequestBreach> RequestBreaches(const TRequestReading& request);

// The program's one test for a PPS request (the description, the note and the analysis tree use it):
// bits 22..20 not all zero, or bits 9..0 differ from bits 19..10 while bits 8..7 are both zero.
bool IsPpsRequest(uint32_t rdo);

// Note over a Source Capabilities object: Fixed "%0.1fV %0.1fA", APDO "%0.1f-%0.1fV %0.1fA"
// (minimum, maximum, current); Battery and Variable objects get none.
std::optional<std::string> SourceCapabilityNote(uint32_t pdo);

// Note over a Request's object: PPS and AVS "%0.2fV/%0.2fA" (voltage, current); fixed "%0.2fA/%0.2fA"
// (maximum operating current first, operating current second). pdo: the object it points at, when
// the capture holds the offer; without it the request is read by its own look (IsPpsRequest).
std::string RequestNote(uint32_t rdo, const uint32_t* pdo = nullptr);

// Description of a Request message from its object, e.g. "PPS请求4档5.00V/3.00A",
// "AVS请求2档15.00V/3.00A", "请求1.50A取自1档3.00A" or, for a battery, "请求15.00W取自3档30.00W". The
// kind comes from the object it points at (pdo), by its own look when the offer was not seen.
std::string RequestDescription(uint32_t rdo, const uint32_t* pdo = nullptr, int language = CurrentLanguage);

// Capability-list text of a PDO: Fixed "5.00V/3.00A", APDO "3.30-21.00V/3.00A" (AVS: its voltage range
// and the current at its top voltage); Battery and Variable objects get no entry.
std::optional<std::string> CapabilityText(uint32_t pdo);

}  // namespace tq
