#include "pd/decoder.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <iterator>
#include <optional>
#include <utility>

#include "pd/bit_recovery.h"
#include "pd/message_catalogue.h"
#include "pd/pd_crc.h"
#include "pd/power_objects.h"

namespace tq {
namespace {

// Interval limits in ticks: up to a half bit, and a full bit.
constexpr int32_t kMaxHalfBit = 27;
constexpr int32_t kMinFullBit = 28;
constexpr int32_t kMaxFullBit = 50;
// A preamble is a run of alternating cells longer than this.
constexpr int kMinPreambleRun = 51;
// The second reading accepts a shorter run: a transmitter's first cells are often lost or broken.
constexpr int kMinRecoveredPreambleRun = 20;
// A transmission is read again only when it has this many intervals: a short preamble, an ordered
// set, a header, a CRC and an EOP.
constexpr size_t kMinRecoveredIntervals = 100;

constexpr TColour kPreambleColour = 0x5180F7;
constexpr TColour kSymbolColour = 0x43DC4D;
constexpr TColour kOrderedSetColour = 0x3EADFB;
constexpr TColour kHeaderColour = 0x45C5F6;
constexpr TColour kObjectColour = 0x4FE9FC;
constexpr TColour kCrcColour = 0x40EFCD;
constexpr TColour kPacketColour = 0x44DC4D;

constexpr int8_t kInvalidCell = -1;

// Symbol codes: data symbols 0..15, K-codes the negative of their 5-bit value, anything else -1.
constexpr int32_t kCodeSync1 = -24;
constexpr int32_t kCodeSync2 = -17;
constexpr int32_t kCodeSync3 = -6;
constexpr int32_t kCodeRst1 = -7;
constexpr int32_t kCodeRst2 = -25;
constexpr int32_t kCodeEop = -13;
constexpr int32_t kCodeReserved = -1;

struct SymbolInfo {
    int32_t Code;
    std::string_view Label;
};

// By 5-bit value, first received bit = bit 0.
constexpr std::array<SymbolInfo, 32> MakeSymbolTable() {
    std::array<SymbolInfo, 32> table{};
    for (auto& entry : table) entry = {kCodeReserved, "Reserved"};
    constexpr std::array<uint8_t, 16> fourBFiveB = {0x1E, 0x09, 0x14, 0x15, 0x0A, 0x0B, 0x0E, 0x0F,
                                                    0x12, 0x13, 0x16, 0x17, 0x1A, 0x1B, 0x1C, 0x1D};
    constexpr std::string_view digits[16] = {"0", "1", "2", "3", "4", "5", "6", "7",
                                             "8", "9", "A", "B", "C", "D", "E", "F"};
    for (int nibble = 0; nibble < 16; ++nibble) table[fourBFiveB[nibble]] = {nibble, digits[nibble]};
    table[24] = {kCodeSync1, "SYNC1"};
    table[17] = {kCodeSync2, "SYNC2"};
    table[6] = {kCodeSync3, "SYNC3"};
    table[7] = {kCodeRst1, "RST1"};
    table[25] = {kCodeRst2, "RST2"};
    table[13] = {kCodeEop, "EOP"};
    return table;
}
constexpr std::array<SymbolInfo, 32> kSymbolTable = MakeSymbolTable();

struct OrderedSet {
    std::array<int32_t, 4> Codes;
    int32_t SopKind;
    std::string_view Label;
};
constexpr std::array<OrderedSet, 7> kOrderedSets = {{
    {{kCodeSync1, kCodeSync1, kCodeSync1, kCodeSync2}, kSop, "SOP"},
    {{kCodeSync1, kCodeSync1, kCodeSync3, kCodeSync3}, kSopPrime, "SOP'"},
    {{kCodeSync1, kCodeSync3, kCodeSync1, kCodeSync3}, kSopDoublePrime, "SOP\""},
    {{kCodeSync1, kCodeRst2, kCodeRst2, kCodeSync3}, kSopPrimeDebug, "SOP'_Debug"},
    {{kCodeSync1, kCodeRst2, kCodeSync3, kCodeSync2}, kSopDoublePrimeDebug, "SOP\"_Debug"},
    {{kCodeRst1, kCodeRst1, kCodeRst1, kCodeRst2}, kHardReset, "Hard Reset"},
    {{kCodeRst1, kCodeSync1, kCodeRst1, kCodeSync3}, kCableReset, "Cable Reset"},
}};

bool IsData(const TWaveSegment& symbol) {
    return symbol.Value >= 0 && symbol.Value <= 15;
}

// Writes value as `digits` uppercase hex digits after prefix, without a heap allocation for the
// short labels of this file.
std::string HexLabel(std::string_view prefix, uint32_t value, int digits) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    char text[24];
    size_t n = prefix.copy(text, 12);
    for (int i = digits - 1; i >= 0; --i) text[n++] = kHex[(value >> (4 * i)) & 0xF];
    return std::string(text, n);
}

std::string ObjectLabel(int index, uint32_t value) {
    char prefix[16];
    prefix[0] = '[';
    char* end = std::to_chars(prefix + 1, prefix + sizeof prefix - 1, index).ptr;
    *end++ = ']';
    return HexLabel(std::string_view(prefix, static_cast<size_t>(end - prefix)), value, 8);
}

// Interval from edge a to edge b. Times of a damaged capture may wrap past 2^31; the difference
// wraps with them, as the instrument's own arithmetic does.
inline int32_t Interval(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(b) - static_cast<uint32_t>(a));
}

