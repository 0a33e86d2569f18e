#include "pd/vendor_nodes.h"

namespace tq {

void AddVdmNodes(TAnalysisTree&, const TPdPacket&) {}

std::string_view VendorName(uint32_t vendorId) {
    return vendorId == 0x05AC ? "Apple Inc" : "";
}

}  // namespace tq
