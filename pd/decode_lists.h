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

// Where the reading of a damaged frame stopped, and why.
enum class TFrameStop : uint8_t {
    HeaderSymbol,  // a symbol of the header is no data symbol
    ObjectSymbol,  // a symbol of a data object or of the CRC is no data symbol (an early EOP too)
    LineEnded,     // the transmission ended (or broke off into invalid cells) before its EOP
    WrongCrc,      // read to its EOP, but only with windows measured from the line, and the CRC is wrong
};

// A transmission that starts with a preamble and an SOP ordered set but is no packet: a collision,
// a truncated frame or a broken symbol. What was read up to where the reading stopped.
struct TDamagedFrame {
    int32_t StartTick = 0;  // the preamble's start
    int32_t EndTick = 0;    // the end of the last symbol read
    int32_t SopKind = kSop;
    std::string SopName;
    bool HasHeader = false;
    uint16_t Header = 0;   // when HasHeader
    int Symbols = 0;       // symbols read after the preamble, the ordered set's four included
    int Words = 0;         // whole data words read after the header
    int32_t StopTick = 0;  // where the reading stopped
    TFrameStop Stop = TFrameStop::LineEnded;
};

struct TDecodeLists {
    std::vector<TBitCell> Bits;
    std::vector<TWaveSegment> Symbols;
    std::vector<TWaveSegment> Words;
    std::vector<TWaveSegment> Notes;
    std::vector<TPdPacket> Packets;
    // Frames that began like a message but gave no packet, in time order; shown only on request.
    std::vector<TDamagedFrame> Damaged;
    int LastOffer = -1;  // the last Source_Capabilities among Packets: requests are read against it
    // Why the decoder stopped before the capture's end (empty when it read it all): the lists hold what
    // came before, and the checker and the command line say so.
    std::string Fault;

    // Empties the lists and keeps their storage.
    void Clear() {
        Bits.clear();
        Symbols.clear();
        Words.clear();
        Notes.clear();
        Packets.clear();
        Damaged.clear();
        LastOffer = -1;
        Fault.clear();
    }
};

}  // namespace tq