// Where the transmissions of a capture end: the edges followed by an interval longer than a bit, and
// the edges followed by one that runs backwards (a damaged capture). The first reading finds both on
// its way, so the second need not look at every interval again.
struct TTransmissionEnds {
    std::vector<size_t> Gaps;
    std::vector<size_t> Backwards;
};

// Pass 1: intervals between edges to bit cells.
void EdgesToBits(std::span<const int32_t> edges, std::vector<TBitCell>& bits, TTransmissionEnds& ends) {
    const size_t n = edges.size();
    bits.reserve(n);
    size_t i = 0;
    while (i + 1 < n) {
        const int32_t d = Interval(edges[i], edges[i + 1]);
        // One unsigned test keeps the common path short: it is true for long and for backward intervals.
        if (static_cast<uint32_t>(d) > static_cast<uint32_t>(kMaxFullBit)) {
            if (d > kMaxFullBit) {
                ends.Gaps.push_back(i);
                bits.push_back({0, 0, kInvalidCell});
                i += 1;
                continue;
            }
            ends.Backwards.push_back(i);
        }
        if (d >= kMinFullBit) {
            bits.push_back({edges[i], edges[i + 1], 0});
            i += 1;
        } else if (i + 2 < n && Interval(edges[i + 1], edges[i + 2]) >= 0 &&
                   Interval(edges[i + 1], edges[i + 2]) <= kMaxHalfBit) {
            bits.push_back({edges[i], edges[i + 2], 1});
            i += 2;
        } else {
            bits.push_back({0, 0, kInvalidCell});
            i += 1;
        }
    }
}

// Pass 2: bit cells to the preamble and 5-bit symbols.
void BitsToSymbols(const std::vector<TBitCell>& bits, std::vector<TWaveSegment>& symbols,
                   int minPreambleRun = kMinPreambleRun) {
    enum { kHunting, kPreamble, kSymbols } state = kHunting;
    const size_t n = bits.size();
    symbols.reserve(n / 5 + 16);
    size_t first = 0;
    size_t last = 0;
    int run = 0;
    uint32_t shift = 0;
    int bitCount = 0;
    int32_t symbolStart = 0;
    size_t k = 0;
    while (k + 1 < n) {
        const TBitCell& cell = bits[k];
        const TBitCell& next = bits[k + 1];
        switch (state) {
            case kHunting:
                if (cell.Kind == 1 && next.Kind == 0) {
                    first = last = k;
                    run = 1;
                    state = kPreamble;
                }
                ++k;
                break;
            case kPreamble:
                if (cell.Kind == 0 && next.Kind == 1) {
                    last = k + 1;
                    run += 2;
                    k += 2;
                } else if (cell.Kind == kInvalidCell || next.Kind == kInvalidCell) {
                    state = kHunting;
                    k += 2;
                } else if (run < minPreambleRun) {
                    ++k;
                } else {
                    symbols.push_back({bits[first].StartTick, bits[last].EndTick, kPreambleColour, "Preamble",
                                       kCodeReserved, TSegmentKind::Preamble});
                    bitCount = 0;
                    state = kSymbols;  // cell k is the first bit of the first symbol
                }
                break;
            case kSymbols:
                if (cell.Kind == kInvalidCell) {
                    state = kHunting;
                    ++k;
                    break;
                }
                shift = (shift >> 1) | (static_cast<uint32_t>(cell.Kind) << 4);
                if (bitCount == 0) symbolStart = cell.StartTick;
                if (++bitCount == 5) {
                    const SymbolInfo& info = kSymbolTable[shift];
                    symbols.push_back({symbolStart, cell.EndTick, kSymbolColour, std::string(info.Label),
                                       info.Code, TSegmentKind::Symbol});
                    bitCount = 0;
                    if (info.Code == kCodeEop) state = kHunting;
                }
                ++k;
                break;
        }
    }
}

