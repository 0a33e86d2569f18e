#pragma once
// The full decode's tables of the message header, the extended message header and the 32-bit data
// objects: power objects of sources and sinks, request objects, and the objects of the other data
// messages. One table per object kind.
#include <cstdint>
#include <string>

#include "pd/pd_fields.h"
#include "pd/pd_header.h"
#include "pd/power_objects.h"

namespace tq {

// The extended message header (the first two bytes of an extended message's data).
TPdTable PdExtendedHeaderTable();

// The table of a power object of a source (Source_Capabilities, EPR_Source_Capabilities) or of a
// sink (Sink_Capabilities, EPR_Sink_Capabilities).
TPdTable PdoTable(uint32_t pdo, bool sink);
// One-line reading of a power object, e.g. "Fixed 20.00 V 5.00 A" or "EPR AVS 15.00-48.00 V 140 W".
std::string PdoSummary(uint32_t pdo);

// Request objects, by the kind of the power object they point at.
TPdTable RequestTable(TPdoType pointedAt);
// One-line reading of a request for that kind, e.g. "position 2, 3.00 A (max 3.00 A)".
std::string RequestSummary(uint32_t rdo, TPdoType pointedAt);
// Object Position (1..7 SPR, 8..13 EPR).
inline int RequestPosition(uint32_t rdo) {
    return RdoObjectPosition(rdo);
}

// Objects of the other data messages.
TPdTable BistTable();
TPdTable BatteryStatusTable();
TPdTable AlertTable();
TPdTable CountryCodeTable();
TPdTable EnterUsbTable();
TPdTable EprModeTable();
TPdTable SourceInfoTable();
TPdTable RevisionTable();

}  // namespace tq

namespace tq {

// The node of a power object at a 1-based position: "PDO n", its hex value, its summary, its fields.
TPdField PdoNode(int position, uint32_t pdo, bool sink);

}  // namespace tq
