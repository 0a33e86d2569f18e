/*
 * Turns the two packed HEX texts into the instrument's flash image and the packets that carry it.
 * PrepareFirmware builds the auxiliary page first, over MiniMcuFill and XOR-ed with the
 * instrument's DeviceId, because BuildFirmwareImage copies that page into the main image before
 * taking the checksum. CompareFirmware then weighs the finished image against the instrument.
 * FirmwareBlockOffsets cuts it into blocks, and FirmwareBlockPacket masks each block. The rest
 * only pick the update's messages by language.
 */
#include "maintenance/firmware_image.h"

#include <algorithm>

#include "link/report_framing.h"
#include "maintenance/intel_hex.h"

namespace tq {
namespace {

// Writes little-endian: 0x12345678 becomes 78 56 34 12. The caller keeps offset + 4 within the
// span.
void StoreU32(std::span<uint8_t> bytes, size_t offset, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

MiniMcuImage MakeMiniMcuFill() {
    // Erased flash, with the auxiliary processor's reset vector pointing into a loop at its top,
    // so a program that does not cover the whole page never runs into stray code.
    MiniMcuImage fill;
    fill.fill(0xFF);
    const std::array<uint8_t, 8> vectors = {0x00, 0x08, 0x00, 0x20, 0xF9, 0x07, 0x00, 0x00};
    std::copy(vectors.begin(), vectors.end(), fill.begin());
    fill[kMiniMcuSize - 8] = 0xFE;  // a branch to itself
    fill[kMiniMcuSize - 7] = 0xE7;
    return fill;
}

}  // namespace

// The page is built on the first call and shared after that. A function-local static is
// initialised once, even when several threads call.
const MiniMcuImage& MiniMcuFill() {
    static const MiniMcuImage fill = MakeMiniMcuFill();
    return fill;
}

std::optional<MiniMcuImage> BuildMiniMcuImage(std::string_view hexText,
                                              const std::array<uint16_t, 6>& deviceId,
                                              IntelHexProblem* problem) {
    MiniMcuImage image = MiniMcuFill();
    // Base 0 makes a record's address its offset in the 2048-byte page, so any data at 2048 or
    // above refuses the whole text.
    if (ParseIntelHex(hexText, image, 0, problem) == 0) return std::nullopt;
    // All 1024 words are XOR-ed, fill included. Word 7, for example, takes deviceId[1], so the
    // page depends on the id the instrument reported.
    for (size_t i = 0; i < kMiniMcuSize / 2; ++i) {
        const uint16_t word = static_cast<uint16_t>((image[2 * i] | image[2 * i + 1] << 8) ^ deviceId[i % 6]);
        image[2 * i] = static_cast<uint8_t>(word);
        image[2 * i + 1] = static_cast<uint8_t>(word >> 8);
    }
    return image;
}

uint32_t FirmwareChecksum(std::span<const uint8_t> image, uint32_t imageLength) {
    uint32_t sum = 0;
    // The at + 4 bound keeps reads inside the span. The last word starts below imageLength but may
    // reach past it: length 0xC209 still sums the word at 0xC208.
    for (uint32_t at = kFirstSentOffset; at < imageLength && at + 4 <= image.size(); at += 4)
        sum += LoadU32(image, at);
    return sum;
}

std::optional<FirmwareImage> BuildFirmwareImage(std::string_view hexText, const MiniMcuImage& miniMcu,
                                                IntelHexProblem* problem) {
    FirmwareImage image;
    image.Bytes.assign(kFirmwareImageSize, 0);
    // Only the flash from kFirstSentOffset on is ever sent: a byte below it would be dropped
    // without a word, so the loader refuses it with its line, as it does a byte beyond the flash.
    const uint32_t sentLength = ParseIntelHex(hexText, std::span(image.Bytes).subspan(kFirstSentOffset),
                                              kFlashBase + kFirstSentOffset, problem);
    if (sentLength == 0) return std::nullopt;
    // The loader returns the subspan's highest offset plus one, so adding kFirstSentOffset gives
    // an image offset. The stored length word is that value less 0xC000.
    image.ImageLength = kFirstSentOffset + sentLength;
    // Data ending at 0xC205 gives length 0xC206 and is refused.
    if (image.ImageLength < kImageChecksumOffset + 4) {
        if (problem) *problem = {0, "the program ends before its length and checksum words"};
        return std::nullopt;
    }
    StoreU32(image.Bytes, kImageLengthOffset, image.ImageLength - kFirstSentOffset);
    // Zeroing keeps the checksum word out of its own sum. The auxiliary page overwrites whatever
    // the main text put at 0x10000..0x107FF. It counts in the sum, and goes out in blocks, only
    // when ImageLength passes 0x10000.
    StoreU32(image.Bytes, kImageChecksumOffset, 0);
    std::copy(miniMcu.begin(), miniMcu.end(), image.Bytes.begin() + kMiniMcuOffset);
    image.ImageChecksum = FirmwareChecksum(image.Bytes, image.ImageLength);
    StoreU32(image.Bytes, kImageChecksumOffset, image.ImageChecksum);
    return image;
}

std::vector<uint32_t> FirmwareBlockOffsets(const FirmwareImage& image) {
    std::vector<uint32_t> offsets;
    // Length 0xD001 gives 0xC000, 0xC800 and 0xD000. The last block also carries the bytes past
    // the length, up to its end.
    for (uint32_t o = kFirstSentOffset; o < image.ImageLength; o += kFirmwareBlockBytes) offsets.push_back(o);
    return offsets;
}

std::vector<uint8_t> FirmwareBlockPacket(const FirmwareImage& image, uint32_t offset, uint32_t mask,
                                         uint32_t serial) {
    std::vector<uint8_t> packet(kFirmwareBlockPacketSize);
    // The percentage of the sent range that lies before this block. The first block says 0, and
    // with length 0xD001 the block at 0xD000 says 4096 * 100 / 4097 = 99. Images from
    // BuildFirmwareImage are at least 0xC208 long, so the divisor is never zero.
    const uint64_t done = uint64_t{offset - kFirstSentOffset} * 100 / (image.ImageLength - kFirstSentOffset);
    StoreU32(packet, 0, kFlashBase + offset);
    StoreU32(packet, 4, static_cast<uint32_t>(done));
    StoreU32(packet, 8, mask);
    // offset must come from FirmwareBlockOffsets so that offset + 2048 stays inside Bytes. The
    // addition wraps mod 2^32.
    for (uint32_t i = 0; i < kFirmwareBlockBytes; i += 4)
        StoreU32(packet, 12 + i, (LoadU32(image.Bytes, offset + i) ^ mask) + serial);
    return packet;
}

uint32_t FirmwareBlockMask(uint32_t random, uint32_t tick) {
    return random % 0x7FFFFFFFu + tick;
}

FirmwareVerdict CompareFirmware(const TDeviceInfo& info, uint32_t imageChecksum) {
    // Zero is tested first, so an instrument that reports 0 is updated without asking even if the
    // image's checksum were 0.
    if (info.FirmwareChecksum() == 0) return FirmwareVerdict::UpdateWithoutQuestion;
    if (info.FirmwareChecksum() == imageChecksum) return FirmwareVerdict::AlreadyCurrent;
    return FirmwareVerdict::AskUser;
}

FirmwarePreparation PrepareFirmware(const FirmwareTexts& texts, const TDeviceInfo& info) {
    FirmwarePreparation prepared;
    // Only both texts missing counts as nothing packed. A single missing text reaches the loader,
    // which refuses it as empty, giving MiniMcuFailed or ArmFailed.
    if (texts.Empty()) return prepared;
    std::optional<MiniMcuImage> miniMcu =
        BuildMiniMcuImage(texts.MiniMcu, info.DeviceId(), &prepared.Problem);
    if (!miniMcu) {
        prepared.Result = FirmwarePreparation::Status::MiniMcuFailed;
        return prepared;
    }
    std::optional<FirmwareImage> image = BuildFirmwareImage(texts.Arm, *miniMcu, &prepared.Problem);
    if (!image) {
        prepared.Result = FirmwarePreparation::Status::ArmFailed;
        return prepared;
    }
    prepared.Result = FirmwarePreparation::Status::Ready;
    prepared.Image = std::move(*image);
    return prepared;
}

std::string FirmwareFailureText(const FirmwarePreparation& prepared, int language) {
    // Any status other than MiniMcuFailed gets the ARM message.
    std::string text =
        Pick(prepared.Result == FirmwarePreparation::Status::MiniMcuFailed ? kMiniMcuOpenFailedText
                                                                           : kArmOpenFailedText,
             language);
    if (!prepared.Problem.Reason.empty()) text += "\n" + prepared.Problem.Text();
    return text;
}

std::string FirmwareQuestionText(int language) {
    return PickText(
        "1、固件需要更新,以适应新版本软件,更新前请取下被测产品,以免更新过程中仪器不稳定造成损坏。\n\n"
        "2、更新可能会清除仪器上所有测试文件，可以先用旧版本软件导出测试文件保存在电脑上，再运行新软件，"
        "更新完成再导入。\n\n"
        "3、确认更新，仪器将重启进入更新模式，PC软件自动开始更新固件，如果没有自动开始，请关闭并重新运行PC软"
        "件。"
        "\n\n是否进行更新?",
        "1、固件需要更新,以適應新版本軟件,更新前請取下被測產品,以免更新過程中儀器不穩定造成損壞。\n\n"
        "2、更新可能會清除儀器上所有測試文件，可以先用舊版本軟件導出測試文件保存在電腦上，再運行新軟件，"
        "更新完成再導入。\n\n"
        "3、確認更新，儀器將重啟進入更新模式，PC軟件自動開始更新固件，如果沒有自動開始，請關閉並重新運行PC軟"
        "件。"
        "\n\n是否進行更新?",
        "1. The firmware needs an update to work with this version of the software. Unplug the device under "
        "test before updating, so that the instrument cannot damage it while the update runs.\n\n"
        "2. The update may erase all test files on the instrument. Export them to the computer with the old "
        "version of the software first, then run the new software and import them once the update is "
        "done.\n\n"
        "3. Once confirmed, the instrument restarts in update mode and the software starts updating the "
        "firmware by itself. If it does not start, close the software and run it again."
        "\n\nUpdate the firmware now?",
        language);
}

std::string FirmwareProgressCaption(int language) {
    return PickText("正在更新固件,请稍等...", "正在更新固件,請稍等...", "Updating System Firmware...",
                    language);
}

}  // namespace tq
