/*
 * Unmasks the nine words of the device-information reply into TDeviceInfo. Each word is unmasked
 * by subtracting the key, then XORing the nonce. Its getters then feed the localized information
 * message and the ten-digit serial text.
 */
#include "link/device_info.h"

#include <cstdio>

#include "link/report_framing.h"

namespace tq {

std::array<uint16_t, 6> TDeviceInfo::DeviceId() const {
    std::array<uint16_t, 6> id{};
    for (size_t i = 0; i < id.size(); ++i) {
        // Words 2..4 each hold two ID values, low half first. IDs 0 and 1 come from Words[2], and
        // IDs 4 and 5 from Words[4].
        const uint32_t word = Words[2 + i / 2];
        id[i] = static_cast<uint16_t>(i % 2 == 0 ? word : word >> 16);
    }
    return id;
}

uint32_t MaskDeviceInfoWord(uint32_t word, uint32_t nonce, uint32_t key) {
    return (word ^ nonce) + key;
}

uint32_t UnmaskDeviceInfoWord(uint32_t masked, uint32_t nonce, uint32_t key) {
    // This undoes MaskDeviceInfoWord step by step, mod 2^32. With word 5, nonce 3 and key 10,
    // masking gives (5^3)+10 = 16, and unmasking gives (16-10)^3 = 5.
    return (masked - key) ^ nonce;
}

TDeviceInfo UnmaskDeviceInfo(std::span<const uint8_t, kDeviceInfoReplySize> payload, uint32_t nonce,
                             uint32_t key) {
    TDeviceInfo info;
    for (size_t i = 0; i < kDeviceInfoWords; ++i)
        info.Words[i] = UnmaskDeviceInfoWord(LoadU32(payload, 4 * i), nonce, key);
    return info;
}

std::string DeviceInfoText(const TDeviceInfo& info, int language) {
    const char* format = nullptr;
    switch (language) {
        case 0:
            format =
                "        序 列 号: %010u\n\n        硬件版本: %u.%02u\n\n        Bios版本: %u.%02u\n\n"
                "        固件日期: %u.%02u.%02u\n";
            break;
        case 1:
            format =
                "        序 列 號: %010u\n\n        硬件版本: %u.%02u\n\n        Bios版本: %u.%02u\n\n"
                "        固件版本: %u.%02u.%02u\n";
            break;
        case 2:
            format = "Serial No. %010u\n Hardware: %u.%02u\n     Bios: %u.%02u\n Firmware: %u.%02u.%02u";
            break;
        default:
            // Any language other than 0..2 gets an empty text.
            return {};
    }
    const uint32_t date = info.FirmwareDate();
    char text[256];
    // Versions kept x100 are split into major.minor, so 205 prints as 2.05. The date splits as
    // yyyy, mm and dd by dividing by 10000 and by 100.
    std::snprintf(text, sizeof text, format, info.Serial(), info.HardwareVersion() / 100,
                  info.HardwareVersion() % 100, info.BiosVersion() / 100, info.BiosVersion() % 100,
                  date / 10000, date / 100 % 100, date % 100);
    return text;
}

std::string SerialText(const TDeviceInfo& info) {
    char text[16];
    // Pads to ten digits, so 1234 becomes 0000001234. The largest uint32 has ten digits, which
    // fits the 16-byte buffer with its terminator.
    std::snprintf(text, sizeof text, "%010u", info.Serial());
    return text;
}

std::string SetupNotConnectedText(int language) {
    return PickText("TQ-740未连接!", "TQ-740未連接", "TQ-740 Disconnected", language);
}

std::string SetupReadFailedText(int language) {
    return PickText("读取仪器设置失败!", "讀取儀器設置失敗!", "Can not read test file!", language);
}

}  // namespace tq
