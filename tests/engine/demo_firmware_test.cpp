// The demonstration firmware: well-formed Intel HEX over the places the update expects, no program
// in it, and packed into the demonstration store as entries 3 and 4 only.
#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "misc/appended_store.h"
#include "misc/lzhuf.h"
#include "sim/demo_firmware.h"

namespace tq {
namespace {

// Bytes by address, checking every record: upper-case digits, checksum, known types.
std::map<uint32_t, uint8_t> ParseHex(const std::string& text) {
    std::map<uint32_t, uint8_t> bytes;
    std::istringstream in(text);
    std::string line;
    uint32_t upper = 0;
    bool ended = false;
    while (std::getline(in, line)) {
        EXPECT_FALSE(ended) << "a record after the end record";
        EXPECT_EQ(line[0], ':');
        EXPECT_EQ(line.size() % 2, 1u) << line;
        EXPECT_EQ(line.find_first_not_of(":0123456789ABCDEF"), std::string::npos) << line;
        std::vector<uint8_t> b;
        for (size_t i = 1; i + 1 < line.size(); i += 2)
            b.push_back(static_cast<uint8_t>(std::stoul(line.substr(i, 2), nullptr, 16)));
        uint8_t sum = 0;
        for (uint8_t x : b) sum = static_cast<uint8_t>(sum + x);
        EXPECT_EQ(sum, 0) << line;
        EXPECT_EQ(b.size(), b[0] + 5u) << line;
        const uint32_t address = (b[1] << 8) | b[2];
        if (b[3] == 4) upper = (b[4] << 8) | b[5];
        if (b[3] == 0) {
            for (size_t i = 0; i < b[0]; ++i) bytes[(upper << 16) + address + i] = b[4 + i];
        }
        if (b[3] == 1) ended = true;
    }
    EXPECT_TRUE(ended);
    return bytes;
}

TEST(DemoFirmware, HexCoversTheUpdatedFlashAndHoldsNoProgram) {
    const struct {
        std::string Text;
        uint32_t First;
        uint32_t Last;
    } images[] = {{sim::DemoMainFirmwareHex(), 0x0800C000, 0x08010FFF}, {sim::DemoMiniMcuHex(), 0, 0x7FF}};
    for (const auto& image : images) {
        std::map<uint32_t, uint8_t> bytes = ParseHex(image.Text);
        ASSERT_FALSE(bytes.empty());
        EXPECT_EQ(bytes.begin()->first, image.First);
        EXPECT_EQ(bytes.rbegin()->first, image.Last);
        EXPECT_EQ(bytes.size(), image.Last - image.First + 1);
        // The vector table is empty: no stack and no start address, nothing an instrument could run.
        for (uint32_t a = image.First; a < image.First + 8; ++a) EXPECT_EQ(bytes[a], 0);
        EXPECT_NE(image.Text.find("5451"), std::string::npos);  // "TQ" of the marker
    }
}

TEST(DemoFirmware, StoreHoldsOnlyTheTwoImages) {
    const std::vector<uint8_t> store = sim::DemonstrationStore();
    ASSERT_EQ(StoreCount(store), 5);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(ReadStoreEntry(store, i).empty()) << i;
    const std::string main = sim::DemoMainFirmwareHex();
    const std::string mini = sim::DemoMiniMcuHex();
    EXPECT_EQ(DecodeContainer(ReadStoreEntry(store, 3)), std::vector<uint8_t>(main.begin(), main.end()));
    EXPECT_EQ(DecodeContainer(ReadStoreEntry(store, 4)), std::vector<uint8_t>(mini.begin(), mini.end()));
}

}  // namespace
}  // namespace tq
