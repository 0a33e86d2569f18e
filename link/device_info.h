#pragma once
// The instrument's identity and versions (DeviceInfo) and how its reply is masked, plus the texts
// of the device-information message and of the screen-setup read.
#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "misc/text.h"

namespace tq {

// The program's fixed 32-bit constant that masks the device-information reply; the instrument uses
// the same. Each word w arrives as ((w XOR nonce) + key) mod 2^32.
inline constexpr uint32_t kDefaultInfoKey = 0x5A3C96E1;

inline constexpr size_t kDeviceInfoWords = 9;
inline constexpr size_t kDeviceInfoReplySize = 4 * kDeviceInfoWords;  // 36 bytes

struct TDeviceInfo {
    std::array<uint32_t, kDeviceInfoWords> Words = {};  // as unmasked; all 0 until read

    uint32_t Serial() const { return Words[1]; }  // 0: not read since the last connection
    // 96 bits, used as six 16-bit values in memory order.
    std::array<uint16_t, 6> DeviceId() const;
    uint32_t HardwareVersion() const { return Words[5]; }  // version x 100
    uint32_t BiosVersion() const { return Words[6]; }      // version x 100
    uint32_t FirmwareDate() const { return Words[7]; }     // decimal yyyymmdd
    uint32_t FirmwareChecksum() const { return Words[8]; }

    bool operator==(const TDeviceInfo&) const = default;
};

uint32_t MaskDeviceInfoWord(uint32_t word, uint32_t nonce, uint32_t key = kDefaultInfoKey);
uint32_t UnmaskDeviceInfoWord(uint32_t masked, uint32_t nonce, uint32_t key = kDefaultInfoKey);
// The nine words of a pktDeviceInfo payload (36 bytes, little-endian), unmasked.
TDeviceInfo UnmaskDeviceInfo(std::span<const uint8_t, kDeviceInfoReplySize> payload, uint32_t nonce,
                             uint32_t key = kDefaultInfoKey);

// The text of the device-information message (serial, hardware, BIOS, firmware date).
std::string DeviceInfoText(const TDeviceInfo& info, int language = CurrentLanguage);
// The serial number as the clipboard gets it: ten digits with leading zeros.
std::string SerialText(const TDeviceInfo& info);

// Screen setup: byte 0 brightness (10..100), byte 1 orientation (0 "正向", 1 "反向").
using ScreenSetup = std::array<uint8_t, 2>;
inline constexpr uint8_t kScreenSetupReadRequest = 0x20;

// "TQ-740未连接!": the setup menu without an instrument.
std::string SetupNotConnectedText(int language = CurrentLanguage);
// "读取仪器设置失败!": no screen setup within the time-out.
std::string SetupReadFailedText(int language = CurrentLanguage);

}  // namespace tq