const OrderedSet* MatchOrderedSet(const TWaveSegment* s) {
    for (const OrderedSet& set : kOrderedSets) {
        if (s[0].Value == set.Codes[0] && s[1].Value == set.Codes[1] && s[2].Value == set.Codes[2] &&
            s[3].Value == set.Codes[3]) {
            return &set;
        }
    }
    return nullptr;
}

// The packet just added ends with the last word, its CRC: it covers the header and every word
// received between them, whatever count the header gives.
void CheckCrc(TDecodeLists& lists, size_t headerIndex) {
    const std::vector<TWaveSegment>& words = lists.Words;
    TPdCrc crc;
    crc.Add(static_cast<uint32_t>(words[headerIndex].Value), 2);
    for (size_t w = headerIndex + 1; w + 1 < words.size(); ++w)
        crc.Add(static_cast<uint32_t>(words[w].Value), 4);
    TPdPacket& packet = lists.Packets.back();
    packet.Crc = static_cast<uint32_t>(words.back().Value);
    packet.CrcOk = crc.Value() == packet.Crc;
}

// The frame being read since its SOP, kept as a damaged frame if no packet comes of it.
struct TOpenFrame {
    bool Open = false;
    TDamagedFrame Frame;

    void Begin(int32_t startTick, int32_t endTick, const OrderedSet& set) {
        Open = true;
        Frame = TDamagedFrame{};
        Frame.StartTick = startTick;
        Frame.EndTick = endTick;
        Frame.SopKind = set.SopKind;
        Frame.SopName = std::string(set.Label);
        Frame.Symbols = 4;
    }
    void Read(const TWaveSegment& symbol) {
        ++Frame.Symbols;
        Frame.EndTick = symbol.EndTick;
    }
    // The reading stopped at `at` (nullptr: the symbols ended): a symbol that is no data, or the
    // next transmission's preamble when this one broke off.
    void Stop(const TWaveSegment* at, TFrameStop stop, std::vector<TDamagedFrame>& damaged) {
        if (!Open) return;
        Open = false;
        const bool ended = at == nullptr || at->Kind == TSegmentKind::Preamble;
        Frame.Stop = ended ? TFrameStop::LineEnded : stop;
        Frame.StopTick = ended ? Frame.EndTick : at->StartTick;
        damaged.push_back(std::move(Frame));
    }
};

