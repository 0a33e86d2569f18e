// Told to end from outside, the program ends at once even when its close cannot save the settings:
// nothing asks, the problem is said on standard error (a box used to wait for an answer until a
// second signal came).
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>
#include <fstream>
#include <string>

#include "app/settings_file.h"
#include "app/ui/single_instance.h"
#include "tests/support/small_disk.h"

namespace tq {
namespace {

constexpr int kProcessTimeoutMs = 20000;

// Writes into the folder until its disk is full.
void FillDisk(const std::filesystem::path& folder) {
    std::ofstream filler(folder / "filler", std::ios::binary);
    const std::string block(4096, 'f');
    for (int i = 0; i < 100'000 && filler.write(block.data(), block.size()); ++i) filler.flush();
}

TEST(Termination, ASettingsFileThatCannotBeSavedDoesNotHoldTheEnd) {
    if (std::string(TQ740_APP_PATH).empty()) GTEST_SKIP() << "the program is not built";
    testing::SmallDisk disk(256 * 1024);
    if (!disk.Mounted()) GTEST_SKIP() << testing::kNoSmallDisk;
    QTemporaryDir root;
    QDir(root.path()).mkpath("runtime");
    QFile::setPermissions(root.filePath("runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_RUNTIME_DIR", root.filePath("runtime"));
    env.insert("XDG_DATA_HOME", root.filePath("share"));
    env.insert("QT_QPA_PLATFORM", "offscreen");
    process.setProcessEnvironment(env);
    process.start(TQ740_APP_PATH, {"--data-dir", QString::fromStdString(disk.Path().string())});
    ASSERT_TRUE(process.waitForStarted(kProcessTimeoutMs));
    const QString server = InstanceServerPath(root.filePath("runtime"));
    for (int i = 0; i < kProcessTimeoutMs / 50 && !QFile::exists(server); ++i) QThread::msleep(50);
    ASSERT_TRUE(QFile::exists(server));
    // The first start writes the default settings; then the disk fills.
    for (int i = 0; i < 60 && !std::filesystem::exists(disk / kSettingsFileName); ++i) QThread::msleep(50);
    QThread::msleep(300);
    FillDisk(disk.Path());
    // The settings differ from those on disk, so the close has to write them.
    std::filesystem::remove(disk / kSettingsFileName);

    ::kill(static_cast<pid_t>(process.processId()), SIGTERM);
    process.waitForFinished(10000);
    const bool ended = process.state() == QProcess::NotRunning;
    if (!ended) {
        process.kill();
        process.waitForFinished(kProcessTimeoutMs);
    }
    std::filesystem::remove(disk / "filler");
    ASSERT_TRUE(ended) << "one SIGTERM did not end the program";
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    const std::string err = process.readAllStandardError().toStdString();
    EXPECT_NE(err.find("tq740: "), std::string::npos) << err;
}

}  // namespace
}  // namespace tq
