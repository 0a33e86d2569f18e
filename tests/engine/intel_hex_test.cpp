#include <gtest/gtest.h>

#include <vector>

#include "maintenance/intel_hex.h"
#include "tests/engine/hex_text.h"

namespace tq {
namespace {

struct HexCase {
    const char* Name;
    std::string Text;
    uint32_t Base;
    uint32_t Length;  // 0: refused
};

TEST(ParseIntelHex, LengthOrRefusal) {
    const std::vector<uint8_t> data = {1, 2, 3, 4};
    const std::string valid = testing::HexText(0x08000010, data);
    std::string lower = valid;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::string badSum = valid;
    badSum[badSum.find("\r\n", 20) - 1] ^= 1;  // last digit of the data record's checksum
    const HexCase cases[] = {
        {"data and end", valid, 0x08000000, 0x14},
        {"lower-case digits", lower, 0x08000000, 0},
        {"end record first", ":00000001FF\n" + valid, 0x08000000, 1},
        {"end record of any type", ":00000000AA\n", 0, 1},
        {"no end record", testing::HexText(0x08000010, data, false), 0x08000000, 0},
        {"empty text", "", 0, 0},
        {"empty line", valid.substr(0, 17) + "\n\n" + valid.substr(17), 0x08000000, 0},
        {"no colon", "00000001FF\n", 0, 0},
        {"odd digits", ":0000001FF\n", 0, 0},
        {"wrong checksum", badSum, 0x08000000, 0},
        {"record shorter than its length", ":0400000001FB\n:00000001FF\n", 0, 0},
        {"below the base is skipped", testing::HexText(0x07FFFFF0, data), 0x08000000, 1},
        {"beyond the buffer is skipped", testing::HexText(0x08000FFE, data), 0x08000000, 0x1000},
        {"LF only", ":0100000055AA\n:00000001FF", 0, 1},
    };
    for (const HexCase& c : cases) {
        std::vector<uint8_t> buffer(0x1000);
        EXPECT_EQ(ParseIntelHex(c.Text, buffer, c.Base), c.Length) << c.Name;
    }
}

TEST(ParseIntelHex, StoresDataAtRecordAddressMinusBaseAndKeepsTheRest) {
    std::vector<uint8_t> buffer(0x20, 0xEE);
    const std::vector<uint8_t> data = {0xDE, 0xAD, 0xBE, 0xEF};
    ASSERT_EQ(ParseIntelHex(testing::HexText(0x0800001E, data), buffer, 0x08000000), 0x20u);
    EXPECT_EQ(buffer[0x1D], 0xEE);
    EXPECT_EQ(buffer[0x1E], 0xDE);
    EXPECT_EQ(buffer[0x1F], 0xAD);  // 0xBE and 0xEF fell beyond the buffer
}

}  // namespace
}  // namespace tq
