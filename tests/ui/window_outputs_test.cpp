// The window's outputs: the charger test opens its report, CSV and JSON before the charger is asked
// for anything and asks before it replaces the user's files beside the report; a full disk leaves
// every old file whole (the CSV of the power tab too) and says why.
#include <gtest/gtest.h>

#include <QLabel>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <string>

#include "link/ui/power_tab.h"
#include "sweep/ui/charger_test_dialog.h"
#include "tests/engine/temp_folder.h"
#include "tests/support/small_disk.h"
#include "tests/ui/main_window_fixture.h"
#include "tests/ui/modal_answer.h"

namespace tq {
namespace {

using testing::ReadBytes;
using testing::SmallDisk;
using testing::WriteBytes;

void FillDisk(const std::filesystem::path& folder) {
    std::ofstream filler(folder / "filler", std::ios::binary);
    const std::string block(4096, 'f');
    for (int i = 0; i < 100'000 && filler.write(block.data(), block.size()); ++i) filler.flush();
}

struct Dialog {
    int Sent = 0;
    ChargerTestDialog Window{[this](const LinkCommand&) {
                                 ++Sent;
                                 return true;
                             },
                             [] { return 500u; }};
    QString Status() const { return Window.findChild<QLabel*>(QStringLiteral("lbStep"))->text(); }
};

// A report that cannot be written, or files beside it the user keeps: nothing is sent.
TEST(WindowOutputs, TheChargerTestChecksItsFilesBeforeTheFirstRequest) {
    QTemporaryDir folder;
    const std::filesystem::path root = folder.path().toStdString();
    {
        Dialog d;
        d.Window.SetReportPath(QString::fromStdString((root / "none" / "r.html").string()));
        d.Window.StartSweep();
        EXPECT_FALSE(d.Window.Running());
        EXPECT_EQ(d.Sent, 0);
        EXPECT_TRUE(d.Status().contains(QStringLiteral("No such file or directory")))
            << d.Status().toStdString();
    }
    WriteBytes(root / "r.json", "the user's own");
    for (const QMessageBox::StandardButton answer : {QMessageBox::No, QMessageBox::Yes}) {
        Dialog d;
        d.Window.SetReportPath(QString::fromStdString((root / "r.html").string()));
        testing::ModalAnswerer answerer(answer);
        d.Window.StartSweep();
        ASSERT_EQ(answerer.Texts.size(), 1);
        EXPECT_TRUE(answerer.Texts[0].startsWith(QStringLiteral("r.json")))
            << answerer.Texts[0].toStdString();
        EXPECT_EQ(d.Window.Running(), answer == QMessageBox::Yes);
        EXPECT_EQ(d.Sent > 0, answer == QMessageBox::Yes);
        d.Window.Abandon();
        EXPECT_EQ(ReadBytes(root / "r.json"), "the user's own");
    }
}

// The disk fills while the sweep runs: the report, its CSV and its JSON stay as they were.
TEST(WindowOutputs, TheChargerTestOnAFullDiskKeepsTheOldReports) {
    SmallDisk disk(128 * 1024);
    if (!disk.Mounted()) GTEST_SKIP() << testing::kNoSmallDisk;
    for (const char* name : {"r.html", "r.csv", "r.json"})
        WriteBytes(disk / name, std::string(3000, name[2]));
    Dialog d;
    d.Window.SetReportPath(QString::fromStdString((disk / "r.html").string()));
    testing::ModalAnswerer yes(QMessageBox::Yes);
    d.Window.StartSweep();
    ASSERT_TRUE(d.Window.Running());
    FillDisk(disk.Path());
    d.Window.StopSweep();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !d.Window.Running(); }, 30000));
    std::filesystem::remove(disk / "filler");
    EXPECT_TRUE(d.Status().contains(QStringLiteral("No space left on device"))) << d.Status().toStdString();
    for (const char* name : {"r.html", "r.csv", "r.json"})
        EXPECT_EQ(ReadBytes(disk / name), std::string(3000, name[2]));
    EXPECT_EQ(disk.FileNames(), (std::vector<std::string>{"r.csv", "r.html", "r.json"}));
}

// Qt's own save reported success on a full disk and left the replaced file empty.
TEST(WindowOutputs, TheReadingsCsvOnAFullDiskKeepsTheOldFile) {
    SmallDisk disk(64 * 1024);
    if (!disk.Mounted()) GTEST_SKIP() << testing::kNoSmallDisk;
    testing::MainWindowFixture f;
    PowerTab* tab = f.Window().Power();
    ASSERT_NE(tab, nullptr);
    for (int i = 0; i < 50; ++i) tab->AddReading(LiveReadingValues{});
    const std::string old(8192, 'o');
    WriteBytes(disk / "readings.csv", old);
    FillDisk(disk.Path());
    std::string why;
    EXPECT_FALSE(tab->SaveCsv(QString::fromStdString((disk / "readings.csv").string()), &why));
    EXPECT_EQ(why, "No space left on device");
    std::filesystem::remove(disk / "filler");
    EXPECT_EQ(ReadBytes(disk / "readings.csv"), old);
    ASSERT_TRUE(tab->SaveCsv(QString::fromStdString((disk / "readings.csv").string())));
    EXPECT_NE(ReadBytes(disk / "readings.csv"), old);
}

}  // namespace
}  // namespace tq
