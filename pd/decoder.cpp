#include "pd/decoder.h"

namespace tq {

void DecodeCapture(std::span<const int32_t>, TDecodeLists&) {}

}  // namespace tq
