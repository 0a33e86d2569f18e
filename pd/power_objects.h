#pragma once
// Fields of power data objects (PDO) and request data objects (RDO), and the one-line summaries made
// of them: the notes painted over the objects, the capability-list texts and the request description.
#include <cstdint>
#include <optional>
#include <string>

namespace tq {

// PDO kind, bits 31..30.
enum class TPdoKind : int { Fixed = 0, Battery = 1, Variable = 2, Apdo = 3 };

inline TPdoKind PdoKind(uint32_t pdo) {
    return static_cast<TPdoKind>(pdo >> 30);
}

// Fixed PDO: voltage, bits 19..10 × 50 mV.
inline int FixedPdoVoltageMv(uint32_t pdo) {
    return static_cast<int>((pdo >> 10) & 0x3FF) * 50;
}
// Fixed PDO: maximum current, bits 9..0 × 10 mA.
inline int FixedPdoMaxCurrentMa(uint32_t pdo) {
    return static_cast<int>(pdo & 0x3FF) * 10;
}
// APDO: maximum voltage, bits 24..17 × 100 mV.
inline int ApdoMaxVoltageMv(uint32_t pdo) {
    return static_cast<int>((pdo >> 17) & 0xFF) * 100;
}
// APDO: minimum voltage, bits 15..8 × 100 mV.
inline int ApdoMinVoltageMv(uint32_t pdo) {
    return static_cast<int>((pdo >> 8) & 0xFF) * 100;
}
// APDO: maximum current, bits 6..0 × 50 mA.
inline int ApdoMaxCurrentMa(uint32_t pdo) {
    return static_cast<int>(pdo & 0x7F) * 50;
}

// RDO: object position, bits 30..28.
inline int RdoObjectPosition(uint32_t rdo) {
    return static_cast<int>((rdo >> 28) & 7);
}
// Fixed request: operating current, bits 19..10 × 10 mA.
inline int RdoOperatingCurrentMa(uint32_t rdo) {
    return static_cast<int>((rdo >> 10) & 0x3FF) * 10;
}
// Fixed request: maximum operating current, bits 9..0 × 10 mA.
inline int RdoMaxOperatingCurrentMa(uint32_t rdo) {
    return static_cast<int>(rdo & 0x3FF) * 10;
}
// PPS request: output voltage, bits 19..9 × 20 mV.
inline int RdoPpsOutputVoltageMv(uint32_t rdo) {
    return static_cast<int>((rdo >> 9) & 0x7FF) * 20;
}
// PPS request: operating current, bits 6..0 × 50 mA.
inline int RdoPpsOperatingCurrentMa(uint32_t rdo) {
    return static_cast<int>(rdo & 0x7F) * 50;
}

// The program's one test for a PPS request (the description, the note and the analysis tree use it):
// bits 22..20 not all zero, or bits 9..0 differ from bits 19..10 while bits 8..7 are both zero.
bool IsPpsRequest(uint32_t rdo);

// Note over a Source Capabilities object: Fixed "%0.1fV %0.1fA", APDO "%0.1f-%0.1fV %0.1fA"
// (minimum, maximum, current); Battery and Variable objects get none.
std::optional<std::string> SourceCapabilityNote(uint32_t pdo);

// Note over a Request's object: PPS "%0.2fV/%0.2fA" (voltage, current); fixed "%0.2fA/%0.2fA"
// (maximum operating current first, operating current second).
std::string RequestNote(uint32_t rdo);

// Description of a Request message from its object, e.g. "PPS请求4档5.00V/3.00A" or
// "请求1.50A取自1档3.00A".
std::string RequestDescription(uint32_t rdo);

// Capability-list text of a PDO: Fixed "5.00V/3.00A", APDO "3.30-21.00V/3.00A"; Battery and
// Variable objects get no entry.
std::optional<std::string> CapabilityText(uint32_t pdo);

}  // namespace tq
