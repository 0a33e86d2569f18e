#pragma once
// The full decode of an extended message's data block, once it is whole: one table per block kind
// (Source_Capabilities_Extended, Status, Battery_Capabilities, PPS_Status, Sink_Capabilities_Extended
// ...), power objects for EPR_Source_Capabilities and EPR_Sink_Capabilities, text and bytes for the
// rest.
#include <cstdint>
#include <span>
#include <vector>

#include "pd/pd_fields.h"
#include "pd/pd_header.h"

namespace tq {

// The table of fixed fields at the start of an extended message's data block (empty for blocks read
// otherwise: power objects, country codes, security and firmware update blocks).
TPdTable ExtendedFieldTable(TPdMessageType type);

// Appends the nodes of the data block of an extended message of type `type`.
void AddExtendedFields(std::vector<TPdField>& out, int type, std::span<const uint8_t> data);

// The data block as 32-bit little-endian words, the last one padded with zero bytes.
std::vector<uint32_t> DataWords(std::span<const uint8_t> data);

}  // namespace tq
