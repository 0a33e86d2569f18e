#pragma once
// The object nodes of a Vendor Defined message: the VDM header and, for a Discover Identity ACK,
// the identity objects.
#include <cstdint>
#include <string_view>
#include <vector>

#include "pd/analysis_tree.h"

namespace tq {

// Appends the object nodes of a Vendor Defined packet (message type 15, at least one object) to the
// top-level nodes. For a Discover Identity ACK also sets tree.Identity.
void AddVdmNodes(TAnalysisTree& tree, const TPdPacket& packet);

// The only vendor the tree names: "Apple Inc" for 0x05AC, otherwise empty.
std::string_view VendorName(uint32_t vendorId);

}  // namespace tq
