#pragma once
// The full decode of a Vendor_Defined message: the VDM header, and for structured VDMs the objects
// of Discover Identity (ID Header, Cert Stat, Product and the product-type VDOs), Discover SVIDs,
// Discover Modes, Enter/Exit Mode, Attention and the DisplayPort Status and Configure commands.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "pd/pd_fields.h"

namespace tq {

// A one-line reading of a VDM header, e.g. "Discover Identity ACK, SVID 0xFF00 (PD SID)".
std::string VdmSummary(uint32_t vdmHeader);

// Appends one node per object of a Vendor_Defined message sent on SOP kind sopKind (0 SOP,
// 1 SOP', 2 SOP''...). objects starts with the VDM header.
void AddVdmFields(std::vector<TPdField>& out, std::span<const uint32_t> objects, int sopKind);

}  // namespace tq
