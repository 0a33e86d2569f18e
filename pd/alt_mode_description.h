#pragma once
// What the message list says about alternate-mode and USB4 entry traffic beyond the command's name:
// the DisplayPort pins offered and configured, the DisplayPort status, the Thunderbolt 3 modes and
// Enter_USB's mode and cable.
#include <cstdint>
#include <span>
#include <string>

namespace tq {

// The words after "<command> : <type>" of a DisplayPort or Thunderbolt 3 structured VDM (objects
// start with the VDM header), or empty when the command type alone says it all. sopKind: where it was
// sent (0 SOP, 1 SOP', 2 SOP'').
std::string AltModeVdmDetail(std::span<const uint32_t> objects, int sopKind);

// The short name of a DisplayPort SVID-specific command ("DP Status Update", "DP Configure"); empty for
// any other header.
std::string AltModeCommandName(uint32_t vdmHeader);

// "USB4, USB4 Gen3 cable": the mode and the cable an Enter_USB Data Object asks for.
std::string EnterUsbDetail(uint32_t eudo);

}  // namespace tq
