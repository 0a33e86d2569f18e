#pragma once
// The CC-line decoder: edge times to BMC bit cells, 4b5b symbols, ordered sets, words and packets.
#include <cstdint>
#include <span>

#include "pd/decode_lists.h"

namespace tq {

// Runs the three passes over the edge times and appends to the (empty) lists.
void DecodeCapture(std::span<const int32_t> edgeTimes, TDecodeLists& lists);

}  // namespace tq