// Pass 3: symbols to ordered sets, headers, data objects, CRC words and packets.
void SymbolsToPackets(TDecodeLists& lists) {
    const std::vector<TWaveSegment>& symbols = lists.Symbols;
    std::vector<TWaveSegment>& words = lists.Words;
    const size_t n = symbols.size();
    words.reserve(n / 8 + 16);
    int state = 0;  // 0 hunting, 1 header, 2..9 the nibbles of a word
    int32_t packetStart = 0;
    int32_t sopKind = 0;
    size_t headerIndex = 0;
    uint32_t accumulator = 0;
    int objectCount = 0;
    TOpenFrame frame;
    size_t k = 0;
    while (k + 1 < n) {
        const TWaveSegment& symbol = symbols[k];
        if (state == 0) {
            const OrderedSet* set = k + 3 < n ? MatchOrderedSet(&symbols[k]) : nullptr;
            if (set == nullptr) {
                ++k;
                continue;
            }
            packetStart = symbols[k > 0 ? k - 1 : k].StartTick;
            sopKind = set->SopKind;
            const int32_t end = symbols[k + 3].EndTick;
            words.push_back({symbol.StartTick, end, kOrderedSetColour, std::string(set->Label), -1,
                             TSegmentKind::OrderedSet});
            if (sopKind == kHardReset || sopKind == kCableReset) {
                AddResetPacket(lists, packetStart, end, sopKind, set->Label);
            } else {
                state = 1;
                frame.Begin(packetStart, end, *set);
            }
            k += 4;
        } else if (state == 1) {
            size_t data = 0;
            while (data < 4 && k + data < n && IsData(symbols[k + data])) ++data;
            if (data < 4) {
                for (size_t j = 0; j < data; ++j) frame.Read(symbols[k + j]);
                frame.Stop(k + data < n ? &symbols[k + data] : nullptr, TFrameStop::HeaderSymbol,
                           lists.Damaged);
                state = 0;
                ++k;
                continue;
            }
            const uint32_t header = static_cast<uint32_t>(symbols[k].Value) |
                                    static_cast<uint32_t>(symbols[k + 1].Value) << 4 |
                                    static_cast<uint32_t>(symbols[k + 2].Value) << 8 |
                                    static_cast<uint32_t>(symbols[k + 3].Value) << 12;
            headerIndex = words.size();
            words.push_back({symbol.StartTick, symbols[k + 3].EndTick, kHeaderColour,
                             HexLabel("H:", header, 4), static_cast<int32_t>(header), TSegmentKind::Header});
            for (size_t j = 0; j < 4; ++j) frame.Read(symbols[k + j]);
            frame.Frame.HasHeader = true;
            frame.Frame.Header = static_cast<uint16_t>(header);
            accumulator = 0;
            objectCount = 0;
            state = 2;
            k += 4;
        } else {
            if (!IsData(symbol)) {
                frame.Stop(&symbol, TFrameStop::ObjectSymbol, lists.Damaged);
                state = 0;
                ++k;
                continue;
            }
            frame.Read(symbol);
            accumulator = (static_cast<uint32_t>(symbol.Value) << 28) | (accumulator >> 4);
            if (state < 9) {
                ++state;
                ++k;
                continue;
            }
            const int32_t start = symbols[k - 7].StartTick;
            const int32_t value = static_cast<int32_t>(accumulator);
            if (symbols[k + 1].Value == kCodeEop) {
                words.push_back({start, symbol.EndTick, kCrcColour, HexLabel("CRC:", accumulator, 8), value,
                                 TSegmentKind::Crc});
                ++objectCount;
                AddMessagePacket(lists, headerIndex, packetStart, symbols[k + 1].EndTick, sopKind);
                CheckCrc(lists, headerIndex);
                frame.Open = false;
            } else {
                words.push_back({start, symbol.EndTick, kObjectColour, ObjectLabel(objectCount, accumulator),
                                 value, TSegmentKind::Object});
                ++objectCount;
            }
            ++frame.Frame.Words;
            accumulator = 0;
            state = 2;
            ++k;
        }
    }
    // The loop leaves the last symbol to its look-ahead.
    if (frame.Open && k + 1 == n) {
        if (IsData(symbols[k])) {
            frame.Read(symbols[k]);
        } else {
            frame.Stop(&symbols[k], state == 1 ? TFrameStop::HeaderSymbol : TFrameStop::ObjectSymbol,
                       lists.Damaged);
        }
    }
    frame.Stop(nullptr, TFrameStop::LineEnded, lists.Damaged);
}

// A transmission read again and what was found in it: the ranges of the lists it replaces (cells,
// symbols, words) and where its notes and packets go.
struct TRecoveredSpan {
    size_t BitsBegin = 0, BitsEnd = 0;
    size_t SymbolsBegin = 0, SymbolsEnd = 0;
    size_t WordsBegin = 0, WordsEnd = 0;
    size_t NotesAt = 0, PacketsAt = 0;
    int32_t StartTick = 0, EndTick = 0;
    TDecodeLists Found;
};

