#pragma once
// The flash image the program brings the instrument up to: the main-processor program and the
// auxiliary ("MiniMCU") program, both Intel HEX texts, made into one 512 KiB image with its length
// and checksum, and sent from offset 0xC000 in masked 2048-byte blocks.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "link/device_info.h"
#include "maintenance/intel_hex.h"
#include "misc/tri_text.h"

namespace tq {

inline constexpr uint32_t kFlashBase = 0x08000000;
inline constexpr uint32_t kFirmwareImageSize = 0x80000;
inline constexpr uint32_t kFirstSentOffset = 0xC000;
inline constexpr uint32_t kImageLengthOffset = 0xC200;
inline constexpr uint32_t kImageChecksumOffset = 0xC204;
inline constexpr uint32_t kMiniMcuOffset = 0x10000;
inline constexpr uint32_t kMiniMcuSize = 2048;
inline constexpr uint32_t kFirmwareBlockBytes = 2048;
inline constexpr size_t kFirmwareBlockPacketSize = 12 + kFirmwareBlockBytes;  // 2060

using MiniMcuImage = std::array<uint8_t, kMiniMcuSize>;

// The auxiliary program's background before its HEX text is loaded over it.
const MiniMcuImage& MiniMcuFill();

// MiniMcuFill with the auxiliary HEX text loaded over it (address = offset), then each 16-bit word
// i XOR-ed with DeviceId value (i mod 6). Nothing when the text is refused (see ParseIntelHex).
std::optional<MiniMcuImage> BuildMiniMcuImage(std::string_view hexText,
                                              const std::array<uint16_t, 6>& deviceId,
                                              IntelHexProblem* problem = nullptr);

struct FirmwareImage {
    std::vector<uint8_t> Bytes;  // kFirmwareImageSize; offset o is flash address kFlashBase + o
    uint32_t ImageLength = 0;    // highest offset the main-processor text wrote, plus one
    uint32_t ImageChecksum = 0;
};

// The sum mod 2^32 of the little-endian words from 0xC000 while the offset is below the length.
uint32_t FirmwareChecksum(std::span<const uint8_t> image, uint32_t imageLength);

// The main-processor HEX text (base 0x08000000) with the length at 0xC200, the auxiliary image at
// 0x10000 and the checksum at 0xC204. Nothing when the text is refused (see ParseIntelHex) or its
// data does not reach past the checksum word (such an image could not carry its own length and
// sum); *problem says why.
std::optional<FirmwareImage> BuildFirmwareImage(std::string_view hexText, const MiniMcuImage& miniMcu,
                                                IntelHexProblem* problem = nullptr);

// The offsets of the blocks sent: 0xC000, 0xC800, ... while below the image length.
std::vector<uint32_t> FirmwareBlockOffsets(const FirmwareImage& image);

// The cmdFirmwareBlock packet for the block at `offset`: flash address, percent done, the mask m,
// then each of the 512 words as ((word XOR m) + serial) mod 2^32.
std::vector<uint8_t> FirmwareBlockPacket(const FirmwareImage& image, uint32_t offset, uint32_t mask,
                                         uint32_t serial);

// A fresh mask for a block: a pseudo-random number in 0..0x7FFFFFFE plus the millisecond tick.
uint32_t FirmwareBlockMask(uint32_t random, uint32_t tick);

// What the comparison of the checksums leaves to do.
enum class FirmwareVerdict {
    UpdateWithoutQuestion,  // the instrument reports checksum 0
    AlreadyCurrent,         // same checksum
    AskUser,                // different checksum
};
FirmwareVerdict CompareFirmware(const TDeviceInfo& info, uint32_t imageChecksum);

// What the instrument's firmware update needs from the program's store: the two HEX texts.
struct FirmwareTexts {
    std::string Arm;      // store entry 3
    std::string MiniMcu;  // store entry 4
    // The build packs no firmware: neither text is there.
    bool Empty() const { return Arm.empty() && MiniMcu.empty(); }
};

// The outcome of making the image for an instrument.
struct FirmwarePreparation {
    enum class Status { NothingPacked, MiniMcuFailed, ArmFailed, Ready } Result = Status::NothingPacked;
    FirmwareImage Image;
    IntelHexProblem Problem;  // MiniMcuFailed, ArmFailed: where and why the text was refused
};
FirmwarePreparation PrepareFirmware(const FirmwareTexts& texts, const TDeviceInfo& info);
// The message of a failed preparation: "打开MiniMCU程序失败！" or "打开ARM程序失败！", then on a line
// of its own the line of the text and the reason (when one is known).
std::string FirmwareFailureText(const FirmwarePreparation& prepared, int language = CurrentLanguage);

// The messages of the update.
std::string FirmwareQuestionText(int language = CurrentLanguage);
std::string FirmwareProgressCaption(int language = CurrentLanguage);
inline constexpr TriText kMiniMcuOpenFailedText = {"打开MiniMCU程序失败！", "打開MiniMCU程序失敗！",
                                                   "Cannot open the MiniMCU program!"};
inline constexpr TriText kArmOpenFailedText = {"打开ARM程序失败！", "打開ARM程序失敗！",
                                               "Cannot open the ARM program!"};
inline constexpr TriText kFirmwareCurrentText = {
    "固件已经是最新版本，不必更新!", "固件已經是最新版本，不必更新!", "The firmware is up to date already."};
inline constexpr TriText kFirmwareConnectFailedText = {"更新失败,连接仪器失败!", "更新失敗,連接儀器失敗!",
                                                       "Update failed: the instrument is not connected!"};
inline constexpr TriText kFirmwareProgressNote = {
    "1.完成更新后，有可能自动恢复出厂设置，请重新设置。\n2."
    "如果更新失败，请同时按住仪器上面4个键重新开机更新。",
    "1.完成更新後，有可能自動恢復出廠設置，請重新設置。\n2."
    "如果更新失敗，請同時按住儀器上面4個鍵重新開機更新。",
    "1. After the update the instrument may be back at its factory settings: set it up again.\n2. "
    "If the update failed, hold down the 4 keys of the instrument while switching it on, then update "
    "again."};

}  // namespace tq
