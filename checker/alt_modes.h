#pragma once
// The checker's reading of alternate-mode traffic: the structured VDMs after the power contract
// (discovery, DisplayPort and Thunderbolt 3 entry, DisplayPort status and configuration) and USB4 entry
// by Enter_USB. It adds the findings of the VDM rules (order, object position, initiator, response
// times, BUSY and NAK handling, pin assignments and cables) and says in one line what was reached, or
// where it stopped and why.
#include <optional>

#include "checker/check_context.h"

namespace tq {

// None when the capture holds no alternate-mode traffic (a Discover Identity alone is none: chargers
// and cables answer it too).
std::optional<TAltModeFacts> CheckAltModes(const TCheckContext& c);

}  // namespace tq
