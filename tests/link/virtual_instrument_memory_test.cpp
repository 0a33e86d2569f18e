// What the virtual instrument keeps between runs of the program (its flash in a small file of the
// data folder), and the cable that loses commands for the tests of failed sends.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "link/report_framing.h"
#include "sim/flaky_cable.h"
#include "sim/kept_state_file.h"
#include "sim/virtual_instrument.h"

namespace tq {
namespace {

namespace fs = std::filesystem;

// Writes one command to the device as the link cuts it into reports.
void Write(HidDevice& device, uint8_t code, const std::vector<uint8_t>& payload) {
    for (size_t i = 0; i < CommandReportCount(payload.size()); ++i) {
        const OutputReport report = CommandReport(code, payload, i);
        ASSERT_TRUE(device.Write(report.data(), report.size()));
    }
}

std::vector<uint8_t> Words(std::initializer_list<uint32_t> words) {
    std::vector<uint8_t> bytes;
    for (uint32_t w : words)
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(w >> (8 * i)));
    return bytes;
}

TEST(VirtualInstrumentMemory, ScreenSetupCalibrationAndEndTimeSurviveTheNextRun) {
    const fs::path file = fs::temp_directory_path() / ("tq740-kept-" + std::to_string(getpid()) + ".txt");
    fs::remove(file);
    VirtualInstrumentOptions options;
    options.StartAttached = false;
    options.KeptStateFile = file;
    {
        auto controller = CreateVirtualHidController(options);
        std::unique_ptr<HidDevice> device = controller->Claim([](const HidDevice&) { return true; });
        ASSERT_TRUE(device);
        Write(*device, cmdScreenSetupWrite, {80, 1});
        Write(*device, cmdCalibWrite, Words({5010, 5001, 1002, 999, 1004, 1001}));
        Write(*device, cmdSetEndTime, Words({1500}));
        device.reset();
    }
    ASSERT_TRUE(fs::exists(file));
    {
        auto controller = CreateVirtualHidController(options);
        EXPECT_EQ(controller->ScreenSetup(), (std::array<uint8_t, 2>{80, 1}));
        EXPECT_EQ(controller->Calibration(), (std::array<int32_t, 6>{5010, 5001, 1002, 999, 1004, 1001}));
        EXPECT_EQ(controller->EndTimeMs(), 1500u);
        EXPECT_EQ(controller->Identity().FirmwareChecksum, options.Identity.FirmwareChecksum);
    }
    // Without the file the instrument starts as made.
    fs::remove(file);
    auto fresh = CreateVirtualHidController(options);
    EXPECT_EQ(fresh->EndTimeMs(), 500u);
    fs::remove(file);
}

TEST(VirtualInstrumentMemory, TheFileHoldsFirmwareAndBootPicture) {
    sim::KeptState state;
    state.Identity.FirmwareDate = 20260101;
    state.Identity.FirmwareChecksum = 0xDEADBEEF;
    state.Picture = {3, 2, {0xF800, 0xF800, 0xF800, 0x001F, 0x07E0, 0x07E0}};
    const std::string text = sim::KeptStateText(state);
    sim::KeptState read;
    sim::ReadKeptStateText(text, read);
    EXPECT_EQ(read.Identity.FirmwareDate, 20260101u);
    EXPECT_EQ(read.Identity.FirmwareChecksum, 0xDEADBEEFu);
    EXPECT_EQ(read.Picture.Width, 3u);
    EXPECT_EQ(read.Picture.Pixels, state.Picture.Pixels);
    // A line damaged by hand leaves its value as it was; the other lines still count.
    sim::KeptState partly;
    sim::ReadKeptStateText("EndTime=12x\nScreenSetup=90 0\nBootPicture=2 1\nBootPicturePixels=3*ffff\n",
                           partly);
    EXPECT_EQ(partly.EndTimeMs, 500u);
    EXPECT_EQ(partly.ScreenSetup, (std::array<uint8_t, 2>{90, 0}));
    EXPECT_TRUE(partly.Picture.Pixels.empty());  // three pixels for a picture of two
}

TEST(FlakyCable, LosesEveryReportOfEveryNthCommandOfItsCode) {
    sim::FlakyCable cable({cmdFirmwareBlock, 2});
    const std::vector<uint8_t> block(2060, 0x11);
    const std::vector<uint8_t> small = {0};
    auto refused = [&](uint8_t code, const std::vector<uint8_t>& payload) {
        size_t n = 0;
        const size_t reports = CommandReportCount(payload.size());
        for (size_t i = 0; i < reports; ++i) n += cable.Refuses(CommandReport(code, payload, i)) ? 1 : 0;
        return n == reports ? "lost" : n == 0 ? "sent" : "torn";
    };
    EXPECT_STREQ(refused(cmdFirmwareBlock, block), "sent");
    EXPECT_STREQ(refused(cmdFirmwareEnd, small), "sent");
    EXPECT_STREQ(refused(cmdFirmwareBlock, block), "lost");
    EXPECT_STREQ(refused(cmdFirmwareBlock, block), "sent");
    EXPECT_STREQ(refused(cmdFirmwareBlock, block), "lost");
}

}  // namespace
}  // namespace tq
