#pragma once
// Deflate (RFC 1951) for samples that hold their value for long stretches: each run of a repeated
// unit (a one-byte logic sample, a four-byte analog sample) becomes the unit once and back-references
// to it, in one block with the fixed codes. Time goes with the number of runs, not with the bytes.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace tq {

// The raw deflate stream of data (unit 1 or 4; data's size a multiple of unit).
std::vector<uint8_t> RunDeflate(std::span<const uint8_t> data, size_t unit);

}  // namespace tq