// Cursors over the lists of the first reading, moved forward transmission by transmission.
struct TListCursor {
    size_t Edge = 0;  // the edge where bit cell Bit starts
    size_t Bit = 0, Symbol = 0, Word = 0, Note = 0, Packet = 0;
};

// Moves the cell cursor to the cell that starts at edge `edge` (a 1-cell spans two intervals, any
// other cell one).
void AdvanceBits(const std::vector<TBitCell>& bits, size_t edge, TListCursor& at) {
    while (at.Edge < edge && at.Bit < bits.size()) {
        at.Edge += bits[at.Bit].Kind == 1 ? 2 : 1;
        ++at.Bit;
    }
}

size_t FirstFrom(const std::vector<TWaveSegment>& segments, size_t at, int32_t tick) {
    while (at < segments.size() && segments[at].StartTick < tick) ++at;
    return at;
}

size_t FirstAfter(const std::vector<TWaveSegment>& segments, size_t at, int32_t tick) {
    while (at < segments.size() && segments[at].EndTick <= tick) ++at;
    return at;
}

// The transmission's messages read with measured windows; nothing unless each has a right CRC.
bool ReadAgain(std::span<const int32_t> edges, TDecodeLists& found) {
    const std::optional<TLineTiming> timing = MeasureLine(edges);
    if (!timing) return false;
    ReadCellsMeasured(edges, *timing, found.Bits);
    // The gap after the transmission, as the first reading has it: it lets the last cell count.
    found.Bits.push_back({0, 0, kInvalidCell});
    BitsToSymbols(found.Bits, found.Symbols, kMinRecoveredPreambleRun);
    found.Bits.pop_back();
    SymbolsToPackets(found);
    if (found.Packets.empty()) return false;
    for (TPdPacket& packet : found.Packets) {
        if (!packet.IsReset() && !packet.CrcOk) return false;
        packet.Recovered = true;
    }
    return true;
}

// What a second reading that gave no message made of a transmission, for the damaged frames: the
// frames it broke off in, and the messages it read to a wrong CRC (the second reading never lists
// a message it cannot vouch for).
void AddDamagedOfSecondReading(const TDecodeLists& found, std::vector<TDamagedFrame>& damaged) {
    size_t frame = 0;
    for (const TPdPacket& packet : found.Packets) {
        for (; frame < found.Damaged.size() && found.Damaged[frame].StartTick < packet.StartTick; ++frame)
            damaged.push_back(found.Damaged[frame]);
        if (packet.IsReset() || packet.CrcOk) continue;
        TDamagedFrame wrong;
        wrong.StartTick = wrong.StopTick = packet.StartTick;
        wrong.EndTick = packet.EndTick;
        wrong.SopKind = packet.SopKind;
        wrong.SopName = packet.SopName;
        wrong.HasHeader = true;
        wrong.Header = packet.Header;
        wrong.Words = packet.ObjectCount() + 1;
        wrong.Symbols = 4 + 4 + 8 * wrong.Words + 1;
        wrong.Stop = TFrameStop::WrongCrc;
        damaged.push_back(std::move(wrong));
    }
    damaged.insert(damaged.end(), found.Damaged.begin() + static_cast<ptrdiff_t>(frame), found.Damaged.end());
}

bool HasDamagedWithin(const std::vector<TDamagedFrame>& damaged, int32_t start, int32_t end) {
    auto at =
        std::lower_bound(damaged.begin(), damaged.end(), start,
                         [](const TDamagedFrame& frame, int32_t tick) { return frame.StartTick < tick; });
    return at != damaged.end() && at->StartTick <= end;
}

// Replaces each span's range of the list by what was found in it, in one pass.
template <typename T>
void Splice(std::vector<T>& list, std::vector<TRecoveredSpan>& spans, size_t TRecoveredSpan::*begin,
            size_t TRecoveredSpan::*end, std::vector<T> TDecodeLists::*part) {
    size_t total = list.size();
    for (const TRecoveredSpan& span : spans) total += (span.Found.*part).size();
    std::vector<T> spliced;
    spliced.reserve(total);
    size_t at = 0;
    for (TRecoveredSpan& span : spans) {
        std::move(list.begin() + static_cast<ptrdiff_t>(at),
                  list.begin() + static_cast<ptrdiff_t>(span.*begin), std::back_inserter(spliced));
        std::vector<T>& found = span.Found.*part;
        std::move(found.begin(), found.end(), std::back_inserter(spliced));
        at = span.*end;
    }
    std::move(list.begin() + static_cast<ptrdiff_t>(at), list.end(), std::back_inserter(spliced));
    list = std::move(spliced);
}

