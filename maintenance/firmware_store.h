#pragma once
// The firmware texts the program carries in its appended store (entries 3 and 4).
#include "maintenance/firmware_image.h"

namespace tq {

// Both texts decoded from the store; a missing or undecodable entry gives an empty text, so a
// build that packs no firmware gives FirmwareTexts::Empty().
FirmwareTexts LoadPackedFirmware();

}  // namespace tq
