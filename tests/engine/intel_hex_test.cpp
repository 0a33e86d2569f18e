/*
 * Feeds Intel HEX text, built by testing::HexText or written out by hand, to ParseIntelHex with a
 * fresh 0x1000-byte buffer and checks the length it returns, 0 meaning refused. The tests cover
 * the form of lines and records, where data lands in the buffer, and the line and reason that
 * IntelHexProblem gives for a refusal.
 */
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
    // Only letters change, so this copy differs from valid just in its hex digits, and the table
    // expects it to be refused.
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::string badSum = valid;
    // The search starts at 20, beyond the first line, so the match ends the data record and the
    // byte before it is that record's last checksum digit.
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
        {"last byte of the buffer", testing::HexText(0x08000FFC, data), 0x08000000, 0x1000},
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
    // 0x0800001C minus the base is offset 0x1C, and its four bytes end at 0x20, the length
    // returned; byte 0x1B keeps the 0xEE fill because nothing was written there.
    ASSERT_EQ(ParseIntelHex(testing::HexText(0x0800001C, data), buffer, 0x08000000), 0x20u);
    EXPECT_EQ(buffer[0x1B], 0xEE);
    EXPECT_EQ(buffer[0x1C], 0xDE);
    EXPECT_EQ(buffer[0x1F], 0xEF);
}

// What the loader cannot place is refused with the line and the reason: flashing it would put
// bytes where they do not belong. Start addresses (types 03 and 05) say nothing about placement.
TEST(ParseIntelHex, RecordsThatCannotBePlacedAreRefusedWithLineAndReason) {
    const std::vector<uint8_t> data = {1, 2, 3, 4};
    const std::string start = testing::HexText(0x08000010, data, false);  // lines 1 and 2
    struct Case {
        const char* Name;
        std::string Text;
        uint32_t Length;  // 0: refused
        size_t Line;
        const char* Reason;
    };
    const Case cases[] = {
        {"segment address", start + ":020000021000EC\r\n:00000001FF\r\n", 0, 3, "segment address record"},
        {"below the window", testing::HexText(0x07FFFFFE, data), 0, 2, "data at 0x07FFFFFE lies outside"},
        {"beyond the window", testing::HexText(0x08000FFE, data), 0, 2,
         "data at 0x08000FFE lies outside 0x08000000..0x08000FFF"},
        {"far beyond", testing::HexText(0x09000000, data), 0, 2, "outside"},
        {"extended address of another form", start + ":0400000408000000F0\r\n:00000001FF\r\n", 0, 3,
         "extended address record"},
        {"unknown type", start + ":0100000655A4\r\n:00000001FF\r\n", 0, 3, "record type 6"},
        {"bad checksum", start + ":0100000055AB\r\n:00000001FF\r\n", 0, 3, "checksum"},
        {"no colon", start + "0100000055AA\r\n", 0, 3, "does not start with ':'"},
        {"cut short", start, 0, 0, "without an end record"},
        {"empty", "", 0, 0, "empty"},
        {"start addresses ignored", start + ":0400000300001000E9\r\n:0400000508000131BD\r\n:00000001FF\r\n",
         0x14, 0, ""},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> buffer(0x1000);
        IntelHexProblem problem;
        EXPECT_EQ(ParseIntelHex(c.Text, buffer, 0x08000000, &problem), c.Length) << c.Name;
        EXPECT_EQ(problem.Line, c.Line) << c.Name;
        EXPECT_NE(problem.Reason.find(c.Reason), std::string::npos) << c.Name << ": " << problem.Reason;
        if (c.Length == 0 && c.Line > 0) {
            // rfind from position 0 can match only at the start, so this checks that Text() begins
            // with the "line N: " prefix.
            EXPECT_EQ(problem.Text().rfind("line " + std::to_string(c.Line) + ": ", 0), 0u) << problem.Text();
        }
    }
}

}  // namespace
}  // namespace tq
