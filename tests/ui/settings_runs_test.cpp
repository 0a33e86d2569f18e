// The settings file over real runs of the program: a first start writes the defaults at close, and
// every key the file holds comes back from a start and a close unchanged, twice over.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>
#include <fstream>
#include <iterator>

#include "app/settings_file.h"
#include "app/ui/single_instance.h"

namespace tq {
namespace {

constexpr int kProcessTimeoutMs = 20000;

class SettingsRuns : public ::testing::Test {
protected:
    void SetUp() override {
        if (QString(TQ740_APP_PATH).isEmpty()) GTEST_SKIP() << "the program is not built";
        ASSERT_TRUE(root_.isValid());
        QDir(root_.path()).mkpath("runtime");
        QDir(root_.path()).mkpath("share");
        QDir(root_.path()).mkpath("data");
        QFile::setPermissions(root_.filePath("runtime"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    std::string SettingsPath() const {
        return root_.filePath("data").toStdString() + "/" + kSettingsFileName;
    }
    std::string ReadFile() const {
        std::ifstream in(SettingsPath(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // Starts the program, waits until it runs its window, and ends it as the session does.
    void RunOnce() {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_RUNTIME_DIR", root_.filePath("runtime"));
        env.insert("XDG_DATA_HOME", root_.filePath("share"));
        env.insert("QT_QPA_PLATFORM", "offscreen");
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::ForwardedChannels);
        process.start(TQ740_APP_PATH, {"--data-dir", root_.filePath("data")});
        ASSERT_TRUE(process.waitForStarted(kProcessTimeoutMs));
        // The copy listens for hand-overs once its window is made and ready for signals.
        const QString server = InstanceServerPath(root_.filePath("runtime"));
        for (int i = 0; i < kProcessTimeoutMs / 50 && !QFile::exists(server); ++i) QThread::msleep(50);
        ASSERT_TRUE(QFile::exists(server));
        ::kill(static_cast<pid_t>(process.processId()), SIGTERM);
        if (process.state() != QProcess::NotRunning) process.waitForFinished(kProcessTimeoutMs);
        ASSERT_EQ(process.state(), QProcess::NotRunning);
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), 0);
    }

    QTemporaryDir root_;
};

TEST_F(SettingsRuns, FirstStartWritesTheDefaultsAndEverySettingSurvivesTwoRuns) {
    RunOnce();
    IniFile defaults;
    WriteSettings(defaults, TSettings{});
    EXPECT_EQ(ReadFile(), defaults.Text());

    TSettings chosen;
    chosen.SkinIndex = 6;
    chosen.CheckBox5 = false;
    chosen.Colours = {0x101010, 0x202020, 0x303030, 0x404040, 0x505050,
                      0x606060, 0x707070, 0x808080, 0x909090, SystemColour(kSysHighlight),
                      0xB0B0B0, 0xC0C0C0};
    chosen.WaveStyle = 0;
    chosen.WaveAnimate = 3;
    chosen.ModeAnimate = 7;
    chosen.AllwayOnTop = true;
    chosen.Fliter = false;
    chosen.ValidWave = false;
    chosen.ViewRuler = false;
    chosen.StopTime = "1234";
    chosen.SlotModes = {1, 0, 1, 0, 1, 1, 1, 1, 1, 0};
    chosen.AutoConnect = false;
    IniFile file;
    WriteSettings(file, chosen);
    std::ofstream(SettingsPath(), std::ios::binary) << file.Text();
    for (int run = 0; run < 2; ++run) {
        RunOnce();
        EXPECT_EQ(ReadFile(), file.Text()) << "run " << run;
    }
}

}  // namespace
}  // namespace tq
