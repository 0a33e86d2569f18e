// Calibration values, the service password, the version file and the companion hand-off.
#include <gtest/gtest.h>

#include <thread>

#include "app/settings_file.h"
#include "link/report_framing.h"
#include "maintenance/calibration_values.h"
#include "maintenance/companion.h"
#include "maintenance/maintenance_settings.h"
#include "maintenance/version_check.h"
#include "tests/engine/temp_folder.h"

namespace tq {
namespace {

// Texts are read as decimal numbers and scaled to thousandths, with extra digits cut toward zero:
// "1.2349" gives 1234, "-1.2349" gives -1234 and "2.5e-3" gives 2. Blanks around the number are
// allowed. Commas, hex, inf, nan and empty text give no value. "3000000" gives none because
// 3,000,000,000 thousandths is past the int32 maximum of 2,147,483,647.
TEST(Calibration, EditTextsInThousandths) {
    struct Case {
        const char* Text;
        std::optional<int32_t> Value;
    };
    const Case cases[] = {
        {"1.234", 1234},       {"-0.5", -500},         {"0.0", 0},
        {"5", 5000},           {" 2.5 ", 2500},        {"1.2349", 1234},
        {"1.003", 1003},       {"0.29", 290},          {"2.5e-3", 2},
        {"1e3", 1000000},      {"-1.2349", -1234},     {"abc", std::nullopt},
        {"", std::nullopt},    {"1,5", std::nullopt},  {"inf", std::nullopt},
        {"nan", std::nullopt}, {"0x10", std::nullopt}, {"3000000", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(CalibrationThousandths(c.Text), c.Value) << c.Text;
}

TEST(Calibration, WriteLaysOutTheRecordInTheInstrumentsOrder) {
    // Indexed by CalibrationField: real VBUS, test VBUS, real forward, test forward, real reverse, test
    // reverse.
    CalibrationWrite write = BuildCalibrationWrite({"5.001", "4.995", "1.000", "0.998", "-0.5", "1.003"});
    // Six values of four bytes each make 24 bytes, and LoadI32 reads value i at offset 4·i in the
    // order the texts were given.
    ASSERT_EQ(write.Payload.size(), 24u);
    const int32_t expected[] = {5001, 4995, 1000, 998, -500, 1003};
    for (size_t i = 0; i < 6; ++i) EXPECT_EQ(LoadI32(write.Payload, 4 * i), expected[i]);
    // One unreadable text leaves the whole payload empty rather than writing the other five, and
    // the error quotes that text.
    CalibrationWrite bad = BuildCalibrationWrite({"1", "2", "x", "4", "5", "6"});
    EXPECT_TRUE(bad.Payload.empty());
    EXPECT_NE(bad.Error.find("'x'"), std::string::npos);
}

// The check is exact and case-sensitive: a prefix, an extra letter or a changed capital all fail.
TEST(Calibration, PasswordMatchesOnlyWhole) {
    EXPECT_FALSE(ServicePasswordMatches("vorpa", "vorpal"));
    EXPECT_TRUE(ServicePasswordMatches("vorpal", "vorpal"));
    EXPECT_FALSE(ServicePasswordMatches("vorpall", "vorpal"));
    EXPECT_FALSE(ServicePasswordMatches("Vorpal", "vorpal"));
    // An empty entry never matches, even against an empty stored password.
    EXPECT_FALSE(ServicePasswordMatches("", ""));
}

// The key may stand on any line and is matched without regard to case. Its value must be digits
// that fit, else -1. The verdict turns between 20190228 and 20190229, and -1 is never newer.
TEST(VersionCheck, PublishedVersionAndVerdict) {
    struct Case {
        const char* File;
        int64_t Version;
        bool Newer;
    };
    const Case cases[] = {
        {"TQ-740SN=20190229\r\n", 20190229, true},
        {"TQ-740SN=20190228\r\n", 20190228, false},
        {"Other=1\ntq-740sn=20200101\n", 20200101, true},
        {"TQ-740SN=soon\n", -1, false},
        {"TQ-740SN=\n", -1, false},
        {"TQ-740SN=99999999999\n", -1, false},
        {"TQ-750SN=20300101\n", -1, false},
        {"", -1, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PublishedVersion(c.File), c.Version) << c.File;
        EXPECT_EQ(IsNewerVersion(PublishedVersion(c.File)), c.Newer) << c.File;
    }
}

TEST(MaintenanceSettings, DefaultsAndKeysFromTheSettingsFile) {
    testing::TempFolder data;
    // With no settings file in the folder yet, every field keeps its default: the password
    // "vorpal" and empty URLs and links.
    MaintenanceSettings defaults = ReadMaintenanceSettings(data / kSettingsFileName);
    EXPECT_EQ(defaults.ServicePassword, "vorpal");
    EXPECT_TRUE(defaults.VersionUrl.empty());
    EXPECT_TRUE(defaults.AboutLinks[0].empty());
    // Section and key names here differ in case from the ones read back, lines end in CRLF and the
    // DownloadUrl value has blanks around it.
    testing::WriteBytes(
        data / kSettingsFileName,
        "[system]\r\nservicepassword=bandersnatch\r\n[Update]\r\nVersionUrl=http://localhost/v.txt\r\n"
        "DownloadUrl = http://localhost/get \r\nShopLink=https://shop.invalid/\r\n");
    // Values come back trimmed, and ShopLink lands in the fourth About link.
    MaintenanceSettings read = ReadMaintenanceSettings(data / kSettingsFileName);
    EXPECT_EQ(read.ServicePassword, "bandersnatch");
    EXPECT_EQ(read.VersionUrl, "http://localhost/v.txt");
    EXPECT_EQ(read.DownloadUrl, "http://localhost/get");
    EXPECT_EQ(read.AboutLinks[3], "https://shop.invalid/");
}

// Each sample minus the integer mean of all samples: 100, 102 and 104 have mean 102.
TEST(Companion, DeviationsFromTheTruncatedMean) {
    EXPECT_EQ(SampleDeviations(std::vector<uint16_t>{100, 102, 104}), (std::vector<int32_t>{-2, 0, 2}));
    EXPECT_EQ(SampleDeviations(std::vector<uint16_t>{1, 2}), (std::vector<int32_t>{0, 1}));  // mean 1
    // 65535 and 0 sum to 65535, whose truncated mean is 32767, so the deviations are 32768 and
    // -32767, past the uint16 sample range.
    EXPECT_EQ(SampleDeviations(std::vector<uint16_t>{65535, 0}), (std::vector<int32_t>{32768, -32767}));
    EXPECT_TRUE(SampleDeviations({}).empty());
}

TEST(Companion, MessageIsFourBytesPerDeviation) {
    const std::vector<int32_t> d = {-2, 0, 2};
    std::vector<uint8_t> m = EncodeCompanionMessage(d);
    ASSERT_EQ(m.size(), 16u);
    // A four-byte count of payload bytes (3 × 4 = 12) comes first, then each deviation as four
    // bytes, 16 bytes in all.
    EXPECT_EQ(LoadU32(m, 0), 12u);
    EXPECT_EQ(LoadI32(m, 4), -2);
    // The first 10 bytes hold the count 12 but only 6 payload bytes, which reads as Incomplete
    // rather than Invalid.
    EXPECT_EQ(DecodeCompanionMessage(std::span(m).first(10)).Result, CompanionMessage::Status::Incomplete);
    EXPECT_EQ(DecodeCompanionMessage(m).Deviations, d);
    const std::vector<uint8_t> odd = {3, 0, 0, 0};
    // A count of 3 is not a multiple of four, so the message is Invalid even though no payload
    // follows.
    EXPECT_EQ(DecodeCompanionMessage(odd).Result, CompanionMessage::Status::Invalid);
}

TEST(Companion, AbsentAcceptingAndRefusing) {
    testing::TempFolder runtime;
    const std::vector<int32_t> d = {-1, 0, 1};
    // Before any listener starts in the folder, the hand-off finds nobody.
    EXPECT_EQ(HandOffToCompanion(runtime.Path(), d), CompanionResult::NotRunning);
    // Each pass starts a fresh listener; its unique_ptr is destroyed at the end of the pass, which
    // frees the folder for the next one.
    for (bool accept : {true, false}) {
        std::string error;
        std::unique_ptr<CompanionListener> companion = CompanionListener::Start(runtime.Path(), error);
        ASSERT_TRUE(companion) << error;
        std::string second;
        // While the first listener lives, a second Start in the same folder fails.
        EXPECT_FALSE(CompanionListener::Start(runtime.Path(), second));
        std::vector<int32_t> received;
        // ServeOne runs on its own thread while the main thread hands off. The handler's return
        // value decides Accepted or Refused.
        std::thread serve([&] {
            companion->ServeOne(
                [&](const std::vector<int32_t>& got) {
                    received = got;
                    return accept;
                },
                5000);
        });
        EXPECT_EQ(HandOffToCompanion(runtime.Path(), d),
                  accept ? CompanionResult::Accepted : CompanionResult::Refused);
        // The join must come before received is read, since the serving thread writes it.
        serve.join();
        EXPECT_EQ(received, d);
    }
    // Gone again: the lock is free, nothing is sent.
    EXPECT_EQ(HandOffToCompanion(runtime.Path(), d), CompanionResult::NotRunning);
    EXPECT_EQ(CompanionMemoLine(CompanionResult::NotRunning), "TQ-750没有运行.");
}

TEST(Companion, NoFolderAndALinkedLockMeetNobody) {
    const std::vector<int32_t> d = {1};
    std::string error;
    // An empty folder path makes Start fail with an error text, and a hand-off to it finds nobody.
    EXPECT_FALSE(CompanionListener::Start({}, error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(HandOffToCompanion({}, d), CompanionResult::NotRunning);

    // A lock file that is a link (planted by someone else) is neither taken nor trusted.
    testing::TempFolder runtime;
    testing::WriteBytes(runtime / "target", "");
    std::filesystem::create_symlink(runtime / "target", runtime / (std::string(kCompanionName) + ".lock"));
    // With the lock name taken by a symbolic link, Start fails and a hand-off still reports
    // NotRunning.
    EXPECT_FALSE(CompanionListener::Start(runtime.Path(), error));
    EXPECT_EQ(HandOffToCompanion(runtime.Path(), d), CompanionResult::NotRunning);
}

}  // namespace
}  // namespace tq