// Second reading: every transmission (edges with no interval longer than a bit between them) long
// enough for a message in which the first reading found no packet is read again.
bool RecoverLostMessages(std::span<const int32_t> edges, const TTransmissionEnds& ends, TDecodeLists& lists) {
    std::vector<TRecoveredSpan> spans;
    std::vector<TDamagedFrame> alsoDamaged;
    TListCursor at;
    const size_t n = edges.size();
    size_t first = 0;
    size_t gap = 0, backward = 0;
    while (first + 1 < n) {
        while (gap < ends.Gaps.size() && ends.Gaps[gap] < first) ++gap;
        const size_t last = gap < ends.Gaps.size() ? ends.Gaps[gap] : n - 1;
        while (backward < ends.Backwards.size() && ends.Backwards[backward] < first) ++backward;
        const bool ordered = backward == ends.Backwards.size() || ends.Backwards[backward] >= last;
        if (last - first >= kMinRecoveredIntervals && ordered) {
            const int32_t start = edges[first];
            const int32_t end = edges[last];
            while (at.Packet < lists.Packets.size() && lists.Packets[at.Packet].EndTick < start) ++at.Packet;
            const bool decoded =
                at.Packet < lists.Packets.size() && lists.Packets[at.Packet].StartTick <= end;
            TRecoveredSpan span;
            const bool readAgain = !decoded && ReadAgain(edges.subspan(first, last - first + 1), span.Found);
            // Where the first reading did not get as far as an SOP, the second may have.
            if (!decoded && !readAgain && !HasDamagedWithin(lists.Damaged, start, end))
                AddDamagedOfSecondReading(span.Found, alsoDamaged);
            if (readAgain) {
                AdvanceBits(lists.Bits, first, at);
                span.BitsBegin = at.Bit;
                AdvanceBits(lists.Bits, last, at);
                span.BitsEnd = at.Bit;
                span.SymbolsBegin = at.Symbol = FirstFrom(lists.Symbols, at.Symbol, start);
                span.SymbolsEnd = at.Symbol = FirstAfter(lists.Symbols, at.Symbol, end);
                span.WordsBegin = at.Word = FirstFrom(lists.Words, at.Word, start);
                span.WordsEnd = at.Word = FirstAfter(lists.Words, at.Word, end);
                span.NotesAt = at.Note = FirstFrom(lists.Notes, at.Note, start);
                span.PacketsAt = at.Packet;
                span.StartTick = start;
                span.EndTick = end;
                spans.push_back(std::move(span));
            }
        }
        first = last + 1;  // the long interval after the transmission is a cell of its own
    }
    if (!alsoDamaged.empty()) {
        std::vector<TDamagedFrame> merged;
        merged.reserve(lists.Damaged.size() + alsoDamaged.size());
        std::merge(std::make_move_iterator(lists.Damaged.begin()),
                   std::make_move_iterator(lists.Damaged.end()), std::make_move_iterator(alsoDamaged.begin()),
                   std::make_move_iterator(alsoDamaged.end()), std::back_inserter(merged),
                   [](const TDamagedFrame& a, const TDamagedFrame& b) { return a.StartTick < b.StartTick; });
        lists.Damaged = std::move(merged);
    }
    if (spans.empty()) return false;
    Splice(lists.Bits, spans, &TRecoveredSpan::BitsBegin, &TRecoveredSpan::BitsEnd, &TDecodeLists::Bits);
    Splice(lists.Symbols, spans, &TRecoveredSpan::SymbolsBegin, &TRecoveredSpan::SymbolsEnd,
           &TDecodeLists::Symbols);
    Splice(lists.Words, spans, &TRecoveredSpan::WordsBegin, &TRecoveredSpan::WordsEnd, &TDecodeLists::Words);
    Splice(lists.Notes, spans, &TRecoveredSpan::NotesAt, &TRecoveredSpan::NotesAt, &TDecodeLists::Notes);
    Splice(lists.Packets, spans, &TRecoveredSpan::PacketsAt, &TRecoveredSpan::PacketsAt,
           &TDecodeLists::Packets);
    // A frame the first reading broke off in is no longer damaged once its messages were read.
    std::erase_if(lists.Damaged, [&spans](const TDamagedFrame& frame) {
        return std::any_of(spans.begin(), spans.end(), [&frame](const TRecoveredSpan& span) {
            return frame.StartTick <= span.EndTick && frame.EndTick >= span.StartTick;
        });
    });
    return true;
}

