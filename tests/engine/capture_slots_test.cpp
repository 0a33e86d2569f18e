/*
 * Tests how a reassembled block becomes a stored capture and how CaptureSlots files captures into
 * its kSlotCount slots. CaptureFromBlock drops the block's four leading bytes and can strip a head
 * of VBUS records and long intervals. It then fills the header from the payload and the receive
 * time, and a block left with fewer than ten coded bytes gives no capture. StoreCapture puts a
 * capture in the first slot whose Mode is non-zero and pushes the older ones down through the
 * other such slots, dropping the last. Slots with Mode 0 keep their content, and clearing a slot
 * keeps its Mode.
 */
#include "capture/capture_slots.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <vector>

#include "files/capture_file.h"

namespace tq {
namespace {

using Bytes = std::vector<uint8_t>;

// tm_mon counts from 0 and tm_year from 1900, so tm_mon 1 reads back as Month 2 in the stored
// header.
const std::tm kReceived = [] {
    std::tm t{};
    t.tm_year = 2024 - 1900;
    t.tm_mon = 1;
    t.tm_mday = 28;
    t.tm_hour = 3;
    t.tm_min = 38;
    t.tm_sec = 45;
    return t;
}();

// A block as reassembled from the fragments: four leading bytes, then the coded records.
Bytes Block(const Bytes& coded) {
    // CaptureFromBlock skips these four bytes, so the stored RawData equals the coded bytes alone.
    Bytes block = {0xAA, 0xBB, 0xCC, 0xDD};
    block.insert(block.end(), coded.begin(), coded.end());
    return block;
}

Bytes Payload(uint8_t ccLine, uint8_t levelBefore) {
    // Only byte 0, the CC line, and byte 3, the level before, are set; the other bytes stay zero.
    return {ccLine, 0, 0, levelBefore, 0, 0};
}

TEST(CaptureFromBlock, FillsTheHeaderFromThePayloadAndTheClock) {
    const Bytes coded = {10, 20, 30, 40, 50, 60, 70, 0xC1, 0xF4, 5};
    // The last argument, 79, comes back as Hundredths 7. FormatByte copies the first coded byte,
    // 10, and RawLength counts the ten coded bytes without the leading four.
    auto capture = CaptureFromBlock(Block(coded), Payload(1, 0), {}, kReceived, 79);
    ASSERT_TRUE(capture);
    const TStoredCaptureHeader& h = capture->Header;
    EXPECT_EQ(h.CcLine, 1);
    EXPECT_EQ(h.StartLevel, 1);  // not the level before the first transition
    EXPECT_STREQ(h.Name, "No name");
    EXPECT_EQ(h.FormatByte, 10);
    EXPECT_EQ(int{h.Year}, 2024);
    EXPECT_EQ(h.Month, 2);
    EXPECT_EQ(h.Day, 28);
    EXPECT_EQ(h.Hour, 3);
    EXPECT_EQ(h.Minute, 38);
    EXPECT_EQ(h.Second, 45);
    EXPECT_EQ(h.Hundredths, 7);
    EXPECT_EQ(h.RawLength, 10);
    EXPECT_EQ(capture->RawData, coded);
}

TEST(CaptureFromBlock, HeadFilterAndShortBlocks) {
    const Bytes tail = {10, 20, 30, 40, 50, 60, 70, 80, 90, 100};  // ten bytes, the first one short
    auto with = [&tail](Bytes head) {
        head.insert(head.end(), tail.begin(), tail.end());
        return head;
    };
    struct Case {
        const char* what;
        Bytes coded;
        bool filter;
        uint8_t levelBefore;
        // -1 marks a case where no capture may come back.
        int rawLength;  // -1: dropped
        int startLevel;
    };
    // In this table the start level is the inverse of levelBefore, flipped once for each interval
    // the filter strips. levelBefore 0 with one stripped 50 gives 0, and levelBefore 1 with the
    // stripped 127 and four-byte record also gives 0. An interval of 49 counts as short and stops
    // the stripping, so {60, 49} plus the tail keeps 11 bytes.
    const Case cases[] = {
        {"filter off keeps the head", with({60, 0xC1, 0xF4}), false, 0, 13, 1},
        {"VBUS records are stripped without a flip", with({0xC1, 0xF4, 0xC0, 0x00}), true, 0, 10, 1},
        {"one long interval flips the level", with({0xC1, 0xF4, 50}), true, 0, 10, 0},
        {"two long intervals (one of 4 bytes) flip it back", with({127, 0x80, 0x01, 0x00, 0x00}), true, 1, 10,
         0},
        {"49 ticks ends the walk", with({60, 49}), true, 1, 11, 1},
        {"only long intervals: nothing left",
         {60, 70, 80, 90, 100, 110, 120, 127, 0x80, 0, 1, 0},
         true,
         0,
         -1,
         0},
        {"nine bytes are dropped", Bytes(9, 5), false, 0, -1, 0},
        {"nine bytes after the stripping are dropped", {60, 1, 2, 3, 4, 5, 6, 7, 8, 9}, true, 0, -1, 0},
        {"ten bytes are kept", Bytes(10, 5), false, 0, 10, 1},
        {"more than 400,000 bytes are cut", Bytes(400005, 5), false, 0, 400000, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto capture = CaptureFromBlock(Block(c.coded), Payload(0, c.levelBefore), {c.filter}, kReceived, 0);
        if (c.rawLength < 0) {
            EXPECT_FALSE(capture);
            continue;
        }
        ASSERT_TRUE(capture);
        EXPECT_EQ(capture->Header.RawLength, c.rawLength);
        EXPECT_EQ(capture->Header.StartLevel, c.startLevel);
        // The kept bytes are compared against the end of the coded input, so whatever the filter
        // strips is a leading part.
        EXPECT_TRUE(
            std::equal(capture->RawData.begin(), capture->RawData.end(), c.coded.end() - c.rawLength));
    }
    // A three-byte block, shorter than the four leading bytes, gives no capture either.
    EXPECT_FALSE(CaptureFromBlock(Bytes{1, 2, 3}, Payload(0, 0), {}, kReceived, 0));
}

// A capture that decodes to nothing, told apart by its Year.
TStoredCapture Numbered(int number) {
    // Intervals 10, 20 and 30 give edge times 0, 10, 30 and 60, so EdgeCount is 4, and the VBUS
    // record gives the sample 5000.
    TStoredCapture capture;
    capture.Header.Year = number;
    capture.RawData = {10, 20, 30, 0xC1, 0xF4};
    capture.Header.RawLength = 5;
    return capture;
}

std::vector<int> SlotYears(const CaptureSlots& slots) {
    std::vector<int> years;
    // An empty slot shows as Year 0, so Years must be non-zero to be told from gaps.
    for (int i = 0; i < kSlotCount; ++i) years.push_back(slots[i].IsEmpty() ? 0 : slots[i].Header.Year);
    return years;
}

// With every slot at its default Mode, each capture goes to slot 0 and the rest move one slot
// down. After ten captures, slot 9 holds the first, and the eleventh pushes it out.
TEST(StoreCapture, AllTenSlotsRollAndTheEleventhDropsTheOldest) {
    CaptureSlots slots;
    for (int i = 1; i <= 10; ++i) {
        StoreResult r = slots.StoreCapture(Numbered(i), false);
        EXPECT_TRUE(r.Accepted);
        EXPECT_EQ(r.Slot, 0);
    }
    EXPECT_EQ(SlotYears(slots), (std::vector<int>{10, 9, 8, 7, 6, 5, 4, 3, 2, 1}));
    slots.StoreCapture(Numbered(11), false);
    EXPECT_EQ(SlotYears(slots), (std::vector<int>{11, 10, 9, 8, 7, 6, 5, 4, 3, 2}));
    EXPECT_EQ(slots[0].EdgeCount(), 4);
    EXPECT_EQ(slots[0].VbusSamples, (std::vector<uint16_t>{5000}));
}

TEST(StoreCapture, InactiveSlotsNeitherGiveNorTakeContent) {
    CaptureSlots slots;
    slots.StoreCapture(Numbered(99), false);
    slots.MoveCapture(1, 0);  // slot 1 holds 99 and is then switched off
    // Slot 0 keeps its default Mode, slot 2 is turned on, and every other slot is turned off, slot
    // 1 included.
    for (int i = 1; i < kSlotCount; ++i) slots[i].Mode = i == 2 ? 1 : 0;
    slots.StoreCapture(Numbered(1), false);
    // Capture 2 takes slot 0, and capture 1 moves past slot 1, which is off and keeps 99, into
    // slot 2.
    StoreResult r = slots.StoreCapture(Numbered(2), false);
    EXPECT_EQ(r.Slot, 0);
    EXPECT_EQ(SlotYears(slots), (std::vector<int>{2, 99, 1, 0, 0, 0, 0, 0, 0, 0}));
    // Capture 3 takes slot 0 and pushes 2 into slot 2. Capture 1 sat in the last active slot, so
    // it is dropped.
    slots.StoreCapture(Numbered(3), false);
    EXPECT_EQ(SlotYears(slots), (std::vector<int>{3, 99, 2, 0, 0, 0, 0, 0, 0, 0}));

    // Only slot 4 rolls: it takes every capture, the old one goes.
    for (int i = 0; i < kSlotCount; ++i) slots[i].Mode = i == 4 ? 1 : 0;
    // Only slot 4 is on, so it takes 4 and then 5, and 4 is lost. Slots 0 to 3 keep what they
    // held.
    slots.StoreCapture(Numbered(4), false);
    r = slots.StoreCapture(Numbered(5), false);
    EXPECT_EQ(r.Slot, 4);
    EXPECT_EQ(SlotYears(slots), (std::vector<int>{3, 99, 2, 0, 5, 0, 0, 0, 0, 0}));
    for (int i = 0; i < kSlotCount; ++i) EXPECT_EQ(slots[i].Mode, i == 4 ? 1 : 0);
}

// With every Mode at 0 there is no slot for the capture, so Slot is -1, yet Accepted stays true.
TEST(StoreCapture, NoRollSlotPlacesNothingButAccepts) {
    CaptureSlots slots;
    slots.StoreCapture(Numbered(1), false);
    for (int i = 0; i < kSlotCount; ++i) slots[i].Mode = 0;
    StoreResult r = slots.StoreCapture(Numbered(2), false);
    EXPECT_TRUE(r.Accepted);  // so it still enters the history
    EXPECT_EQ(r.Slot, -1);
    EXPECT_EQ(SlotYears(slots), (std::vector<int>{1, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(StoreCapture, OnlyValidWavesRefusesACaptureWithoutPacketsAndChangesNothing) {
    CaptureSlots slots;
    slots.StoreCapture(Numbered(1), false);
    // The second argument refuses captures that decode to no packets. Numbered ones decode to
    // none, so nothing moves.
    StoreResult r = slots.StoreCapture(Numbered(2), true);
    EXPECT_FALSE(r.Accepted);
    EXPECT_EQ(r.Slot, -1);
    EXPECT_EQ(SlotYears(slots), (std::vector<int>{1, 0, 0, 0, 0, 0, 0, 0, 0, 0}));

    CaptureReadResult real =
        ReadCaptureFile(std::filesystem::path(TQ740_SOURCE_DIR) / "captures" / "negotiation-20v.pdw");
    ASSERT_TRUE(real.Ok());
    // A real capture decodes to packets, so it is accepted into slot 0 and pushes capture 1 into
    // slot 1.
    r = slots.StoreCapture(real.Capture, true);
    EXPECT_TRUE(r.Accepted);
    EXPECT_EQ(r.Slot, 0);
    EXPECT_FALSE(slots[0].DecodeLists.Packets.empty());
    EXPECT_EQ(int{slots[1].Header.Year}, 1);
}

// ClearCapture empties content, RawLength and VBUS samples but keeps the slot's Mode of 0.
// MoveCapture takes the destination first and the source second, and it empties the source unless
// both are the same slot.
TEST(CaptureSlots, ClearingKeepsTheModeAndMovingLeavesTheSourceEmpty) {
    CaptureSlots slots;
    slots.StoreCapture(Numbered(1), false);
    slots.StoreCapture(Numbered(2), false);
    slots[1].Mode = 0;
    slots.ClearCapture(1);
    EXPECT_TRUE(slots[1].IsEmpty());
    EXPECT_EQ(slots[1].Header.RawLength, 0);
    EXPECT_EQ(slots[1].VbusCount(), 0);
    EXPECT_EQ(slots[1].Mode, 0);
    slots.MoveCapture(5, 0);
    EXPECT_TRUE(slots[0].IsEmpty());
    EXPECT_EQ(int{slots[5].Header.Year}, 2);
    slots.MoveCapture(5, 5);  // onto itself: nothing is lost
    EXPECT_EQ(int{slots[5].Header.Year}, 2);
    slots.ClearAllCaptures();
    EXPECT_EQ(SlotYears(slots), std::vector<int>(kSlotCount, 0));
    EXPECT_EQ(slots[1].Mode, 0);
}

// Any non-zero StartLevel makes interval 0 high, and the levels alternate from there. Start level
// 0 makes the even intervals low, so interval 3 is high.
TEST(TCaptureRecord, AnyNonZeroStartLevelStartsHigh) {
    TCaptureRecord record;
    for (uint8_t level : {1, 2, 255}) {
        record.Header.StartLevel = level;
        EXPECT_EQ(record.LevelOfInterval(0), 1);
        EXPECT_EQ(record.LevelOfInterval(1), 0);
    }
    record.Header.StartLevel = 0;
    EXPECT_EQ(record.LevelOfInterval(0), 0);
    EXPECT_EQ(record.LevelOfInterval(3), 1);
}

}  // namespace
}  // namespace tq
