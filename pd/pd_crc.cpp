/*
 * Computes the USB PD CRC-32 over a byte span or, through TPdCrc, from a header and data words fed
 * low byte first. Both paths share one compile-time table and one byte update step, start from all
 * ones and invert at the end.
 */
#include "pd/pd_crc.h"

#include <array>

namespace tq {
namespace {

// Reflected polynomial 0x04C11DB7, one entry per byte value.
constexpr std::array<uint32_t, 256> MakeCrcTable() {
    std::array<uint32_t, 256> table{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        // Eight shift steps per byte value: when the low bit is set, the right shift is followed
        // by an XOR with the reflected polynomial.
        for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
        table[i] = c;
    }
    return table;
}
constexpr std::array<uint32_t, 256> kCrcTable = MakeCrcTable();

uint32_t Update(uint32_t crc, uint8_t byte) {
    // The low byte of crc XOR the input byte picks the table entry, which is XORed into the other
    // 24 bits shifted down.
    return kCrcTable[(crc ^ byte) & 0xFF] ^ (crc >> 8);
}

}  // namespace

uint32_t PdCrc32(std::span<const uint8_t> bytes) {
    uint32_t crc = 0xFFFFFFFFu;
    for (uint8_t b : bytes) crc = Update(crc, b);
    return ~crc;
}

void TPdCrc::Add(uint32_t value, int bytes) {
    // Add(header, 2) feeds bits 7..0 and then 15..8, the little-endian order the message is sent
    // in.
    for (int b = 0; b < bytes; ++b) Crc_ = Update(Crc_, static_cast<uint8_t>(value >> (8 * b)));
}

uint32_t PdMessageCrc(uint16_t header, std::span<const uint32_t> words) {
    TPdCrc crc;
    crc.Add(header, 2);
    for (uint32_t word : words) crc.Add(word, 4);
    return crc.Value();
}

}  // namespace tq
