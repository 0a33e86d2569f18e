#pragma once
// The CRC-32 of a USB PD message: over the header and data object bytes as transmitted (little-endian),
// sent as the word after the last object with its low byte first.
#include <cstdint>
#include <span>

namespace tq {

uint32_t PdCrc32(std::span<const uint8_t> bytes);

// The CRC-32 built up value by value.
class TPdCrc {
public:
    // The low `bytes` bytes of value, low byte first.
    void Add(uint32_t value, int bytes);
    uint32_t Value() const { return ~Crc_; }

private:
    uint32_t Crc_ = 0xFFFFFFFFu;
};

// The CRC-32 of a header and the 32-bit words received after it.
uint32_t PdMessageCrc(uint16_t header, std::span<const uint32_t> words);

}  // namespace tq
