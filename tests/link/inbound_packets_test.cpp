// HandleReply: live readings, capture reassembly per CC line, and the kinds handed to the windows.
#include <gtest/gtest.h>

#include "link/inbound_packets.h"
#include "tests/link/link_test_support.h"

namespace tq {
namespace {

using testing::Fragment;
using testing::PutU32;
using testing::RecordingEvents;

// Returns count bytes first, first + 1 and so on, wrapping past 255, so the bytes of each fragment
// can be told apart in the joined block.
std::vector<uint8_t> Bytes(size_t count, uint8_t first) {
    std::vector<uint8_t> bytes(count);
    for (size_t i = 0; i < count; ++i) bytes[i] = static_cast<uint8_t>(first + i);
    return bytes;
}

// events is declared before handler, so it is constructed first and the handler reports into it
// for the whole test.
struct Reassembly : ::testing::Test {
    RecordingEvents events;
    ReplyHandler handler{events};

    // Every fragment is delivered as a capture-fragment reply.
    void Send(const std::vector<uint8_t>& fragment) { handler.HandleReply(pktCaptureFragment, fragment); }
};

// The 58 + 58 + 10 = 126 bytes are joined in tag order and handed over only with the end-flagged
// fragment. Each fragment also yields one memo line and one gauge update, giving its line and the
// bytes stored so far.
TEST_F(Reassembly, FragmentsInSequenceMakeOneBlockWithItsDebugLinesAndGauges) {
    Send(Fragment(1, 0, false, Bytes(58, 0)));
    Send(Fragment(1, 1, false, Bytes(58, 58)));
    EXPECT_TRUE(events.Blocks.empty());
    Send(Fragment(1, 2, true, Bytes(10, 116), 1));
    ASSERT_EQ(events.Blocks.size(), 1u);
    EXPECT_EQ(events.Blocks[0].Bytes, Bytes(126, 0));
    // The whole last fragment, header bytes included, travels with the block.
    EXPECT_EQ(events.Blocks[0].LastPayload, Fragment(1, 2, true, Bytes(10, 116), 1));
    EXPECT_EQ(events.DebugLines, (std::vector<std::string>{"Tag = 0  CC = 1   End = 0 Size = 58",
                                                           "Tag = 1  CC = 1   End = 0 Size = 58",
                                                           "Tag = 2  CC = 1   End = 1 Size = 10"}));
    // The gauge follows the stream; after the hand-over the next capture starts from the beginning.
    EXPECT_EQ(events.Gauges, (std::vector<std::pair<int, uint32_t>>{{1, 58}, {1, 116}, {1, 0}}));
}

TEST_F(Reassembly, AShorterCaptureAfterALongerOneHoldsOnlyItsOwnBytes) {
    Send(Fragment(0, 0, false, Bytes(58, 0)));
    Send(Fragment(0, 1, true, Bytes(58, 58)));
    Send(Fragment(0, 0, true, Bytes(20, 200)));  // a single-fragment capture is handed over at once
    ASSERT_EQ(events.Blocks.size(), 2u);
    EXPECT_EQ(events.Blocks[1].Bytes, Bytes(20, 200));
}

// Tag 3 after tag 1 is a gap. The stream resets its counter to 0 and ignores fragments, even the
// end-flagged tag 4, until a tag 0 arrives.
TEST_F(Reassembly, AGapDropsTheRestOfTheCaptureUntilTheNextTagZero) {
    Send(Fragment(0, 0, false, Bytes(8, 0)));
    Send(Fragment(0, 1, false, Bytes(8, 8)));
    Send(Fragment(0, 3, false, Bytes(8, 16)));
    EXPECT_EQ(handler.Reassembly().Stream(0).FragmentCounter(), 0u);
    Send(Fragment(0, 4, true, Bytes(8, 24)));
    EXPECT_TRUE(events.Blocks.empty());
    EXPECT_EQ(events.DebugLines.size(), 4u);  // only the memo shows them

    // A tag-0 fragment in the middle of a capture restarts it.
    Send(Fragment(0, 0, false, Bytes(8, 0)));
    // The second tag 0 discards the 8 bytes stored so far, so the block holds 8 + 8 = 16 bytes
    // starting at 100.
    Send(Fragment(0, 0, false, Bytes(8, 100)));
    Send(Fragment(0, 1, true, Bytes(8, 108)));
    ASSERT_EQ(events.Blocks.size(), 1u);
    EXPECT_EQ(events.Blocks[0].Bytes, Bytes(16, 100));
}

// After tags 0 to 255 the counter reads 256 and 256 one-byte fragments are stored. The next tag 0
// is taken as a new start, so the block holds only 0xEE. A run of 256 fragments with the end flag
// on tag 255 makes one 256-byte block.
TEST_F(Reassembly, TagsAreOneByteSoA257thFragmentRestartsTheCapture) {
    for (int tag = 0; tag < 256; ++tag)
        Send(Fragment(0, static_cast<uint8_t>(tag), false, {static_cast<uint8_t>(tag)}));
    EXPECT_EQ(handler.Reassembly().Stream(0).FragmentCounter(), 256u);
    EXPECT_EQ(handler.Reassembly().Stream(0).Position(), 256u);
    Send(Fragment(0, 0, true, {0xEE}));  // tag 256 wrapped to 0
    ASSERT_EQ(events.Blocks.size(), 1u);
    EXPECT_EQ(events.Blocks[0].Bytes, std::vector<uint8_t>{0xEE});

    // 256 fragments ending on tag 255 make a whole capture.
    for (int tag = 0; tag < 256; ++tag) Send(Fragment(0, static_cast<uint8_t>(tag), tag == 255, {1}));
    ASSERT_EQ(events.Blocks.size(), 2u);
    EXPECT_EQ(events.Blocks[1].Bytes.size(), 256u);
}

TEST_F(Reassembly, BothCcLinesInterleaveIndependently) {
    Send(Fragment(0, 0, false, Bytes(4, 0)));
    Send(Fragment(1, 0, false, Bytes(4, 100)));
    Send(Fragment(0, 1, false, Bytes(4, 4)));
    Send(Fragment(1, 1, true, Bytes(4, 104)));
    Send(Fragment(0, 2, true, Bytes(4, 8)));
    ASSERT_EQ(events.Blocks.size(), 2u);
    EXPECT_EQ(events.Blocks[0].Bytes, Bytes(8, 100));
    EXPECT_EQ(events.Blocks[0].LastPayload[0], 1);
    EXPECT_EQ(events.Blocks[1].Bytes, Bytes(12, 0));
    EXPECT_EQ(events.Gauges[3], (std::pair<int, uint32_t>{1, 0}));
    EXPECT_EQ(events.Gauges[2], (std::pair<int, uint32_t>{0, 8}));
}

TEST_F(Reassembly, OddFragmentsAreSeenButNotStored) {
    Send(Fragment(2, 0, true, Bytes(4, 0)));  // no such CC line: only the memo line
    Send({0, 0, 1});                          // too short to be a fragment
    // A size beyond the payload takes only the bytes that are there.
    std::vector<uint8_t> overlong = Fragment(0, 0, true, Bytes(4, 7));
    overlong[4] = 200;
    Send(overlong);
    EXPECT_EQ(events.DebugLines, (std::vector<std::string>{"Tag = 0  CC = 2   End = 1 Size = 4",
                                                           "Tag = 0  CC = 0   End = 1 Size = 200"}));
    ASSERT_EQ(events.Blocks.size(), 1u);
    EXPECT_EQ(events.Blocks[0].Bytes, Bytes(4, 7));
    EXPECT_EQ(events.Gauges, (std::vector<std::pair<int, uint32_t>>{{0, 0}}));
}

// Seven 32-bit words. The first is not checked here; the other six fill the fields in order and
// are read as signed, so 0xFFFFFA24 becomes -1500 mA. The third panel text is 5000 mV x -1500 mA =
// -7.5 W.
TEST(HandleReply, LiveReadingsKeepTheirSign) {
    RecordingEvents events;
    ReplyHandler handler(events);
    std::vector<uint8_t> payload;
    for (int32_t v : {7, 600, 3305, 5000, -1500, 1680, 415}) PutU32(payload, static_cast<uint32_t>(v));
    handler.HandleReply(pktLiveReadings, payload);
    // 27 bytes, one short of seven words, so this reply yields no reading.
    handler.HandleReply(pktLiveReadings,
                        std::vector<uint8_t>(payload.begin(), payload.end() - 1));  // short: ignored
    ASSERT_EQ(events.Readings.size(), 1u);
    const LiveReadingValues& r = events.Readings[0];
    EXPECT_EQ(r.DpMillivolts, 600);
    EXPECT_EQ(r.DmMillivolts, 3305);
    EXPECT_EQ(r.VbusMillivolts, 5000);
    EXPECT_EQ(r.VbusMilliamps, -1500);
    EXPECT_EQ(r.Cc1Millivolts, 1680);
    EXPECT_EQ(r.Cc2Millivolts, 415);
    EXPECT_EQ(ReadingPanelTexts(r)[2], "-7.5W");
}

// A single value names its field in byte 0, where 1 is TestForwardCurrent and 3 names no field.
// Bytes 4 to 7 hold the signed value in thousandths, shown with three decimals, so -1234 gives
// -1.234. The six-value reply fills the fields in the order listed in expected.
TEST(HandleReply, CalibrationReadingsGoToTheirEditBoxes) {
    RecordingEvents events;
    ReplyHandler handler(events);
    std::vector<uint8_t> value = {1, 9, 9, 9};
    PutU32(value, static_cast<uint32_t>(-1234));
    handler.HandleReply(pktCalibValue, value);
    value[0] = 3;  // no such quantity
    handler.HandleReply(pktCalibValue, value);
    std::vector<uint8_t> values;
    for (int32_t v : {5000000, 4995123, 1000, 998, 1, -1000}) PutU32(values, static_cast<uint32_t>(v));
    handler.HandleReply(pktCalibValues, values);

    using F = CalibrationField;
    const std::vector<std::pair<F, std::string>> expected = {
        {F::TestForwardCurrent, "-1.234"}, {F::RealVbus, "5000.000"},        {F::TestVbus, "4995.123"},
        {F::RealForwardCurrent, "1.000"},  {F::TestForwardCurrent, "0.998"}, {F::RealReverseCurrent, "0.001"},
        {F::TestReverseCurrent, "-1.000"}};
    EXPECT_EQ(events.CalibrationTexts, expected);
    EXPECT_EQ(CalibrationEditName(F::RealReverseCurrent), "RealReverseCurrent");
    EXPECT_EQ(CalibrationEditName(F::TestVbus), "edTestVbus");
}

// The debug text ends at the first zero byte.
TEST(HandleReply, DebugTextEMarkerAndSamples) {
    RecordingEvents events;
    ReplyHandler handler(events);
    const std::string text = "update mode";
    std::vector<uint8_t> debug(text.begin(), text.end());
    debug.push_back(0);
    debug.push_back('x');  // after the terminator: not part of the text
    handler.HandleReply(pktDebugText, debug);

    std::vector<uint8_t> marker;
    // The E-marker reply is four 32-bit VDOs followed by four more bytes; the first VDO is read as
    // the ID header and the fourth as the cable VDO.
    for (uint32_t vdo : {0x1C0020C2u, 0u, 0x00010000u, 0x00082052u}) PutU32(marker, vdo);
    marker.insert(marker.end(), {0, 1, 0, 0});
    handler.HandleReply(pktEMarker, marker);

    handler.HandleReply(pktSamples, std::vector<uint8_t>{0x34, 0x12, 0xFF, 0xFF, 0x07});  // an odd byte is not a sample
    // Transaction replies and unknown kinds outside a transaction are ignored.
    handler.HandleReply(pktDeviceInfo, std::vector<uint8_t>(36));
    handler.HandleReply(pktScreenSetup, std::vector<uint8_t>{60, 0});
    handler.HandleReply(4, std::vector<uint8_t>{1, 2, 3});

    EXPECT_EQ(events.DebugLines, std::vector<std::string>{"update mode"});
    ASSERT_EQ(events.EMarkers.size(), 1u);
    EXPECT_EQ(events.EMarkers[0].IdHeaderVdo, 0x1C0020C2u);
    EXPECT_EQ(events.EMarkers[0].CableVdo, 0x00082052u);
    EXPECT_TRUE(events.EMarkers[0].HasCableVdo);
    ASSERT_EQ(events.Samples.size(), 1u);
    // Samples are little-endian 16-bit pairs, so 34 12 gives 0x1234.
    EXPECT_EQ(events.Samples[0], (std::vector<uint16_t>{0x1234, 0xFFFF}));
    // Only the live-readings kind produces readings, and none was sent in this test.
    EXPECT_TRUE(events.Readings.empty());
}

}  // namespace
}  // namespace tq
