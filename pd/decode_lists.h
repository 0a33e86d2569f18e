#pragma once
// What the CC-line decoder finds in a capture: bit cells, symbols, words, notes and packets.
// The waveform view paints the first four lists over the trace; the packets feed the message list.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "misc/colour.h"
#include "pd/pd_header.h"

namespace tq {

// Packet times are in ticks of 0.1 us; a capture samples VBUS once per millisecond.
inline constexpr int kTicksPerVbusSample = 10000;

struct TBitCell {
    int32_t StartTick = 0;
    int32_t EndTick = 0;
    int8_t Kind = -1;  // 0 = bit 0, 1 = bit 1, -1 = invalid interval (never painted)
};

// What a painted segment is, so that nobody reads it back from its label or colour.
enum class TSegmentKind : uint8_t {
    Other,       // notes and anything not listed
    Preamble,    // symbols
    Symbol,      // a 4b5b symbol (data, K-code, EOP or an invalid one)
    OrderedSet,  // words: SOP*, Hard Reset, Cable Reset
    Header,      // words: the message header
    Object,      // words: a data object (or, in an extended message, four bytes of its data)
    Crc,         // words: the CRC word before the EOP
};

struct TWaveSegment {
    int32_t StartTick = 0;
    int32_t EndTick = 0;
    TColour Colour = 0;
    std::string Label;
    int32_t Value = 0;  // symbols: signed symbol code; words: header or 32-bit value, -1 for ordered sets
    TSegmentKind Kind = TSegmentKind::Other;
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
    std::array<uint32_t, 7> Objects = {};  // the first Head.ObjectCount are meaningful
    uint32_t Crc = 0;                      // messages: the CRC word as received
    bool CrcOk = false;                    // messages: Crc is the CRC-32 of the header and words received
    bool Recovered = false;                // read by the second pass, with windows measured from the line
    TPdHeader Head;                        // Header as read (Type None for resets); see SetHeader

    bool IsReset() const { return SopKind == kHardReset || SopKind == kCableReset; }
    int ObjectCount() const { return IsReset() ? 0 : Head.ObjectCount; }
    // Sets the header word and reads it (SopKind must be set before).
    void SetHeader(uint16_t header) {
        Header = header;
        Head = ReadPdHeader(header, SopKind);
    }
    bool Is(TPdMessageType type) const { return !IsReset() && Head.Type == type; }
};

struct TDecodeLists {
    std::vector<TBitCell> Bits;
    std::vector<TWaveSegment> Symbols;
    std::vector<TWaveSegment> Words;
    std::vector<TWaveSegment> Notes;
    std::vector<TPdPacket> Packets;
    int LastOffer = -1;  // the last Source_Capabilities among Packets: requests are read against it

    // Empties the lists and keeps their storage.
    void Clear() {
        Bits.clear();
        Symbols.clear();
        Words.clear();
        Notes.clear();
        Packets.clear();
        LastOffer = -1;
    }
};

}  // namespace tq
