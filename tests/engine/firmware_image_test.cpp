/*
 * Checks how Intel HEX program texts become a flashable image. The auxiliary processor's program
 * is laid over its fill and XOR-masked word by word with a six-word id, then copied into the main
 * processor's image, which also gains length and checksum words. Each block packet carries a flash
 * address, a percentage and a mask ahead of 2048 masked bytes. PrepareFirmware runs both builds
 * against a device-info record and reports which text failed and why. CompareFirmware turns the
 * checksum the instrument reports into a verdict.
 */
#include <gtest/gtest.h>

#include "link/report_framing.h"
#include "maintenance/firmware_image.h"
#include "tests/engine/hex_text.h"

namespace tq {
namespace {

// Only the value passed as serial (word 1) and the stored checksum (last word) vary between tests;
// the other words stay fixed.
TDeviceInfo InfoWith(uint32_t serial, uint32_t checksum) {
    TDeviceInfo info;
    info.Words = {7, serial, 0x3F5A1C27, 0x8B04D2E9, 0x51C7A03D, 105, 112, 20190228, checksum};
    return info;
}

// A main-processor program covering flash offsets 0xC000 .. 0xC000 + size.
std::string ArmText(size_t size, uint32_t seed = 1) {
    // For size 0x5000 the data fills image offsets 0xC000 up to 0x11000, the ImageLength the next
    // test expects.
    return testing::HexText(kFlashBase + kFirstSentOffset, testing::PatternBytes(size, seed));
}

// Besides the words checked below, a malformed text must yield no image at all.
TEST(MiniMcuImage, IsTheFillWithTheTextOverItMaskedByTheDeviceId) {
    const std::vector<uint8_t> program = {0x11, 0x22, 0x33, 0x44};
    const std::array<uint16_t, 6> id = {0x0101, 0x0202, 0x0303, 0x0404, 0x0505, 0x0606};
    std::optional<MiniMcuImage> image = BuildMiniMcuImage(testing::HexText(0x10, program), id);
    ASSERT_TRUE(image);
    for (size_t i = 0; i < kMiniMcuSize / 2; ++i) {
        uint16_t plain = static_cast<uint16_t>(MiniMcuFill()[2 * i] | MiniMcuFill()[2 * i + 1] << 8);
        // Byte address 0x10 is word 8, so bytes 0x11, 0x22 form 0x2211 and bytes 0x33, 0x44 in
        // word 9 form 0x4433.
        if (i == 8) plain = 0x2211;
        if (i == 9) plain = 0x4433;
        // The id repeats every six words: word 7 is masked with id[1] = 0x0202, and word 6 with
        // id[0] again.
        ASSERT_EQ((*image)[2 * i] | (*image)[2 * i + 1] << 8, plain ^ id[i % 6]) << "word " << i;
    }
    EXPECT_FALSE(BuildMiniMcuImage(":bad\n", id));
}

TEST(FirmwareImage, CarriesLengthChecksumAndTheMiniMcuCopy) {
    MiniMcuImage mini;
    mini.fill(0x5A);
    std::optional<FirmwareImage> image = BuildFirmwareImage(ArmText(0x5000), mini);
    ASSERT_TRUE(image);
    // ImageLength is the end offset 0xC000 + 0x5000, while the word stored at kImageLengthOffset
    // holds the program size 0x5000 itself.
    EXPECT_EQ(image->ImageLength, 0x11000u);
    EXPECT_EQ(LoadU32(image->Bytes, kImageLengthOffset), 0x5000u);
    EXPECT_EQ(image->Bytes[kMiniMcuOffset], 0x5A);
    EXPECT_EQ(image->Bytes[kMiniMcuOffset + kMiniMcuSize - 1], 0x5A);
    // The words below the length add up to the checksum, counting the checksum word as 0.
    uint32_t sum = 0;
    // The sum starts at the first sent offset, steps by 4 up to ImageLength, and wraps modulo 2^32
    // as a uint32_t.
    for (uint32_t at = kFirstSentOffset; at < image->ImageLength; at += 4)
        if (at != kImageChecksumOffset) sum += LoadU32(image->Bytes, at);
    EXPECT_EQ(image->ImageChecksum, sum);
    EXPECT_EQ(LoadU32(image->Bytes, kImageChecksumOffset), sum);
}

TEST(FirmwareImage, ShortProgramsGetTheMiniMcuCopyButChecksumOnlyBelowTheLength) {
    MiniMcuImage mini;
    mini.fill(0x77);
    std::optional<FirmwareImage> image = BuildFirmwareImage(ArmText(0x801), mini);
    ASSERT_TRUE(image);
    // 0xC000 + 0x801 = 0xC801: the length is not rounded up to a word or a block.
    EXPECT_EQ(image->ImageLength, 0xC801u);
    EXPECT_EQ(image->Bytes[kMiniMcuOffset], 0x77);
    std::vector<uint8_t> unsummed = image->Bytes;
    std::fill_n(unsummed.begin() + kImageChecksumOffset, 4, 0);
    // The checksum word must be zeroed before recomputing, or the stored sum would count itself.
    EXPECT_EQ(image->ImageChecksum, FirmwareChecksum(unsummed, 0xC801));
    std::fill_n(unsummed.begin() + 0xC804, 0x800, 0xFF);  // beyond the length: not counted
    EXPECT_EQ(image->ImageChecksum, FirmwareChecksum(unsummed, 0xC801));
    // A 0x801-byte program spills one byte past the first 0x800-byte block, so a second block is
    // sent.
    EXPECT_EQ(FirmwareBlockOffsets(*image), (std::vector<uint32_t>{0xC000, 0xC800}));
    // Programs that cannot hold their own length and checksum words are refused.
    EXPECT_FALSE(BuildFirmwareImage(ArmText(0x200), mini));
    EXPECT_FALSE(BuildFirmwareImage("", mini));
}

TEST(FirmwareBlockPacket, AddressPercentMaskAndMaskedWords) {
    MiniMcuImage mini{};
    std::optional<FirmwareImage> image = BuildFirmwareImage(ArmText(0x801), mini);
    ASSERT_TRUE(image);
    const uint32_t serial = 1907400123, mask = 0x12345678;
    struct Expect {
        uint32_t Offset;
        uint32_t Percent;
    };
    for (Expect e : {Expect{0xC000, 0}, Expect{0xC800, 99}}) {
        std::vector<uint8_t> packet = FirmwareBlockPacket(*image, e.Offset, mask, serial);
        // 12 header bytes (address, percent, mask) plus the 2048 data bytes of one block.
        ASSERT_EQ(packet.size(), 2060u);
        EXPECT_EQ(LoadU32(packet, 0), kFlashBase + e.Offset);
        // With two blocks, the first reports 0 and the last 99.
        EXPECT_EQ(LoadU32(packet, 4), e.Percent);
        EXPECT_EQ(LoadU32(packet, 8), mask);
        // Subtracting the serial and then XORing with the mask must give back the image word at
        // the same offset.
        for (uint32_t i = 0; i < 2048; i += 4)
            ASSERT_EQ((LoadU32(packet, 12 + i) - serial) ^ mask, LoadU32(image->Bytes, e.Offset + i));
    }
    EXPECT_EQ(FirmwareBlockMask(0x7FFFFFFE, 1), 0x7FFFFFFFu);
    EXPECT_EQ(FirmwareBlockMask(0x7FFFFFFF, 5), 5u);
    EXPECT_EQ(FirmwareBlockMask(0x7FFFFFFE, 0x80000002), 0u);  // wraps mod 2^32
}

TEST(PrepareFirmware, OutcomesAndVerdicts) {
    const TDeviceInfo info = InfoWith(1234, 0);
    const std::string arm = ArmText(0x5000), mini = testing::HexText(0, testing::PatternBytes(64, 2));
    using S = FirmwarePreparation::Status;
    // With neither text the result is NothingPacked; with only one, the processor whose text is
    // empty is the one reported as failed.
    EXPECT_EQ(PrepareFirmware({}, info).Result, S::NothingPacked);
    EXPECT_EQ(PrepareFirmware({arm, ""}, info).Result, S::MiniMcuFailed);
    EXPECT_EQ(PrepareFirmware({"", mini}, info).Result, S::ArmFailed);
    FirmwarePreparation ready = PrepareFirmware({arm, mini}, info);
    ASSERT_EQ(ready.Result, S::Ready);
    const uint32_t sum = ready.Image.ImageChecksum;
    // A stored checksum of 0 updates without asking, an equal one means current, and the differing
    // one tested here asks the user.
    EXPECT_EQ(CompareFirmware(InfoWith(1, 0), sum), FirmwareVerdict::UpdateWithoutQuestion);
    EXPECT_EQ(CompareFirmware(InfoWith(1, sum), sum), FirmwareVerdict::AlreadyCurrent);
    EXPECT_EQ(CompareFirmware(InfoWith(1, sum + 1), sum), FirmwareVerdict::AskUser);
    // The auxiliary program is masked with this instrument's id: another id, another checksum.
    TDeviceInfo other = info;
    // Flipping bit 16 of word 3 must change the checksum, so word 3 is among the words the
    // auxiliary program is masked with.
    other.Words[3] ^= 0x10000;
    EXPECT_NE(PrepareFirmware({arm, mini}, other).Image.ImageChecksum, sum);
}

// The designed message first, then the line of the text and the reason on a line of its own.
TEST(PrepareFirmware, RefusedTextsAreNamedWithLineAndReason) {
    const TDeviceInfo info = InfoWith(1234, 0);
    const std::string arm = ArmText(0x5000), mini = testing::HexText(0, testing::PatternBytes(64, 2));
    // Data beyond the auxiliary processor's 2048 bytes, and main-processor data below the flash.
    const std::string longMini = testing::HexText(0, testing::PatternBytes(2064, 2));
    const std::string lowArm = testing::HexText(kFlashBase - 0x100, testing::PatternBytes(0x200, 3)) + arm;
    const std::string segmentArm = ":020000021000EC\r\n" + arm;
    FirmwarePreparation prepared = PrepareFirmware({arm, longMini}, info);
    EXPECT_EQ(prepared.Result, FirmwarePreparation::Status::MiniMcuFailed);
    EXPECT_EQ(
        FirmwareFailureText(prepared),
        Pick(kMiniMcuOpenFailedText) + "\nline 130: data at 0x00000800 lies outside 0x00000000..0x000007FF");
    prepared = PrepareFirmware({lowArm, mini}, info);
    EXPECT_EQ(prepared.Result, FirmwarePreparation::Status::ArmFailed);
    // rfind with position 0 returns 0 only when the message begins with the expected prefix; the
    // text after it is not compared.
    EXPECT_EQ(FirmwareFailureText(prepared).rfind(
                  Pick(kArmOpenFailedText) + "\nline 2: data at 0x07FFFF00 lies outside", 0),
              0u)
        << FirmwareFailureText(prepared);
    // Inside the flash but below the first block sent (0xC000): those bytes would never reach the
    // instrument.
    const std::string unsentArm = testing::HexText(kFlashBase + 0x100, testing::PatternBytes(16, 4)) + arm;
    prepared = PrepareFirmware({unsentArm, mini}, info);
    EXPECT_EQ(prepared.Result, FirmwarePreparation::Status::ArmFailed);
    // The allowed range starts at 0x0800C000, the flash base plus the first sent offset, so data
    // at 0x08000100 is refused.
    EXPECT_EQ(FirmwareFailureText(prepared),
              Pick(kArmOpenFailedText) + "\nline 2: data at 0x08000100 lies outside 0x0800C000..0x0807FFFF");
    prepared = PrepareFirmware({segmentArm, mini}, info);
    EXPECT_EQ(FirmwareFailureText(prepared),
              Pick(kArmOpenFailedText) +
                  "\nline 1: a segment address record (type 02), which this program cannot place");
    prepared = PrepareFirmware({ArmText(0x200), mini}, info);
    // This message carries no line number, since no single line of the text is at fault.
    EXPECT_EQ(FirmwareFailureText(prepared),
              Pick(kArmOpenFailedText) + "\nthe program ends before its length and checksum words");
}

}  // namespace
}  // namespace tq
