/*
 * Checks how a stored capture's raw bytes expand into edge times and VBUS samples, and how
 * BuildCaptureRecord copes with a decoder that throws. ExpandRawData fills two output vectors from
 * the byte stream. A record cut off at the end stops the expansion, and both outputs are capped in
 * size. A record built with a failing decoder keeps the packets read so far along with the
 * exception's message, and CheckCapture turns that message into a Decoder error.
 */
#include <gtest/gtest.h>

#include "capture/capture_record.h"
#include "capture/capture_slots.h"

#include <algorithm>
#include <stdexcept>

#include "checker/checker.h"
#include "pd/decoder.h"
#include "tests/support/pd_session.h"

namespace tq {
namespace {

TEST(ExpandRawData, IntervalsAndVbusRecords) {
    // Edge times are running sums from 0: 25, then a four-byte record worth 128 ticks, then 7,
    // giving 153 and 160. The two-byte record in between adds the VBUS sample 5000 but no edge.
    std::vector<uint8_t> raw = {25, 0x80, 0x00, 0x00, 0x80, 0xC1, 0xF4, 7};
    std::vector<int32_t> edges;
    std::vector<uint16_t> vbus;
    ExpandRawData(raw, edges, vbus);
    EXPECT_EQ(edges, (std::vector<int32_t>{0, 25, 25 + 128, 25 + 128 + 7}));
    EXPECT_EQ(vbus, (std::vector<uint16_t>{5000}));
}

TEST(ExpandRawData, TruncatedRecordEndsExpansionAndFourByteRecordAtEndIsTaken) {
    struct Case {
        std::vector<uint8_t> raw;
        std::vector<int32_t> edges;
        size_t vbusCount;
    };
    // A record cut short adds nothing, while a four-byte record that ends exactly at the last byte
    // is still counted, here as 256 ticks. A stream of VBUS records only still yields the starting
    // edge time 0.
    const Case cases[] = {
        {{10, 0x80, 0x00, 0x01}, {0, 10}, 0},             // 4-byte record cut short
        {{10, 0xC1}, {0, 10}, 0},                         // VBUS record cut short
        {{10, 0x80, 0x00, 0x01, 0x00}, {0, 10, 266}, 0},  // 4-byte record ending exactly at the end
        {{0xC1, 0xF4, 0xC1, 0xF4}, {0}, 2},               // only VBUS: one edge time, a curve
    };
    for (const Case& c : cases) {
        std::vector<int32_t> edges;
        std::vector<uint16_t> vbus;
        ExpandRawData(c.raw, edges, vbus);
        EXPECT_EQ(edges, c.edges);
        EXPECT_EQ(vbus.size(), c.vbusCount);
    }
}

TEST(ExpandRawData, CapsEdgeTimesAndVbusSamples) {
    // 250,000 one-byte intervals exceed the 200,000 edge-time cap, and 10,005 two-byte VBUS
    // records exceed the 10,000-sample cap.
    std::vector<uint8_t> raw(250000, 30);
    for (int i = 0; i < 10005; ++i) raw.insert(raw.end(), {0xC0, 0x01});
    std::vector<int32_t> edges;
    std::vector<uint16_t> vbus;
    ExpandRawData(raw, edges, vbus);
    EXPECT_EQ(edges.size(), 200000u);
    std::vector<uint8_t> onlyVbus;
    for (int i = 0; i < 10005; ++i) onlyVbus.insert(onlyVbus.end(), {0xC0, 0x01});
    ExpandRawData(onlyVbus, edges, vbus);
    EXPECT_EQ(vbus.size(), 10000u);
}

// A decoder that reads part of a capture and then fails, as one out of memory would.
void DecodeHalfThenFail(std::span<const int32_t> edgeTimes, TDecodeLists& lists) {
    // first() keeps the leading half of the edge times, so this partial decode yields fewer
    // packets than a whole one.
    DecodeCapture(edgeTimes.first(edgeTimes.size() / 2), lists);
    throw std::runtime_error("out of memory");
}

// The fault text lands in DecodeLists.Fault, and the analysis covers exactly the packets decoded.
// The checker's Decoder error points at the last packet read, index size - 1, and its text quotes
// the exception's message.
TEST(CaptureRecord, ADecoderFaultKeepsWhatWasReadAndReachesTheChecker) {
    const TStoredCapture stored = testing::EprStored({});
    const TCaptureRecord whole = BuildCaptureRecord(stored);
    EXPECT_TRUE(whole.DecodeLists.Fault.empty());
    const TCaptureRecord broken = BuildCaptureRecord(stored, DecodeHalfThenFail);
    EXPECT_EQ(broken.DecodeLists.Fault, "out of memory");
    ASSERT_FALSE(broken.DecodeLists.Packets.empty());
    EXPECT_LT(broken.DecodeLists.Packets.size(), whole.DecodeLists.Packets.size());
    EXPECT_EQ(broken.Analysis.Packets.size(), broken.DecodeLists.Packets.size());
    const TCheckReport report = CheckCapture(broken, 2);
    const auto fault = std::find_if(report.Findings.begin(), report.Findings.end(),
                                    [](const TCheckFinding& f) { return f.Rule == "Decoder"; });
    ASSERT_NE(fault, report.Findings.end());
    EXPECT_EQ(fault->Severity, TCheckSeverity::Error);
    EXPECT_EQ(fault->PacketIndex, static_cast<int>(broken.DecodeLists.Packets.size()) - 1);
    EXPECT_EQ(fault->Text, "decoding stopped here (out of memory); the messages after it are not listed");
}

}  // namespace
}  // namespace tq
