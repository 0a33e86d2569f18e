// The decoder's second reading: messages sent anywhere in the bit-rate range, by skewed drivers and
// recorded on coarse sample grids, all decode with a right CRC; noise, glitches and damaged messages
// never come back as recovered messages; where the fixed windows read a message, nothing changes.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "capture/bmc_encoder.h"
#include "pd/bit_recovery.h"
#include "pd/decoder.h"
#include "tests/support/encoded_negotiation.h"
#include "tests/support/same_decode_lists.h"

namespace tq {
namespace {

using testing::kEncodedNegotiation;

TDecodeLists Decode(std::span<const int32_t> edges, TBitRecovery recovery = TBitRecovery::On) {
    TDecodeLists lists;
    DecodeCapture(edges, lists, recovery);
    return lists;
}

std::vector<std::string> Labels(const std::vector<TWaveSegment>& segments) {
    std::vector<std::string> labels;
    for (const TWaveSegment& s : segments) labels.push_back(s.Label);
    return labels;
}

// A charger at the top of the bit rate with half cells of about 11 and 19 ticks, recorded at 4 MHz:
// its low 0-cells fall under the fixed 0-cell window.
constexpr BmcLine kHardLine{330'000.0, 4.0, 1.0, 4e6};

void SendNegotiation(CaptureBuilder& builder, int rounds) {
    builder.AddIdle(2000);
    for (int r = 0; r < rounds; ++r) {
        for (const EncodedMessage& m : kEncodedNegotiation) {
            builder.AddMessage(m);
            builder.AddIdle(400);
        }
    }
}

void ExpectNoWrongRecovery(const TDecodeLists& lists) {
    for (const TPdPacket& p : lists.Packets)
        EXPECT_TRUE(!p.Recovered || p.IsReset() || p.CrcOk) << p.StartTick;
}

struct LineCase {
    const char* Name;
    BmcLine Line;
    uint32_t Seed;
    bool LostByFixedWindows;  // the fixed windows alone lose messages of this line
};

class RecoveredLines : public ::testing::TestWithParam<LineCase> {};

// Every message of a negotiation, sent three times, decodes with its own header, objects and a right CRC.
TEST_P(RecoveredLines, EveryMessageDecodesWithARightCrc) {
    const LineCase& c = GetParam();
    CaptureBuilder builder(c.Seed, c.Line);
    SendNegotiation(builder, 3);
    const std::vector<int32_t> edges = builder.EdgeTimes();
    const TDecodeLists lists = Decode(edges);
    ASSERT_EQ(lists.Packets.size(), 3 * kEncodedNegotiation.size());
    for (size_t i = 0; i < lists.Packets.size(); ++i) {
        const TPdPacket& p = lists.Packets[i];
        const EncodedMessage& sent = kEncodedNegotiation[i % kEncodedNegotiation.size()];
        EXPECT_EQ(p.Header, sent.Header) << i;
        for (size_t k = 0; k < sent.Objects.size(); ++k) EXPECT_EQ(p.Objects[k], sent.Objects[k]) << i;
        EXPECT_TRUE(p.CrcOk) << i;
        EXPECT_EQ(p.Crc, PdCrc32(sent)) << i;
    }
    const size_t designed = Decode(edges, TBitRecovery::Off).Packets.size();
    if (c.LostByFixedWindows) {
        EXPECT_LT(designed, lists.Packets.size());
    } else {
        EXPECT_EQ(designed, lists.Packets.size());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Lines, RecoveredLines,
    ::testing::Values(LineCase{"Clean300k", {300'000.0, 0.0, 1.5, 0.0}, 1, false},
                      LineCase{"Slow270k", {270'000.0, 0.0, 1.5, 0.0}, 2, false},
                      LineCase{"Fast330kSkewed", {330'000.0, 4.0, 1.0, 0.0}, 3, true},
                      LineCase{"Skewed300kAt4MHz", {300'000.0, 4.0, 1.0, 4e6}, 4, true},
                      LineCase{"Fast330kSkewedAt4MHz", kHardLine, 5, true},
                      LineCase{"OtherLevelLongerAt4MHz", {330'000.0, -4.0, 1.0, 4e6}, 6, true},
                      LineCase{"Fast330kAt4MHz", {330'000.0, 0.0, 1.0, 4e6}, 7, true},
                      LineCase{"Slow270kSkewedAt5MHz", {270'000.0, 5.0, 1.0, 5e6}, 8, false},
                      LineCase{"Fast325kSkewedAt5MHz", {325'000.0, 4.0, 1.0, 5e6}, 9, true},
                      LineCase{"Fast330kSkewedAt8MHz", {330'000.0, 3.5, 1.5, 8e6}, 10, true},
                      LineCase{"Fast320kSkewedAt12MHz", {320'000.0, 4.5, 1.5, 12e6}, 11, true},
                      LineCase{"Slow275kSkewedAt24MHz", {275'000.0, 5.0, 2.0, 24e6}, 12, true},
                      LineCase{"Fast330kSkewedAt24MHz", {330'000.0, 4.0, 2.0, 24e6}, 13, true}),
    [](const auto& info) { return std::string(info.param.Name); });

// Analysers down to 2 MHz (one sample is up to 5 ticks, a half cell only 3 to 4 samples) with
// transmitters across the whole bit-rate range, skewed either way and jittering: every message comes
// back with its own header, objects and a right CRC, and nothing else comes back.
struct CoarseCase {
    double SampleRate;
    double BitRate;
    double Skew;
};

class CoarseRecordings : public ::testing::TestWithParam<CoarseCase> {};

TEST_P(CoarseRecordings, EveryMessageAndNothingElse) {
    const CoarseCase& c = GetParam();
    const uint32_t seed = static_cast<uint32_t>(c.SampleRate / 1e5 + c.BitRate / 1e3 + c.Skew * 7);
    CaptureBuilder builder(seed, BmcLine{c.BitRate, c.Skew, 1.5, c.SampleRate});
    SendNegotiation(builder, 3);
    const TDecodeLists lists = Decode(builder.EdgeTimes());
    ASSERT_EQ(lists.Packets.size(), 3 * kEncodedNegotiation.size());
    EXPECT_TRUE(lists.Damaged.empty());
    for (size_t i = 0; i < lists.Packets.size(); ++i) {
        const TPdPacket& p = lists.Packets[i];
        const EncodedMessage& sent = kEncodedNegotiation[i % kEncodedNegotiation.size()];
        EXPECT_EQ(p.Header, sent.Header) << i;
        for (size_t k = 0; k < sent.Objects.size(); ++k) EXPECT_EQ(p.Objects[k], sent.Objects[k]) << i;
        EXPECT_TRUE(p.CrcOk) << i;
        EXPECT_EQ(p.Crc, PdCrc32(sent)) << i;
    }
}

std::vector<CoarseCase> CoarseCases() {
    std::vector<CoarseCase> cases;
    for (double rate : {2.0e6, 2.4e6, 3.0e6, 4.0e6}) {
        for (double bitRate : {270'000.0, 300'000.0, 330'000.0}) {
            for (double skew : {0.0, 3.0, -3.0}) cases.push_back({rate, bitRate, skew});
        }
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Rates, CoarseRecordings, ::testing::ValuesIn(CoarseCases()), [](const auto& info) {
    const CoarseCase& c = info.param;
    const char* skew = c.Skew > 0 ? "Skewed" : c.Skew < 0 ? "OtherLevelLonger" : "";
    return std::to_string(static_cast<int>(c.BitRate / 1000)) + "k" + skew + "At" +
           std::to_string(static_cast<int>(c.SampleRate / 1e5)) + "00kHz";
});

// A message the fixed windows lose is painted as it was found: its cells, symbols and words replace
// the broken ones, and the packet says it was recovered.
TEST(BitRecovery, RecoveredMessageReplacesTheBrokenCellsSymbolsAndWords) {
    const EncodedMessage request{0, 0x1082, {0x5304B12C}};
    CaptureBuilder builder(21, kHardLine);
    builder.AddIdle(1000);
    builder.AddMessage(request);
    builder.AddIdle(1000);
    const std::vector<int32_t> edges = builder.EdgeTimes();
    ASSERT_TRUE(Decode(edges, TBitRecovery::Off).Packets.empty());

    const TDecodeLists lists = Decode(edges);
    ASSERT_EQ(lists.Packets.size(), 1u);
    const TPdPacket& p = lists.Packets[0];
    EXPECT_TRUE(p.Recovered);
    EXPECT_TRUE(p.CrcOk);
    EXPECT_EQ(p.TypeName, "Request");
    char crc[16];
    std::snprintf(crc, sizeof crc, "CRC:%08X", PdCrc32(request));
    EXPECT_EQ(Labels(lists.Words), (std::vector<std::string>{"SOP", "H:1082", "[0]5304B12C", crc}));
    ASSERT_FALSE(lists.Notes.empty());
    EXPECT_EQ(lists.Notes[0].StartTick, lists.Words[2].StartTick);
    std::vector<std::string> symbols = {"SYNC1", "SYNC1", "SYNC1", "SYNC2", "2", "8", "0", "1"};
    for (char digit : std::string("C21B4035")) symbols.push_back(std::string(1, digit));
    for (int i = 11; i >= 4; --i) symbols.push_back(std::string(1, crc[i]));  // low nibble first
    symbols.push_back("EOP");
    const std::vector<std::string> found = Labels(lists.Symbols);
    ASSERT_EQ(found.size(), symbols.size() + 1);
    EXPECT_EQ(found[0], "Preamble");
    EXPECT_EQ(std::vector<std::string>(found.begin() + 1, found.end()), symbols);
    EXPECT_EQ(p.StartTick, lists.Symbols[0].StartTick);
    EXPECT_EQ(p.EndTick, lists.Symbols.back().EndTick);
    // Every interval of the transmission is in a valid cell; the idle intervals around it are not.
    size_t valid = 0;
    for (const TBitCell& cell : lists.Bits) {
        if (cell.Kind < 0) continue;
        ++valid;
        EXPECT_GE(cell.StartTick, p.StartTick - 40);
        EXPECT_LE(cell.EndTick, p.EndTick + 40);
    }
    EXPECT_EQ(valid, 64u + 5 * 25);
    for (size_t i = 1; i < lists.Bits.size(); ++i) {
        if (lists.Bits[i].Kind >= 0 && lists.Bits[i - 1].Kind >= 0) {
            EXPECT_EQ(lists.Bits[i].StartTick, lists.Bits[i - 1].EndTick) << i;
        }
    }
}

TEST(BitRecovery, ResetsAreRecoveredToo) {
    CaptureBuilder builder(22, kHardLine);
    builder.AddIdle(500);
    builder.AddReset(kHardReset);
    builder.AddIdle(500);
    const std::vector<int32_t> edges = builder.EdgeTimes();
    ASSERT_TRUE(Decode(edges, TBitRecovery::Off).Packets.empty());
    const TDecodeLists lists = Decode(edges);
    ASSERT_EQ(lists.Packets.size(), 1u);
    EXPECT_EQ(lists.Packets[0].TypeName, "Hard Reset");
    EXPECT_TRUE(lists.Packets[0].Recovered);
}

// Messages damaged on the line, between good ones: the good ones come back, the damaged ones never.
TEST(BitRecovery, DamagedMessagesAreNeverRecovered) {
    CaptureBuilder builder(23, kHardLine);
    builder.AddIdle(1000);
    std::vector<bool> damaged;
    for (int i = 0; i < 24; ++i) {
        EncodedMessage m = kEncodedNegotiation[static_cast<size_t>(i) % kEncodedNegotiation.size()];
        if (i % 3 == 1) m.CrcFlip = 1u << (i % 32);
        damaged.push_back(m.CrcFlip != 0);
        builder.AddMessage(m);
        builder.AddIdle(500);
    }
    const TDecodeLists lists = Decode(builder.EdgeTimes());
    ASSERT_EQ(lists.Packets.size(), 16u);
    for (const TPdPacket& p : lists.Packets) {
        EXPECT_TRUE(p.CrcOk);
        EXPECT_TRUE(p.Recovered);
    }
}

// Glitches inside messages (a short pulse in a cell) and bursts of noise: whatever the second reading
// makes of them, nothing with a wrong CRC, and no message out of noise.
TEST(BitRecovery, GlitchesAndNoiseGiveNoWrongMessage) {
    std::mt19937 random(99);
    CaptureBuilder builder(24, kHardLine);
    builder.AddIdle(1000);
    for (int i = 0; i < 16; ++i) {
        builder.AddMessage(kEncodedNegotiation[static_cast<size_t>(i) % kEncodedNegotiation.size()]);
        builder.AddIdle(600);
    }
    std::vector<int32_t> edges = builder.EdgeTimes();
    // A glitch of 2 ticks in the middle of every message's data (edge pairs keep the levels right).
    std::vector<int32_t> glitched;
    size_t sinceGap = 0;
    for (size_t i = 0; i < edges.size(); ++i) {
        glitched.push_back(edges[i]);
        sinceGap = i > 0 && edges[i] - edges[i - 1] > 60 ? 0 : sinceGap + 1;
        if (sinceGap == 150 && i + 1 < edges.size() && edges[i + 1] - edges[i] > 8) {
            glitched.push_back(edges[i] + 3);
            glitched.push_back(edges[i] + 5);
        }
    }
    // Noise: intervals of 3 to 45 ticks, 400 at a time.
    const int32_t messagesEnd = glitched.back();
    int32_t now = messagesEnd;
    for (int burst = 0; burst < 40; ++burst) {
        now += 2000;
        glitched.push_back(now);
        for (int k = 0; k < 400; ++k) {
            now += 3 + static_cast<int32_t>(random() % 43);
            glitched.push_back(now);
        }
    }
    const TDecodeLists lists = Decode(glitched);
    ExpectNoWrongRecovery(lists);
    for (const TPdPacket& p : lists.Packets) {
        EXPECT_LT(p.StartTick, messagesEnd) << "a message out of noise";
        bool sent = false;
        for (const EncodedMessage& m : kEncodedNegotiation) {
            sent = sent || (p.Header == m.Header && p.Crc == PdCrc32(m));
        }
        EXPECT_TRUE(sent) << p.StartTick;
    }
}

// Traffic the fixed windows read (also broken messages and resets they read as far as they can)
// gives the same five lists with the second reading on.
TEST(BitRecovery, FixedWindowsOutputIsKept) {
    std::mt19937 random(4321);
    CaptureBuilder builder(31, 1.5);
    builder.AddIdle(2000);
    for (int i = 0; i < 120; ++i) {
        EncodedMessage m;
        m.SopKind = static_cast<int32_t>(random() % 5);
        const int count = static_cast<int>(random() % 8);
        m.Header = static_cast<uint16_t>((random() & 0x8FFF) | (count << 12));
        for (int k = 0; k < count; ++k) m.Objects.push_back(static_cast<uint32_t>(random()));
        if (i % 10 == 3) m.CrcFlip = 0x10;
        if (i % 10 == 5) {
            std::vector<uint8_t> symbols = CaptureBuilder::MessageSymbols(m);
            symbols[symbols.size() / 2] = 0;  // a reserved symbol in the middle
            builder.AddSymbols(symbols);
        } else if (i % 10 == 7) {
            builder.AddReset(i % 20 == 7 ? kHardReset : kCableReset);
        } else {
            builder.AddMessage(m);
        }
        builder.AddIdle(static_cast<int32_t>(200 + random() % 3000));
    }
    const std::vector<int32_t> edges = builder.EdgeTimes();
    const TDecodeLists lists = Decode(edges);
    testing::ExpectSameLists(lists, Decode(edges, TBitRecovery::Off));
    ASSERT_EQ(lists.Packets.size(), 108u);
    int wrong = 0;
    for (const TPdPacket& p : lists.Packets) wrong += !p.IsReset() && !p.CrcOk;
    EXPECT_EQ(wrong, 12);
}

TEST(BitRecovery, SampleGridOfTheRecording) {
    struct Case {
        double rate;
        double grid;
    };
    for (const Case c : {Case{4e6, 2.5}, Case{5e6, 2.0}, Case{8e6, 1.25}, Case{24e6, 1.0}, Case{0.0, 1.0}}) {
        CaptureBuilder builder(25, BmcLine{300'000.0, 3.0, 1.5, c.rate});
        builder.AddIdle(777);
        builder.AddMessage(kEncodedNegotiation[0]);
        const std::vector<int32_t> edges = builder.EdgeTimes();
        EXPECT_DOUBLE_EQ(SampleGridTicks(std::span(edges).subspan(1, edges.size() - 2)), c.grid) << c.rate;
    }
}

TEST(BitRecovery, LineMeasuredFromThePreambleAndFromTheHistogram) {
    CaptureBuilder builder(26, BmcLine{320'000.0, 4.0, 0.0, 0.0});
    builder.AddIdle(1000);
    builder.AddMessage(kEncodedNegotiation[0]);
    std::vector<int32_t> edges = builder.EdgeTimes();
    // From the first edge of the transmission to the last one before the hold.
    edges.erase(edges.begin());
    while (edges.size() > 2 && edges[edges.size() - 1] - edges[edges.size() - 2] > 50) edges.pop_back();
    const std::optional<TLineTiming> timing = MeasureLine(edges);
    ASSERT_TRUE(timing);
    EXPECT_NEAR(timing->UnitTicks, 31.25, 0.3);
    // The transmission's first interval is the encoder's interval 1, away from the start level.
    EXPECT_NEAR(timing->SkewTicks, -4.0, 0.6);
    // Without its preamble the message's own intervals give the same.
    const std::optional<TLineTiming> fromData = MeasureLine(std::span(edges).subspan(96));
    ASSERT_TRUE(fromData);
    EXPECT_NEAR(fromData->UnitTicks, 31.25, 0.6);
    EXPECT_NEAR(std::abs(fromData->SkewTicks), 4.0, 0.8);
}

}  // namespace
}  // namespace tq
