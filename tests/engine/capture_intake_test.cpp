/*
 * Tests how a capture enters the slots and the history, either from a received block (four leading
 * bytes, then coded records, plus a payload) or from a capture already stored. The acceptance
 * setting decides whether a capture with no message is kept. In these cases only captures taken
 * from a block add a history entry, and that entry is stamped with the time FixedTime returns.
 */
#include "capture/capture_intake.h"

#include <gtest/gtest.h>

#include <vector>

#include "capture/bmc_encoder.h"

namespace tq {
namespace {

using Bytes = std::vector<uint8_t>;

// tm_mon 1 is February, which the header shows as Month 2; Milliseconds 790 becomes Hundredths 79.
CaptureTime FixedTime() {
    CaptureTime time;
    time.Local.tm_year = 2024 - 1900;
    time.Local.tm_mon = 1;
    time.Local.tm_mday = 28;
    time.Local.tm_hour = 3;
    time.Local.tm_min = 38;
    time.Local.tm_sec = 45;
    time.Milliseconds = 790;
    return time;
}

// A reassembled block (four leading bytes, then coded records) holding one Source Capabilities
// message, or only bits without a message.
Bytes BlockOf(bool withMessage) {
    // 30 idle units, then either one message or 60 zero bits, which decode to no message.
    CaptureBuilder builder;
    builder.AddIdle(30);
    if (withMessage) {
        builder.AddMessage({0, 0x11A1, {0x0A01912C}});
    } else {
        const std::vector<uint8_t> zeros(60, 0);
        builder.AddBits(zeros);
    }
    Bytes block = {0xAA, 0xBB, 0xCC, 0xDD};
    const Bytes raw = builder.RawData();
    block.insert(block.end(), raw.begin(), raw.end());
    return block;
}

const Bytes kPayload = {1, 0, 1, 0, 0, 0};

TEST(CaptureIntake, WhatEntersTheSlotsAndTheHistory) {
    struct Case {
        const char* name;
        bool fromBlock;
        bool withMessage;
        CaptureAcceptance acceptance;
        bool accepted;
        bool historyEntry;
    };
    // With the default acceptance a capture without packets is refused, while {true, false} keeps
    // it; a stored capture is accepted or refused by the same rule but adds no history entry.
    const Case cases[] = {
        {"received with packets", true, true, {}, true, true},
        {"received without packets, valid only", true, false, {}, false, false},
        {"received without packets, all kept", true, false, {true, false}, true, true},
        {"stored with packets", false, true, {}, true, false},
        {"stored without packets, valid only", false, false, {}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CaptureSlots slots;
        const Bytes block = BlockOf(c.withMessage);
        IntakeResult result;
        if (c.fromBlock) {
            result = TakeCapture(slots, ReceivedBlock{block, kPayload}, c.acceptance, FixedTime);
        } else {
            const TStoredCapture stored =
                *ReceivedCapture(ReceivedBlock{block, kPayload}, c.acceptance, FixedTime);
            result = TakeCapture(slots, stored, c.acceptance);
        }
        EXPECT_EQ(result.Store.Accepted, c.accepted);
        // An accepted capture goes to slot 0 of the empty slots; a refused one reports slot -1 and
        // leaves slot 0 empty.
        EXPECT_EQ(result.Store.Slot, c.accepted ? 0 : -1);
        EXPECT_EQ(slots[0].IsEmpty(), !c.accepted);
        ASSERT_EQ(result.HistoryEntry.has_value(), c.historyEntry);
        if (c.historyEntry) {
            const TStoredCaptureHeader& h = result.HistoryEntry->Header;
            EXPECT_EQ(h.CcLine, 1);
            EXPECT_EQ(NameUtf8(h), "No name");
            EXPECT_EQ(int{h.Year}, 2024);  // a copy: the packed field is not aligned
            EXPECT_EQ(h.Month, 2);
            EXPECT_EQ(h.Day, 28);
            EXPECT_EQ(h.Hundredths, 79);
            EXPECT_EQ(result.HistoryEntry->RawData, slots[0].RawData);
        }
    }
}

TEST(CaptureIntake, ATooShortBlockChangesNothing) {
    CaptureSlots slots;
    // Only three record bytes follow the four leading bytes: too few for a capture, so both the
    // slots and the history stay unchanged.
    const Bytes block = {0xAA, 0xBB, 0xCC, 0xDD, 40, 40, 40};
    IntakeResult result = TakeCapture(slots, ReceivedBlock{block, kPayload}, CaptureAcceptance{}, FixedTime);
    EXPECT_FALSE(result.Store.Accepted);
    EXPECT_FALSE(result.HistoryEntry);
    EXPECT_TRUE(slots[0].IsEmpty());
}

}  // namespace
}  // namespace tq
