#pragma once
// The LZHUF packer: makes the containers that LzhufDecode reads. Used by the build tools that pack
// the program's pictures, text tables and firmware, and by tq740-cli.
#include <cstdint>
#include <span>
#include <vector>

namespace tq {

// The container (10 zero bytes, the size, the bit stream) for the bytes.
std::vector<uint8_t> LzhufPack(std::span<const uint8_t> bytes);

}  // namespace tq
