// The message grid, its memo and the packet labels speak the build's language: every text row has
// its three languages, the English build's texts are plain ASCII, and the Traditional build reads
// Traditional. The Simplified texts are held where each is made (message_catalogue_test,
// message_rows_test).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pd/message_catalogue.h"
#include "pd/message_rows.h"
#include "pd/message_texts.h"
#include "pd/power_objects.h"
#include "pd/vendor_info.h"

namespace tq {
namespace {

constexpr int kTraditional = 1;
constexpr int kEnglish = 2;

bool IsAscii(std::string_view text) {
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

TPdPacket Described(uint16_t header, std::vector<uint32_t> objects, int language,
                    const uint32_t* offered = nullptr) {
    TPdPacket packet;
    packet.SetHeader(header);
    for (size_t i = 0; i < objects.size(); ++i) packet.Objects[i] = objects[i];
    DescribeMessage(packet, offered, language);
    return packet;
}

uint32_t Chars(const char (&four)[5]) {
    return uint32_t(uint8_t(four[0])) | uint32_t(uint8_t(four[1])) << 8 | uint32_t(uint8_t(four[2])) << 16 |
           uint32_t(uint8_t(four[3])) << 24;
}

TEST(MessageTexts, EveryRowHasItsThreeLanguagesAndTheEnglishIsAscii) {
    for (const TriText& row : MessageTextRows()) {
        EXPECT_FALSE(row.Simplified.empty());
        EXPECT_FALSE(row.Traditional.empty()) << row.Simplified;
        EXPECT_FALSE(row.English.empty()) << row.Simplified;
        EXPECT_TRUE(IsAscii(row.English)) << row.English;
    }
}

// Every control and data type, the requests of each kind and the sink's needs, described for the
// English build.
TEST(MessageTexts, DescriptionsOfTheEnglishBuildAreAscii) {
    std::vector<TPdPacket> packets;
    for (uint16_t type = 0; type < 32; ++type) packets.push_back(Described(0x0040 | type, {}, kEnglish));
    for (uint16_t type = 1; type < 16; ++type)
        packets.push_back(Described(0x1040 | type, {0x1304B12C}, kEnglish));
    packets.push_back(
        Described(0x51A1, {0x0801912C, 0x0002D12C, 0x0003C12C, 0x0004B12C, 0x00064145}, kEnglish));
    const uint32_t pps = 0xC8DC2164, battery = 0x4B2C8096;
    packets.push_back(Described(0x1082, {0x2004B064}, kEnglish, &pps));
    packets.push_back(Described(0x1082, {0x2004B064}, kEnglish, &battery));
    for (const TPdPacket& packet : packets) {
        EXPECT_TRUE(IsAscii(packet.Description)) << packet.TypeName << ": " << packet.Description;
    }
    EXPECT_EQ(Described(0x1041, {0x0801912C}, kEnglish).Description, "1 power offers received");
    EXPECT_EQ(Described(0x0041, {}, kEnglish).Description, "CRC correct");
    EXPECT_EQ(RequestDescription(0x1304B12C, nullptr, kEnglish), "Request 3.00A of #1, max 3.00A");
    // The grid's titles, the resets' rows and the vendor memo.
    for (const std::string& title : SlotListTitles(0, kEnglish)) EXPECT_TRUE(IsAscii(title)) << title;
    TPdPacket reset;
    reset.SopKind = kHardReset;
    reset.TypeName = "Hard Reset";
    packets.push_back(reset);
    for (const TMessageRow& row : BuildMessageRows(packets, {}, kEnglish))
        for (const std::string& cell : row.Texts) EXPECT_TRUE(IsAscii(cell)) << cell;
    const std::vector<TPdPacket> vendor = {
        Described(0x404F, {0x05AC0002, 0x30, Chars("C025"), Chars("0217")}, kEnglish),
        Described(0x204F, {0x05AC0282, Chars("ABCD")}, kEnglish),
        Described(0x204F, {0x05AC0202, Chars("12A3")}, kEnglish)};
    EXPECT_EQ(BuildVendorInfoLines(vendor, kEnglish),
              (std::vector<std::string>{"  Serial: C0250217", " Made on: 2015-01-04", "   Maker: ABCD",
                                        "Firmware: 12A3"}));
}

TEST(MessageTexts, TheTraditionalBuildReadsTraditional) {
    EXPECT_EQ(Described(0x0041, {}, kTraditional).Description, "CRC校驗正確");
    EXPECT_EQ(Described(0x1041, {0x0801912C}, kTraditional).Description, "收到1個供電能力數據包");
    EXPECT_EQ(RequestDescription(0x1304B12C, nullptr, kTraditional), "請求3.00A取自1檔3.00A");
    EXPECT_EQ(SlotListTitles(0, kTraditional)[1], "信息方向");
    EXPECT_EQ(SlotListTitles(0, kTraditional)[0], "CH1");
    EXPECT_EQ(MessageListTitles(kTraditional)[0], "序號");
}

}  // namespace
}  // namespace tq