// The offered object a Request points at, when the capture holds the offer.
const uint32_t* OfferedObject(const TDecodeLists& lists, const TPdPacket& packet) {
    if (!packet.Is(TPdMessageType::Request) || lists.LastOffer < 0) return nullptr;
    const TPdPacket& offer = lists.Packets[static_cast<size_t>(lists.LastOffer)];
    const int position = RdoObjectPosition(packet.Objects[0]);
    if (position < 1 || position > offer.ObjectCount()) return nullptr;
    return &offer.Objects[static_cast<size_t>(position - 1)];
}

}  // namespace

void AddMessagePacket(TDecodeLists& lists, size_t headerIndex, int32_t startTick, int32_t endTick,
                      int32_t sopKind) {
    const std::vector<TWaveSegment>& words = lists.Words;
    if (headerIndex >= words.size()) return;
    TPdPacket packet;
    packet.StartTick = startTick;
    packet.EndTick = endTick;
    packet.Colour = kPacketColour;
    packet.SopKind = sopKind;
    if (headerIndex > 0) packet.SopName = words[headerIndex - 1].Label;
    packet.SetHeader(static_cast<uint16_t>(words[headerIndex].Value));
    // A damaged capture may count more objects than words follow the header: those stay 0.
    const size_t wordsAfter = words.size() - headerIndex - 1;
    const int objectWords = static_cast<int>(std::min<size_t>(packet.ObjectCount(), wordsAfter));
    for (int i = 0; i < objectWords; ++i) {
        packet.Objects[i] = static_cast<uint32_t>(words[headerIndex + 1 + i].Value);
    }
    const uint32_t* offered = OfferedObject(lists, packet);
    DescribeMessage(packet, offered);
    AddObjectNotes(packet, words.data() + headerIndex + 1, objectWords, lists.Notes, offered);
    if (packet.Is(TPdMessageType::SourceCapabilities) && packet.SopKind == kSop)
        lists.LastOffer = static_cast<int>(lists.Packets.size());
    lists.Packets.push_back(std::move(packet));
}

void AddResetPacket(TDecodeLists& lists, int32_t startTick, int32_t endTick, int32_t sopKind,
                    std::string_view name) {
    TPdPacket packet;
    packet.StartTick = startTick;
    packet.EndTick = endTick;
    packet.Colour = kPacketColour;
    packet.SopKind = sopKind;
    packet.TypeName = name;
    lists.Packets.push_back(std::move(packet));
}

namespace {

// Recovered packets move the others and may be offers themselves: each Request is described again
// against the offer that now precedes it, and the last offer is found again.
void ReadRequestsAgain(TDecodeLists& lists) {
    lists.LastOffer = -1;
    for (size_t i = 0; i < lists.Packets.size(); ++i) {
        TPdPacket& packet = lists.Packets[i];
        if (packet.Is(TPdMessageType::Request)) DescribeMessage(packet, OfferedObject(lists, packet));
        if (packet.Is(TPdMessageType::SourceCapabilities) && packet.SopKind == kSop)
            lists.LastOffer = static_cast<int>(i);
    }
}

}  // namespace

void DecodeCapture(std::span<const int32_t> edgeTimes, TDecodeLists& lists, TBitRecovery recovery) {
    lists.Clear();
    TTransmissionEnds ends;
    EdgesToBits(edgeTimes, lists.Bits, ends);
    BitsToSymbols(lists.Bits, lists.Symbols);
    SymbolsToPackets(lists);
    if (recovery == TBitRecovery::On && RecoverLostMessages(edgeTimes, ends, lists)) ReadRequestsAgain(lists);
}

}  // namespace tq
