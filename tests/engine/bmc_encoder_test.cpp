#include "capture/bmc_encoder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string_view>

#include "capture/capture_record.h"

namespace tq {
namespace {

TEST(PdCrc32, KnownValues) {
    const std::string_view check = "123456789";
    EXPECT_EQ(PdCrc32(std::span(reinterpret_cast<const uint8_t*>(check.data()), check.size())), 0xCBF43926u);
    // A GoodCRC header (0x0641) as sent, and the same through the message overload.
    const uint8_t header[] = {0x41, 0x06};
    EXPECT_EQ(PdCrc32(EncodedMessage{0, 0x0641, {}}), PdCrc32(header));
}

TEST(CaptureBuilder, BitCellsAreThreeHundredKilobitWithoutJitter) {
    CaptureBuilder builder;
    builder.AddIdle(1000);
    builder.AddMessage({0, 0x1082, {0x1304B12C}});
    const std::vector<int32_t> edges = builder.EdgeTimes();
    EXPECT_EQ(edges[0], 0);
    EXPECT_EQ(edges[1], 1000);
    // 64 preamble bits, 4 + 4 + 8 + 8 + 1 symbols of 5 bits.
    const int bits = 64 + 5 * 25;
    // The closing edge of the last cell lies exactly bits periods after the first.
    int closing = -1;
    for (size_t i = 1; i + 1 < edges.size(); ++i) {
        const int32_t d = edges[i + 1] - edges[i];
        EXPECT_TRUE((d >= 16 && d <= 17) || (d >= 33 && d <= 34) || d >= 88)
            << "interval " << i << " = " << d;
        if (d >= 88 && closing < 0) closing = edges[i];
    }
    EXPECT_EQ(closing, 1000 + std::lround(bits * CaptureBuilder::kTicksPerBit));
    // The line is idle at its start level again: the last interval (index size - 2) is even.
    EXPECT_EQ(edges.size() % 2, 0u);
}

TEST(CaptureBuilder, JitterIsBoundedAndDeterministic) {
    auto build = [](uint32_t seed) {
        CaptureBuilder builder(seed, 2.0);
        for (int i = 0; i < 20; ++i) {
            builder.AddMessage({1, 0x2000, {0xFFFFFFFFu, 0}});
            builder.AddIdle(500);
        }
        return builder.EdgeTimes();
    };
    const std::vector<int32_t> edges = build(5);
    EXPECT_EQ(edges, build(5));
    EXPECT_NE(edges, build(6));
    for (size_t i = 1; i + 1 < edges.size(); ++i) {
        const int32_t d = edges[i + 1] - edges[i];
        // Half bits (16.7 ticks) stay within 27, full bits (33.3) within 28..50, as the decoder needs.
        const bool half = d <= 16 + 5, full = d >= 33 - 5 && d <= 34 + 5, hold = d > 80;
        EXPECT_TRUE(half || full || hold) << d;
    }
}

// A transmitter's line: its bit rate sets the length of a message, its skew lengthens the intervals
// away from the start level and shortens the others, and a sample grid takes every edge.
TEST(CaptureBuilder, LineOfATransmitter) {
    struct Case {
        const char* name;
        BmcLine line;
        double halfAway, halfAtStart;  // mean half intervals, away from and at the start level
        double grid;                   // every edge a multiple of this (0: not checked)
    };
    const Case cases[] = {
        {"270 kbit/s", {270'000.0, 0.0, 0.0, 0.0}, 18.52, 18.52, 0.0},
        {"330 kbit/s skewed", {330'000.0, 4.0, 0.0, 0.0}, 19.15, 11.15, 0.0},
        {"300 kbit/s skewed the other way", {300'000.0, -3.0, 1.0, 0.0}, 13.67, 19.67, 0.0},
        {"4 MHz grid", {300'000.0, 4.0, 1.0, 4e6}, 20.67, 12.67, 2.5},
        {"5 MHz grid", {330'000.0, 0.0, 1.5, 5e6}, 15.15, 15.15, 2.0},
    };
    for (const Case& c : cases) {
        CaptureBuilder builder(3, c.line);
        builder.AddIdle(1000);
        builder.AddMessage({0, 0x1082, {0x1304B12C}});
        const std::vector<int32_t> edges = builder.EdgeTimes();
        const int bits = 64 + 5 * 25;
        double sum[2] = {0, 0};
        int count[2] = {0, 0};
        int32_t closing = -1;
        for (size_t i = 1; i + 1 < edges.size(); ++i) {
            const int32_t d = edges[i + 1] - edges[i];
            if (d > 60 && closing < 0) closing = edges[i];
            if (closing < 0 && d < 0.75 * 10'000'000.0 / c.line.BitRate) {
                sum[i % 2] += d;  // interval i is away from the start level when i is odd
                ++count[i % 2];
            }
            if (c.grid > 0) {
                EXPECT_NEAR(edges[i], c.grid * std::round(edges[i] / c.grid), 0.5) << c.name << " edge " << i;
            }
        }
        EXPECT_NEAR(closing - 1000, bits * 10'000'000.0 / c.line.BitRate, 3.0) << c.name;
        EXPECT_NEAR(sum[1] / count[1], c.halfAway, 0.5) << c.name;
        EXPECT_NEAR(sum[0] / count[0], c.halfAtStart, 0.5) << c.name;
    }
}

TEST(CaptureBuilder, RawDataHoldsIntervalsAndVbusEveryMillisecond) {
    CaptureBuilder builder(1, 1.0);
    builder.SetVbus(5000);
    builder.AddIdle(15000);
    builder.AddMessage({0, 0x0041, {}});
    builder.SetVbus(20000);
    builder.AddIdle(200000);  // one long interval: a 4-byte record
    builder.AddReset(kHardReset);
    builder.AddIdle(25000);
    std::vector<int32_t> edges;
    std::vector<uint16_t> vbus;
    ExpandRawData(builder.RawData(), edges, vbus);
    EXPECT_EQ(edges, builder.EdgeTimes());
    EXPECT_EQ(edges.back(), builder.Now());
    ASSERT_EQ(vbus.size(), static_cast<size_t>(builder.Now() / 10000 + 1));
    EXPECT_EQ(vbus[0], 5000);
    EXPECT_EQ(vbus[1], 5000);
    EXPECT_EQ(vbus.back(), 20000);

    const TStoredCapture stored = builder.Stored(1, 1);
    EXPECT_EQ(stored.Header.CcLine, 1);
    EXPECT_EQ(stored.Header.StartLevel, 1);
    EXPECT_STREQ(stored.Header.Name, "No name");
    EXPECT_EQ(stored.Header.FormatByte, 10);
    EXPECT_EQ(stored.Header.RawLength, static_cast<int32_t>(stored.RawData.size()));
    EXPECT_EQ(stored.RawData, builder.RawData());
}

TEST(CaptureBuilder, NoVbusRecordsWithoutAVbusValue) {
    CaptureBuilder builder;
    builder.AddIdle(30000);
    builder.AddMessage({0, 0x0041, {}});
    std::vector<int32_t> edges;
    std::vector<uint16_t> vbus;
    ExpandRawData(builder.RawData(), edges, vbus);
    EXPECT_TRUE(vbus.empty());
}

}  // namespace
}  // namespace tq
