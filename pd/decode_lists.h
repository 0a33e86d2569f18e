#pragma once
// What the CC-line decoder finds in a capture: bit cells, symbols, words, notes and packets.
// The waveform view paints the first four lists over the trace; the packets feed the message list.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "misc/colour.h"

namespace tq {

// Packet times are in ticks of 0.1 us; a capture samples VBUS once per millisecond.
inline constexpr int kTicksPerVbusSample = 10000;

struct TBitCell {
    int32_t StartTick = 0;
    int32_t EndTick = 0;
    int8_t Kind = -1;  // 0 = bit 0, 1 = bit 1, -1 = invalid interval (never painted)
};

struct TWaveSegment {
    int32_t StartTick = 0;
    int32_t EndTick = 0;
    TColour Colour = 0;
    std::string Label;
    int32_t Value = 0;  // symbols: signed symbol code; words: header or 32-bit value, -1 for ordered sets
};

enum TSopKind : int32_t {
    kSop = 0,
    kSopPrime = 1,
    kSopDoublePrime = 2,
    kSopPrimeDebug = 3,
    kSopDoublePrimeDebug = 4,
    kHardReset = 5,
    kCableReset = 6,
};

struct TPdPacket {
    int32_t StartTick = 0;
    int32_t EndTick = 0;
    TColour Colour = 0x44DC4D;
    std::string TypeName;
    std::string Description;
    std::string SopName;
    int32_t SopKind = kSop;
    uint16_t Header = 0;                   // not meaningful for resets
    std::array<uint32_t, 7> Objects = {};  // the first (Header >> 12) & 7 are meaningful
    uint32_t Crc = 0;                      // messages: the CRC word as received
    bool CrcOk = false;                    // messages: Crc is the CRC-32 of the header and words received
    bool Recovered = false;                // read by the second pass, with windows measured from the line

    bool IsReset() const { return SopKind == kHardReset || SopKind == kCableReset; }
    int ObjectCount() const { return IsReset() ? 0 : (Header >> 12) & 7; }
};

struct TDecodeLists {
    std::vector<TBitCell> Bits;
    std::vector<TWaveSegment> Symbols;
    std::vector<TWaveSegment> Words;
    std::vector<TWaveSegment> Notes;
    std::vector<TPdPacket> Packets;

    // Empties the lists and keeps their storage.
    void Clear() {
        Bits.clear();
        Symbols.clear();
        Words.clear();
        Notes.clear();
        Packets.clear();
    }
};

}  // namespace tq
