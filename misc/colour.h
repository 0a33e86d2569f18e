#pragma once
#include <cstdint>

namespace tq {

// Colours are Windows colour values 0x00BBGGRR.
using TColour = int32_t;

}  // namespace tq
