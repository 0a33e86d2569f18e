// Command framing and reply reassembly.
#include <gtest/gtest.h>

#include <numeric>

#include "link/report_framing.h"
#include "tests/link/link_test_support.h"

namespace tq {
namespace {

using testing::ReplyBodies;

// Returns length bytes counting up from 1 and wrapping from 255 to 0, so any shifted, dropped or
// repeated payload byte breaks the comparison.
std::vector<uint8_t> Counting(size_t length) {
    std::vector<uint8_t> bytes(length);
    std::iota(bytes.begin(), bytes.end(), uint8_t{1});
    return bytes;
}

// Each report is 65 bytes: a zero report id and a 64-byte body. The first body spends 9 bytes on
// the magic, the 32-bit length and the command kind, which leaves 55 payload bytes; each later
// body carries 64. Example: 2060 bytes need 1 + ceil(2005 / 64) = 33 reports, and the last one
// holds 2060 - 2039 = 21 bytes.
TEST(CommandFraming, PayloadsAreCutInto55AndThen64ByteParts) {
    struct Case {
        size_t Length;
        size_t Reports;
        size_t LastPart;  // payload bytes in the last report
    };
    for (const Case& c : {Case{0, 1, 0}, Case{1, 1, 1}, Case{55, 1, 55}, Case{56, 2, 1}, Case{119, 2, 64},
                          Case{120, 3, 1}, Case{2060, 33, 21}}) {
        SCOPED_TRACE(c.Length);
        const std::vector<uint8_t> payload = Counting(c.Length);
        ASSERT_EQ(CommandReportCount(c.Length), c.Reports);

        // Part index 0 is the header report, and its payload starts at byte 10.
        const OutputReport first = CommandReport(cmdFirmwareBlock, payload, 0);
        EXPECT_EQ(first[0], 0);  // report id
        EXPECT_EQ(std::vector<uint8_t>(first.begin() + 1, first.begin() + 5),
                  (std::vector<uint8_t>{0xAA, 0xAA, 0x55, 0x55}));
        EXPECT_EQ(LoadU32(first, 5), c.Length);  // the whole payload's length
        EXPECT_EQ(first[9], cmdFirmwareBlock);

        // The payload comes back in order from the reports, and nothing follows it.
        std::vector<uint8_t> joined(first.begin() + 10, first.end());
        for (size_t i = 1; i < c.Reports; ++i) {
            const OutputReport report = CommandReport(cmdFirmwareBlock, payload, i);
            EXPECT_EQ(report[0], 0);
            joined.insert(joined.end(), report.begin() + 1, report.end());
        }
        // Offset of the last report's first payload byte: 119 bytes in 2 reports start the last
        // part at 55, which leaves 64 bytes for it.
        const size_t lastStart = c.Reports == 1 ? 0 : 55 + 64 * (c.Reports - 2);
        EXPECT_EQ(c.Length - lastStart, c.LastPart);
        // The reports carry whole bodies, so joined is at least as long as the payload; for length
        // 0 the single report still carries 55 bytes.
        ASSERT_GE(joined.size(), c.Length);
        EXPECT_TRUE(std::equal(payload.begin(), payload.end(), joined.begin()));
        // Every byte after the payload must be zero padding.
        EXPECT_TRUE(std::all_of(joined.begin() + static_cast<std::ptrdiff_t>(c.Length), joined.end(),
                                [](uint8_t b) { return b == 0; }));
    }
}

// Feeds the bodies and says after which one (1-based) the block completed; 0: never.
size_t FeedUntilComplete(ReplyAssembler& assembler, const std::vector<ReportBody>& bodies) {
    for (size_t i = 0; i < bodies.size(); ++i) {
        assembler.FeedReport(bodies[i]);
        // Stops at the first completion, so later bodies are never fed.
        if (assembler.Complete()) return i + 1;
    }
    return 0;
}

// The header body carries no payload, so 64 bytes fit in one more body and 65 need two; 65536
// bytes need 1 + 1024 bodies. A nonzero checksum delta, including one that wraps the 32-bit sum,
// keeps the block from ever completing.
TEST(ReplyAssembler, CompletesAtTheLengthWithAMatchingChecksum) {
    struct Case {
        size_t Length;
        uint32_t ChecksumDelta;
        size_t CompletesAfter;  // bodies fed, header included; 0: never
    };
    for (const Case& c : {Case{1, 0, 2}, Case{28, 0, 2}, Case{64, 0, 2}, Case{65, 0, 3}, Case{36, 1, 0},
                          Case{36, 0xFFFFFFFF, 0}, Case{65536, 0, 1025}}) {
        SCOPED_TRACE(c.Length);
        ReplyAssembler assembler;
        const std::vector<uint8_t> payload = Counting(c.Length);
        EXPECT_EQ(FeedUntilComplete(assembler, ReplyBodies(pktSamples, payload, c.ChecksumDelta)),
                  c.CompletesAfter);
        // A completed block and a block that fails its checksum both leave the assembler Idle and
        // ready for the next header.
        EXPECT_EQ(assembler.CurrentState(), ReplyAssembler::State::Idle);
        if (c.CompletesAfter) {
            EXPECT_EQ(assembler.Kind(), pktSamples);
            EXPECT_TRUE(std::ranges::equal(assembler.Payload(), payload));
        }
    }
}

// A header that announces zero bytes still moves the assembler to Receiving. The next body ends
// the block whatever it holds, and the block is accepted only when its checksum is zero; a
// checksum of 1 is rejected below.
TEST(ReplyAssembler, AnEmptyReplyAbsorbsTheNextBodyAndNeedsChecksumZero) {
    ReplyAssembler assembler;
    const std::vector<ReportBody> empty = ReplyBodies(pktDebugText, {});
    assembler.FeedReport(empty[0]);
    EXPECT_FALSE(assembler.Complete());
    EXPECT_EQ(assembler.CurrentState(), ReplyAssembler::State::Receiving);
    // Whatever comes next is swallowed, even another header.
    assembler.FeedReport(ReplyBodies(pktLiveReadings, Counting(28))[0]);
    EXPECT_TRUE(assembler.Complete());
    EXPECT_EQ(assembler.Kind(), pktDebugText);
    EXPECT_TRUE(assembler.Payload().empty());

    ReplyAssembler spoiled;
    EXPECT_EQ(FeedUntilComplete(spoiled, ReplyBodies(pktDebugText, {}, 1)), 0u);
}

// 65537 bytes need 1025 payload bodies. After the 1024th body, which brings the count to 65536
// bytes, the assembler drops the block and returns to Idle instead of waiting for the last body.
TEST(ReplyAssembler, ALongerBlockThanTheBufferIsAbandonedAndTheNextHeaderStartsOver) {
    ReplyAssembler assembler;
    std::vector<ReportBody> bodies = ReplyBodies(pktSamples, Counting(65537));
    ASSERT_EQ(bodies.size(), 1u + 1025u);
    bodies.resize(1 + 1024);  // the instrument would send one more; the host gives up before it
    EXPECT_EQ(FeedUntilComplete(assembler, bodies), 0u);
    EXPECT_EQ(assembler.CurrentState(), ReplyAssembler::State::Idle);

    // Resynchronised: the next block is received whole.
    const std::vector<uint8_t> readings = Counting(28);
    // Header plus one body, since 28 bytes fit in a single body.
    EXPECT_EQ(FeedUntilComplete(assembler, ReplyBodies(pktLiveReadings, readings)), 2u);
    EXPECT_TRUE(std::ranges::equal(assembler.Payload(), readings));
}

// The magic is AA AA 55 55, so a body made only of 0xAA is ignored while Idle.
TEST(ReplyAssembler, IgnoresBodiesBeforeAHeaderAndTakesAHeaderWhileReceivingAsPayload) {
    ReplyAssembler assembler;
    ReportBody noise{};
    noise.fill(0xAA);  // half a magic is not a header
    assembler.FeedReport(noise);
    EXPECT_EQ(assembler.CurrentState(), ReplyAssembler::State::Idle);

    const std::vector<ReportBody> block = ReplyBodies(pktCaptureFragment, Counting(100));
    const std::vector<ReportBody> other = ReplyBodies(pktLiveReadings, Counting(28));
    assembler.FeedReport(block[0]);
    assembler.FeedReport(other[0]);  // a header in the middle: 64 payload bytes
    // With 64 + 64 = 128 bytes counted against the 100 announced, the block is checked at this
    // body.
    assembler.FeedReport(block[1]);
    EXPECT_FALSE(assembler.Complete());  // wrong bytes: the checksum fails
    EXPECT_EQ(assembler.CurrentState(), ReplyAssembler::State::Idle);
}

TEST(ReplyAssembler, ResetDropsAPartBlock) {
    ReplyAssembler assembler;
    const std::vector<ReportBody> block = ReplyBodies(pktSamples, Counting(200));
    assembler.FeedReport(block[0]);
    assembler.FeedReport(block[1]);
    // Without Reset, the setup header below would be taken as more payload for the 200-byte block.
    assembler.Reset();
    EXPECT_EQ(assembler.CurrentState(), ReplyAssembler::State::Idle);
    const std::vector<uint8_t> setup = {60, 1};
    EXPECT_EQ(FeedUntilComplete(assembler, ReplyBodies(pktScreenSetup, setup)), 2u);
    EXPECT_TRUE(std::ranges::equal(assembler.Payload(), setup));
}

}  // namespace
}  // namespace tq
