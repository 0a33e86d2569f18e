// The PD controller panel's commands and the capture end time.
#include <gtest/gtest.h>

#include "link/report_framing.h"
#include "link/sink_commands.h"
#include "tests/link/link_test_support.h"

namespace tq {
namespace {

using testing::PutU32;

// Appends each value through PutU32 in order, so the expected payloads have the same byte layout
// as the ones the command builders produce.
std::vector<uint8_t> U32s(std::initializer_list<uint32_t> values) {
    std::vector<uint8_t> bytes;
    for (uint32_t v : values) PutU32(bytes, v);
    return bytes;
}

// The request below sends 3000 mA for this entry, so the low field of 300 counts in 10 mA units;
// the field shifted by 10 holds 180.
constexpr uint32_t kFixed9V3A = (180u << 10) | 300u;                               // 9 V, 3 A
// The top two bits set to 3 mark a programmable entry: the field 60 gives 3000 mA (50 mA units),
// and the field 33 gives the 3300 mV that a plain request sends.
constexpr uint32_t kPps3V3To11V3A = (3u << 30) | (110u << 17) | (33u << 8) | 60u;  // 3.3-11 V, 3 A
// Only the top-bits value is set, and RequestCommand returns nullopt for this kind of entry.
constexpr uint32_t kBattery = 1u << 30;

TEST(SinkCommands, SinkButtonsSendTheirTag) {
    // Each panel action goes out as a one-byte payload holding its tag: Attach 1, Detach 0,
    // ReadEMarker 3.
    EXPECT_EQ(SinkControlCommand(SinkAction::Attach), (LinkCommand{cmdSinkControl, {1}}));
    EXPECT_EQ(SinkControlCommand(SinkAction::Detach), (LinkCommand{cmdSinkControl, {0}}));
    EXPECT_EQ(SinkControlCommand(SinkAction::ReadEMarker), (LinkCommand{cmdSinkControl, {3}}));
    EXPECT_EQ(SingleByteCommand(cmdMeasureRipple), (LinkCommand{cmdMeasureRipple, {0}}));
}

TEST(SinkCommands, RequestsCarryThePositionAndTheObjectsCurrentAndVoltage) {
    // The payload is the position and then the current in mA. A programmable entry adds a voltage,
    // which is its lowest voltage when no voltage is asked for.
    EXPECT_EQ(RequestCommand(kFixed9V3A, 2), (LinkCommand{cmdRequestFixedPdo, U32s({2, 3000})}));
    EXPECT_EQ(RequestCommand(kPps3V3To11V3A, 4), (LinkCommand{cmdRequestPps, U32s({4, 3000, 3300})}));
    EXPECT_EQ(RequestCommand(kBattery, 1), std::nullopt);

    // The asked 9000 mV takes the place of the entry's lowest voltage, while the position and
    // current stay the same.
    EXPECT_EQ(PpsVoltageCommand(kPps3V3To11V3A, 4, 9000),
              (LinkCommand{cmdRequestPps, U32s({4, 3000, 9000})}));
    EXPECT_EQ(PpsVoltageCommand(kFixed9V3A, 2, 9000), std::nullopt);  // a fixed entry sends nothing

    const PpsSliderRange pps = SliderForEntry(kPps3V3To11V3A);
    EXPECT_TRUE(pps.Visible);
    EXPECT_EQ(pps.MinValue, 3300);
    EXPECT_EQ(pps.MaxValue, 21000);
    EXPECT_FALSE(SliderForEntry(kFixed9V3A).Visible);
}

TEST(SinkCommands, AnAvsSliderRestsOnItsStepsInsideItsRange) {
    const PpsSliderRange avs{true, 15000, 28000, kAvsStepMv, true, "AVS"};
    // Values snap to the nearest step counted from the minimum and are clamped to the range. For
    // example, 15049 gives 15000, 15050 gives 15100, 30000 gives 28000 and 9000 gives 15000.
    for (const auto& [asked, sent] : std::initializer_list<std::pair<int, int>>{
             {15000, 15000}, {15049, 15000}, {15050, 15100}, {27999, 28000}, {30000, 28000}, {9000, 15000}})
        EXPECT_EQ(SliderVoltage(avs, asked), sent) << asked;
    // A PPS slider sends the value as it stands.
    EXPECT_EQ(SliderVoltage(SliderForEntry(kPps3V3To11V3A), 12037), 12037);
}

TEST(SinkCommands, EndTimeFromText) {
    // Text that is not a plain number, or is negative, or overflows, falls back to 500. Values
    // above 8000 clamp to 8000, and surrounding spaces and a leading plus are accepted.
    const std::pair<const char*, uint32_t> cases[] = {
        {"500", 500}, {"0", 0},      {"8000", 8000}, {"9000", 8000},       {"-5", 500}, {"abc", 500},
        {"", 500},    {"12ms", 500}, {" 750 ", 750}, {"99999999999", 500}, {"+20", 20},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(EndTimeFromText(text), expected) << '"' << text << '"';
    // The end time in ms goes out as a single 32-bit word.
    EXPECT_EQ(EndTimeCommand(1200), (LinkCommand{cmdSetEndTime, U32s({1200})}));
}

TEST(SinkCommands, NotConnectedTexts) {
    // The argument picks the language: 0 gives simplified Chinese, 1 traditional Chinese and 2
    // English.
    EXPECT_EQ(SinkNotConnectedText(0), "仪器未连接!");
    EXPECT_EQ(SinkNotConnectedText(1), "儀器未連");
    EXPECT_EQ(SinkNotConnectedText(2), "Device disconnected");
}

}  // namespace
}  // namespace tq
