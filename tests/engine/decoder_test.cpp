#include "pd/decoder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "capture/bmc_encoder.h"
#include "capture/capture_record.h"

namespace tq {
namespace {

constexpr uint8_t kSopSet[] = {kSymSync1, kSymSync1, kSymSync1, kSymSync2};

std::vector<int32_t> EdgesFromIntervals(const std::vector<int32_t>& intervals) {
    std::vector<int32_t> edges{0};
    for (int32_t d : intervals) edges.push_back(edges.back() + d);
    return edges;
}

TDecodeLists Decode(const CaptureBuilder& builder) {
    TDecodeLists lists;
    DecodeCapture(builder.EdgeTimes(), lists);
    return lists;
}

std::vector<std::string> Labels(const std::vector<TWaveSegment>& segments) {
    std::vector<std::string> labels;
    for (const TWaveSegment& s : segments) labels.push_back(s.Label);
    return labels;
}

void AppendSymbolBits(std::vector<uint8_t>& bits, uint8_t symbol) {
    for (int i = 0; i < 5; ++i) bits.push_back((symbol >> i) & 1);
}

std::vector<uint8_t> Symbols(std::initializer_list<std::span<const uint8_t>> parts) {
    std::vector<uint8_t> all;
    for (auto part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

std::string Hex8(uint32_t value) {
    char text[9];
    snprintf(text, sizeof text, "%08X", value);
    return text;
}

std::vector<uint8_t> DataSymbols(uint32_t value, int nibbles) {
    std::vector<uint8_t> symbols;
    for (int i = 0; i < nibbles; ++i) symbols.push_back(FourBFiveB((value >> (4 * i)) & 0xF));
    return symbols;
}

TEST(DecoderBits, IntervalLimits) {
    struct Case {
        std::vector<int32_t> intervals;
        std::vector<int8_t> kinds;
    };
    const Case cases[] = {
        {{27, 27}, {1}},       // two half bits
        {{0, 0}, {1}},         // zero counts as a half bit
        {{28}, {0}},           // shortest full bit
        {{50}, {0}},           // longest full bit
        {{51}, {-1}},          // too long
        {{27, 28}, {-1, 0}},   // half bit then a full one: the long interval is its own cell
        {{27, 51}, {-1, -1}},  // half bit then too long
        {{27}, {-1}},          // half bit at the end
        {{33, 16, 17, 100, 34}, {0, 1, -1, 0}},
    };
    for (const Case& c : cases) {
        TDecodeLists lists;
        const std::vector<int32_t> edges = EdgesFromIntervals(c.intervals);
        DecodeCapture(edges, lists);
        std::vector<int8_t> kinds;
        for (const TBitCell& cell : lists.Bits) kinds.push_back(cell.Kind);
        EXPECT_EQ(kinds, c.kinds) << "first interval " << c.intervals[0];
    }
    // A 1-cell spans its two half bits; an invalid cell carries no times.
    TDecodeLists lists;
    DecodeCapture(EdgesFromIntervals({60, 16, 17}), lists);
    ASSERT_EQ(lists.Bits.size(), 2u);
    EXPECT_EQ(lists.Bits[0].StartTick, 0);
    EXPECT_EQ(lists.Bits[0].EndTick, 0);
    EXPECT_EQ(lists.Bits[1].StartTick, 60);
    EXPECT_EQ(lists.Bits[1].EndTick, 93);
}

TEST(DecoderSymbols, EverySymbolValueHasItsLabelAndCode) {
    struct Expected {
        int value;
        const char* label;
        int32_t code;
    };
    // 4b5b data symbols, the K-codes, and reserved values. SYNC1 first: it ends the preamble's
    // alternation (a symbol starting 0,1 would still count as preamble).
    const Expected table[] = {
        {24, "SYNC1", -24}, {0x1E, "0", 0},    {0x09, "1", 1},      {0x14, "2", 2},       {0x15, "3", 3},
        {0x0A, "4", 4},     {0x0B, "5", 5},    {0x0E, "6", 6},      {0x0F, "7", 7},       {0x12, "8", 8},
        {0x13, "9", 9},     {0x16, "A", 10},   {0x17, "B", 11},     {0x1A, "C", 12},      {0x1B, "D", 13},
        {0x1C, "E", 14},    {0x1D, "F", 15},   {24, "SYNC1", -24},  {17, "SYNC2", -17},   {6, "SYNC3", -6},
        {7, "RST1", -7},    {25, "RST2", -25}, {0, "Reserved", -1}, {31, "Reserved", -1}, {13, "EOP", -13},
    };
    std::vector<uint8_t> symbols;
    for (const Expected& e : table) symbols.push_back(static_cast<uint8_t>(e.value));
    CaptureBuilder builder;
    builder.AddSymbols(symbols);
    const TDecodeLists lists = Decode(builder);
    ASSERT_EQ(lists.Symbols.size(), std::size(table) + 1);
    EXPECT_EQ(lists.Symbols[0].Label, "Preamble");
    EXPECT_EQ(lists.Symbols[0].Value, -1);
    EXPECT_EQ(lists.Symbols[0].Colour, 0x5180F7);
    for (size_t i = 0; i < std::size(table); ++i) {
        const TWaveSegment& s = lists.Symbols[i + 1];
        EXPECT_EQ(s.Label, table[i].label) << "value " << table[i].value;
        EXPECT_EQ(s.Value, table[i].code) << "value " << table[i].value;
        EXPECT_EQ(s.Colour, 0x43DC4D);
    }
}

TEST(DecoderSymbols, FirstReceivedBitIsBitZero) {
    // Preamble bits, then 0,0,0,1,1: SYNC1 (value 24), not value 3.
    std::vector<uint8_t> bits;
    for (int i = 0; i < 64; ++i) bits.push_back(i & 1);
    for (uint8_t b : {0, 0, 0, 1, 1}) bits.push_back(b);
    AppendSymbolBits(bits, kSymEop);
    CaptureBuilder builder;
    builder.AddBits(bits);
    const TDecodeLists lists = Decode(builder);
    EXPECT_EQ(Labels(lists.Symbols), (std::vector<std::string>{"Preamble", "SYNC1", "EOP"}));
}

// A preamble is a run of more than 50 alternating cells starting with a 1; a run broken by a
// non-alternating pair (without an invalid cell) goes on counting from its first cell. The second
// reading accepts a shorter preamble: the message then comes back as recovered.
TEST(DecoderSymbols, PreambleRunLength) {
    const EncodedMessage goodCrc{0, 0x0041, {}};
    const std::vector<uint8_t> message = CaptureBuilder::MessageSymbols(goodCrc);
    struct Case {
        const char* name;
        int pairsBefore;  // (0,1) pairs after the first 1
        int pairsAfter;   // pairs after an extra 1 that breaks the alternation (-1: no break)
        bool decoded;
    };
    const Case cases[] = {
        {"49 cells", 24, -1, false},
        {"51 cells", 25, -1, true},
        {"broken run of 1 + 10 + 20 pairs", 10, 20, true},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bits = {0, 1};
        for (int i = 0; i < c.pairsBefore; ++i) bits.insert(bits.end(), {0, 1});
        if (c.pairsAfter >= 0) {
            bits.push_back(1);
            for (int i = 0; i < c.pairsAfter; ++i) bits.insert(bits.end(), {0, 1});
        }
        for (uint8_t s : message) AppendSymbolBits(bits, s);
        CaptureBuilder builder;
        builder.AddBits(bits);
        const std::vector<int32_t> edges = builder.EdgeTimes();
        TDecodeLists designed;
        DecodeCapture(edges, designed, TBitRecovery::Off);
        ASSERT_EQ(designed.Packets.size(), c.decoded ? 1u : 0u) << c.name;
        const TDecodeLists lists = Decode(builder);
        ASSERT_EQ(lists.Packets.size(), 1u) << c.name;
        EXPECT_EQ(lists.Packets[0].Recovered, !c.decoded) << c.name;
        EXPECT_TRUE(lists.Packets[0].CrcOk) << c.name;
        if (!c.decoded) continue;
        // The preamble starts at the first 1 (the cell after the leading 0) and is the packet start.
        const int32_t firstOne = lists.Bits[2].StartTick;
        EXPECT_EQ(lists.Bits[2].Kind, 1);
        EXPECT_EQ(lists.Symbols[0].Label, "Preamble");
        EXPECT_EQ(lists.Symbols[0].StartTick, firstOne) << c.name;
        EXPECT_EQ(lists.Packets[0].StartTick, firstOne) << c.name;
    }
}

TEST(DecoderPackets, GoodCrcGivesThreeWordsAndNoObjects) {
    CaptureBuilder builder(7, 1.5);
    builder.AddIdle(5000);
    const EncodedMessage goodCrc{0, 0x0641, {}};
    builder.AddMessage(goodCrc);
    builder.AddIdle(1000);
    const TDecodeLists lists = Decode(builder);
    EXPECT_EQ(Labels(lists.Words),
              (std::vector<std::string>{"SOP", "H:0641", "CRC:" + Hex8(PdCrc32(goodCrc))}));
    ASSERT_EQ(lists.Words.size(), 3u);
    EXPECT_EQ(lists.Words[0].Value, -1);
    EXPECT_EQ(lists.Words[0].Colour, 0x3EADFB);
    EXPECT_EQ(lists.Words[1].Value, 0x0641);
    EXPECT_EQ(lists.Words[1].Colour, 0x45C5F6);
    EXPECT_EQ(lists.Words[2].Colour, 0x40EFCD);
    ASSERT_EQ(lists.Packets.size(), 1u);
    const TPdPacket& p = lists.Packets[0];
    EXPECT_EQ(p.SopName, "SOP");
    EXPECT_EQ(p.SopKind, kSop);
    EXPECT_EQ(p.Header, 0x0641);
    EXPECT_EQ(p.ObjectCount(), 0);
    EXPECT_EQ(p.Colour, 0x44DC4D);
    // From the start of the preamble to the end of the EOP.
    EXPECT_EQ(p.StartTick, lists.Symbols.front().StartTick);
    EXPECT_EQ(lists.Symbols.back().Label, "EOP");
    EXPECT_EQ(p.EndTick, lists.Symbols.back().EndTick);
}

TEST(DecoderPackets, ResetsMakeAPacketAtOnce) {
    for (int32_t kind : {kHardReset, kCableReset}) {
        CaptureBuilder builder;
        builder.AddIdle(500);
        builder.AddReset(kind);
        builder.AddIdle(500);
        const TDecodeLists lists = Decode(builder);
        const char* name = kind == kHardReset ? "Hard Reset" : "Cable Reset";
        ASSERT_EQ(lists.Packets.size(), 1u) << name;
        const TPdPacket& p = lists.Packets[0];
        EXPECT_EQ(p.SopKind, kind);
        EXPECT_EQ(p.TypeName, name);
        EXPECT_EQ(p.Description, "");
        EXPECT_EQ(p.SopName, "");
        EXPECT_EQ(p.StartTick, lists.Symbols[0].StartTick);
        ASSERT_EQ(lists.Symbols.size(), 5u);
        EXPECT_EQ(p.EndTick, lists.Symbols[4].EndTick);
        EXPECT_EQ(Labels(lists.Words), std::vector<std::string>{name});
    }
}

// Broken structure drops the machine back to hunting; whole words already seen stay in Words. The
// frame is kept as a damaged one, with what was read of it and where and why the reading stopped.
TEST(DecoderPackets, BrokenMessagesGiveNoPacket) {
    const std::vector<uint8_t> header = DataSymbols(0x1082, 4);
    const std::vector<uint8_t> object = DataSymbols(0x1304B12C, 8);
    const uint8_t eop[] = {kSymEop};
    const uint8_t reserved[] = {0};
    struct Case {
        const char* name;
        std::vector<uint8_t> symbols;
        std::vector<std::string> words;
        TFrameStop stop;
        int symbolsRead;  // after the preamble; the symbol the reading stopped at is the next one
        int wordsRead;
    };
    const Case cases[] = {
        {"seven nibbles",
         Symbols({kSopSet, header, DataSymbols(0x12345678, 7), eop}),
         {"SOP", "H:1082"},
         TFrameStop::ObjectSymbol,
         15,
         0},
        {"nine nibbles",
         Symbols({kSopSet, header, object, DataSymbols(0xA, 1), eop}),
         {"SOP", "H:1082", "[0]1304B12C"},
         TFrameStop::ObjectSymbol,
         17,
         1},
        {"reserved symbol in the header",
         Symbols({kSopSet, DataSymbols(0x82, 2), reserved, object, eop}),
         {"SOP"},
         TFrameStop::HeaderSymbol,
         6,
         0},
        {"no EOP after the CRC",
         Symbols({kSopSet, header, object, object, reserved}),
         {"SOP", "H:1082", "[0]1304B12C", "[1]1304B12C"},
         TFrameStop::ObjectSymbol,
         24,
         2},
        {"cut short in an object",
         Symbols({kSopSet, header, DataSymbols(0x2C, 2)}),
         {"SOP", "H:1082"},
         TFrameStop::LineEnded,
         10,
         0},
    };
    for (const Case& c : cases) {
        CaptureBuilder builder(3, 1.0);
        builder.AddSymbols(c.symbols);
        builder.AddIdle(300);
        const TDecodeLists lists = Decode(builder);
        EXPECT_TRUE(lists.Packets.empty()) << c.name;
        EXPECT_EQ(Labels(lists.Words), c.words) << c.name;
        ASSERT_EQ(lists.Damaged.size(), 1u) << c.name;
        const TDamagedFrame& frame = lists.Damaged[0];
        EXPECT_EQ(frame.SopName, "SOP") << c.name;
        EXPECT_EQ(frame.Stop, c.stop) << c.name;
        EXPECT_EQ(frame.Symbols, c.symbolsRead) << c.name;
        EXPECT_EQ(frame.Words, c.wordsRead) << c.name;
        EXPECT_EQ(frame.HasHeader, c.stop != TFrameStop::HeaderSymbol) << c.name;
        if (frame.HasHeader) {
            EXPECT_EQ(frame.Header, 0x1082) << c.name;
        }
        ASSERT_FALSE(lists.Symbols.empty());
        EXPECT_EQ(frame.StartTick, lists.Symbols[0].StartTick) << c.name;  // the preamble's start
        // The symbol after the last one read, or the end of the last one when the line ended.
        const TWaveSegment& stoppedAt =
            lists.Symbols[static_cast<size_t>(c.symbolsRead) + (c.stop == TFrameStop::LineEnded ? 0 : 1)];
        EXPECT_EQ(frame.StopTick, c.stop == TFrameStop::LineEnded ? stoppedAt.EndTick : stoppedAt.StartTick)
            << c.name;
    }
}

// Whole messages, right or wrong CRC, and resets are packets: no damaged frame comes of them.
TEST(DecoderPackets, MessagesAndResetsAreNoDamagedFrames) {
    CaptureBuilder builder(4, 1.0);
    builder.AddIdle(500);
    builder.AddMessage({0, 0x1082, {0x1304B12C}});
    builder.AddIdle(500);
    builder.AddMessage({0, 0x0241, {}, 0x100});
    builder.AddIdle(500);
    builder.AddReset(kHardReset);
    builder.AddIdle(500);
    const TDecodeLists lists = Decode(builder);
    EXPECT_EQ(lists.Packets.size(), 3u);
    EXPECT_TRUE(lists.Damaged.empty());
}

// The header's object count decides how many words become objects, whatever was received.
TEST(DecoderPackets, ObjectCountMismatch) {
    struct Case {
        const char* name;
        uint16_t header;
        std::vector<uint32_t> sent;
        std::vector<uint32_t> objects;  // expected Objects[0 .. count)
    };
    const uint32_t a = 0x0801912C, b = 0x0002D12C, c = 0x0003C12C;
    // CRCs of what is actually sent: the header claims a different count.
    const uint32_t crcTwoSent = PdCrc32(EncodedMessage{0, 0x31A1, {a, b}});
    const Case cases[] = {
        {"one fewer", 0x21A1, {a, b, c}, {a, b}},
        {"twelve sent, seven counted", 0x71A1, {a, b, c, a, b, c, a, b, c, a, b, c}, {a, b, c, a, b, c, a}},
        {"one more: the CRC is the last", 0x31A1, {a, b}, {a, b, crcTwoSent}},
        {"three more: missing ones are 0",
         0x51A1,
         {a, b},
         {a, b, PdCrc32(EncodedMessage{0, 0x51A1, {a, b}}), 0, 0}},
    };
    for (const Case& cs : cases) {
        CaptureBuilder builder(11, 1.0);
        builder.AddMessage({0, cs.header, cs.sent});
        builder.AddIdle(300);
        const TDecodeLists lists = Decode(builder);
        ASSERT_EQ(lists.Packets.size(), 1u) << cs.name;
        const TPdPacket& p = lists.Packets[0];
        EXPECT_EQ(p.Header, cs.header);
        ASSERT_EQ(static_cast<size_t>(p.ObjectCount()), cs.objects.size()) << cs.name;
        for (size_t i = 0; i < cs.objects.size(); ++i) EXPECT_EQ(p.Objects[i], cs.objects[i]) << cs.name << i;
        for (size_t i = cs.objects.size(); i < p.Objects.size(); ++i) EXPECT_EQ(p.Objects[i], 0u);
        // Every received word is kept, also those that belong to no object.
        ASSERT_EQ(lists.Words.size(), 2 + cs.sent.size() + 1) << cs.name;
        for (size_t i = 0; i < cs.sent.size(); ++i) {
            EXPECT_EQ(lists.Words[2 + i].Label, "[" + std::to_string(i) + "]" + Hex8(cs.sent[i])) << cs.name;
        }
    }
}

// Every message's CRC word is checked against the header and all words received before it, also
// those the header does not count; a message with a wrong CRC is still a packet.
TEST(DecoderPackets, CrcOfEveryMessageIsChecked) {
    const uint32_t a = 0x0801912C, b = 0x0002D12C;
    struct Case {
        const char* name;
        EncodedMessage sent;
        bool ok;
    };
    const Case cases[] = {
        {"GoodCRC", {0, 0x0641, {}}, true},
        {"request", {0, 0x1082, {a}}, true},
        {"header counts one fewer", {1, 0x11A1, {a, b}}, true},
        {"one CRC bit flipped", {0, 0x1082, {a}, 0x80000000u}, false},
        {"all CRC bits flipped", {2, 0x2082, {a, b}, 0xFFFFFFFFu}, false},
    };
    for (const Case& c : cases) {
        CaptureBuilder builder(5, 1.0);
        builder.AddMessage(c.sent);
        builder.AddIdle(300);
        const TDecodeLists lists = Decode(builder);
        ASSERT_EQ(lists.Packets.size(), 1u) << c.name;
        EXPECT_EQ(lists.Packets[0].Crc, PdCrc32(c.sent) ^ c.sent.CrcFlip) << c.name;
        EXPECT_EQ(lists.Packets[0].CrcOk, c.ok) << c.name;
        EXPECT_FALSE(lists.Packets[0].Recovered) << c.name;
    }
}

TEST(DecoderPackets, AddMessagePacketNeverReadsPastWords) {
    TDecodeLists lists;
    lists.Words.push_back({0, 10, 0, "SOP", -1});
    lists.Words.push_back({10, 20, 0, "H:7001", 0x7001});
    AddMessagePacket(lists, 1, 0, 30, kSop);
    ASSERT_EQ(lists.Packets.size(), 1u);
    EXPECT_EQ(lists.Packets[0].ObjectCount(), 7);
    for (uint32_t o : lists.Packets[0].Objects) EXPECT_EQ(o, 0u);
    EXPECT_EQ(lists.Packets[0].SopName, "SOP");
}

// Random messages of every SOP kind, sent with jitter, come back as they were sent.
TEST(DecoderRoundTrip, RandomMessagesWithJitter) {
    std::mt19937 random(1234);
    for (double jitter : {0.0, 1.0, 2.0}) {
        CaptureBuilder builder(static_cast<uint32_t>(random()), jitter);
        builder.SetVbus(5000);
        builder.AddIdle(2000);
        std::vector<EncodedMessage> sent;
        for (int i = 0; i < 60; ++i) {
            EncodedMessage m;
            m.SopKind = static_cast<int32_t>(random() % 5);
            const int count = static_cast<int>(random() % 8);
            m.Header = static_cast<uint16_t>((random() & 0x8FFF) | (count << 12));
            for (int k = 0; k < count; ++k) m.Objects.push_back(static_cast<uint32_t>(random()));
            builder.AddMessage(m);
            builder.AddIdle(static_cast<int32_t>(200 + random() % 3000));
            sent.push_back(m);
        }
        TCaptureRecord record = BuildCaptureRecord(builder.Stored(0));
        ASSERT_EQ(record.EdgeTimes, builder.EdgeTimes());
        const TDecodeLists& lists = record.DecodeLists;
        ASSERT_EQ(lists.Packets.size(), sent.size()) << "jitter " << jitter;
        size_t word = 0;
        for (size_t i = 0; i < sent.size(); ++i) {
            const TPdPacket& p = lists.Packets[i];
            EXPECT_EQ(p.SopKind, sent[i].SopKind);
            EXPECT_EQ(p.Header, sent[i].Header);
            for (size_t k = 0; k < sent[i].Objects.size(); ++k) EXPECT_EQ(p.Objects[k], sent[i].Objects[k]);
            // Ordered set, header, objects, CRC.
            word += 2 + sent[i].Objects.size();
            ASSERT_LT(word, lists.Words.size());
            EXPECT_EQ(static_cast<uint32_t>(lists.Words[word].Value), PdCrc32(sent[i]));
            EXPECT_EQ(lists.Words[word].Label.substr(0, 4), "CRC:");
            ++word;
        }
        EXPECT_EQ(word, lists.Words.size());
    }
}

}  // namespace
}  // namespace tq
