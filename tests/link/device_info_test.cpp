// Device information: the mask with the nonce and the key, and the texts that show it.
#include <gtest/gtest.h>

#include "link/device_info.h"
#include "link/report_descriptor.h"

namespace tq {
namespace {

TEST(DeviceInfo, UnmaskingUndoesTheInstrumentsMask) {
    for (uint32_t nonce : {0u, 1u, 0x80000000u, 0xFFFFFFFFu}) {
        for (uint32_t word : {0u, 1234u, 0xFFFFFFFFu, 20190228u}) {
            EXPECT_EQ(UnmaskDeviceInfoWord(MaskDeviceInfoWord(word, nonce), nonce), word);
            EXPECT_EQ(UnmaskDeviceInfoWord(MaskDeviceInfoWord(word, nonce, 7), nonce, 7), word);
        }
    }
    EXPECT_EQ(MaskDeviceInfoWord(0x0000FFFF, 0x00FF00FF, 0xFFFFFFFF), 0x00FFFF00u - 1);

    std::array<uint8_t, kDeviceInfoReplySize> payload{};
    payload[4] = 0x42;  // word 1, masked with nonce 0 and key 0
    TDeviceInfo info = UnmaskDeviceInfo(payload, 0, 0);
    EXPECT_EQ(info.Serial(), 0x42u);
    info.Words[2] = 0x22221111;
    info.Words[3] = 0x44443333;
    info.Words[4] = 0x66665555;
    EXPECT_EQ(info.DeviceId(), (std::array<uint16_t, 6>{0x1111, 0x2222, 0x3333, 0x4444, 0x5555, 0x6666}));
}

TEST(DeviceInfo, MessageTexts) {
    TDeviceInfo info;
    info.Words[1] = 1234;
    info.Words[5] = 105;
    info.Words[6] = 112;
    info.Words[7] = 20190228;
    EXPECT_EQ(DeviceInfoText(info, 0),
              "        序 列 号: 0000001234\n\n        硬件版本: 1.05\n\n        Bios版本: 1.12\n\n"
              "        固件日期: 2019.02.28\n");
    EXPECT_EQ(DeviceInfoText(info, 1),
              "        序 列 號: 0000001234\n\n        硬件版本: 1.05\n\n        Bios版本: 1.12\n\n"
              "        固件版本: 2019.02.28\n");
    EXPECT_EQ(SerialText(info), "0000001234");
    EXPECT_EQ(DeviceInfoText(TDeviceInfo{}, 2),
              "Serial No. 0000000000\n Hardware: 0.00\n     Bios: 0.00\n Firmware: 0.00.00");
    EXPECT_EQ(SetupReadFailedText(2), "Can not read test file!");
    EXPECT_EQ(SetupNotConnectedText(0), "TQ-740未连接!");
}

TEST(ReportDescriptor, InputReportLengthCountsTheReportIdByte) {
    // A vendor-defined device with 64-byte input and output reports, no report ids.
    const std::vector<uint8_t> plain = {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x09, 0x01,
                                        0x15, 0x00, 0x26, 0xFF, 0x00, 0x75, 0x08, 0x95, 0x40,
                                        0x81, 0x02, 0x09, 0x01, 0x95, 0x40, 0x91, 0x02, 0xC0};
    EXPECT_EQ(ReadInputReportLayout(plain).InputReportLength, 65);
    EXPECT_FALSE(ReadInputReportLayout(plain).NumberedReports);

    // Two numbered input reports of 8 and 31 bytes; a pushed and popped report size.
    const std::vector<uint8_t> numbered = {0x85, 0x01, 0x75, 0x08, 0x95, 0x08, 0x81, 0x02,
                                           0xA4, 0x75, 0x01, 0xB4, 0x85, 0x02, 0x95, 0x1F,
                                           0x81, 0x02, 0xFE, 0x02, 0x00, 0x81, 0x81};
    EXPECT_EQ(ReadInputReportLayout(numbered).InputReportLength, 32);
    EXPECT_TRUE(ReadInputReportLayout(numbered).NumberedReports);

    // Cut in the middle of an item: what was read before counts.
    EXPECT_EQ(ReadInputReportLayout(std::span(plain).first(19)).InputReportLength, 0);
    EXPECT_EQ(ReadInputReportLayout(std::span(plain).first(21)).InputReportLength, 65);
    EXPECT_EQ(ReadInputReportLayout({}).InputReportLength, 0);
}

}  // namespace
}  // namespace tq
