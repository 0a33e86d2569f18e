// The single-instance rule with real processes: a second copy started with a file hands it to the
// first and ends; one started without a file runs as a full copy.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>

#include <optional>

#include "app/instance_lock.h"
#include "app/ui/single_instance.h"

namespace tq {
namespace {

constexpr int kProcessTimeoutMs = 15000;

class SingleInstance : public ::testing::Test {
protected:
    void SetUp() override {
        if (QString(TQ740_APP_PATH).isEmpty()) GTEST_SKIP() << "the program is not built";
        ASSERT_TRUE(root_.isValid());
        QDir(root_.path()).mkpath("runtime");
        QDir(root_.path()).mkpath("share");
        QFile::setPermissions(Runtime(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QFile capture(root_.filePath("negotiation.pdw"));
        ASSERT_TRUE(capture.open(QIODevice::WriteOnly));
        capture.write("PDW\x01");
    }
    void TearDown() override {
        for (QProcess* p : started_) {
            p->kill();
            p->waitForFinished(kProcessTimeoutMs);
            delete p;
        }
    }

    QString Runtime() const { return root_.filePath("runtime"); }

    // tq740 with the given arguments in the test's own folders, offscreen.
    QProcess* Start(const QStringList& arguments) {
        auto* process = new QProcess;
        started_.push_back(process);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_RUNTIME_DIR", Runtime());
        env.insert("XDG_DATA_HOME", root_.filePath("share"));
        env.insert("QT_QPA_PLATFORM", "offscreen");
        process->setProcessEnvironment(env);
        process->setWorkingDirectory(root_.path());
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process->start(TQ740_APP_PATH, QStringList{"--data-dir", root_.filePath("data")} + arguments);
        EXPECT_TRUE(process->waitForStarted(kProcessTimeoutMs));
        return process;
    }

    // Waits until the first copy listens for hand-overs.
    bool WaitForServer() {
        QString path = InstanceServerPath(Runtime());
        for (int i = 0; i < kProcessTimeoutMs / 50; ++i) {
            if (QFile::exists(path)) return true;
            QThread::msleep(50);
        }
        return false;
    }

    static void ExpectEndsAtOnce(QProcess* process) {
        // waitForFinished is also false when the end was seen meanwhile, so judge by the state.
        if (process->state() != QProcess::NotRunning) process->waitForFinished(kProcessTimeoutMs);
        ASSERT_EQ(process->state(), QProcess::NotRunning);
        EXPECT_EQ(process->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process->exitCode(), 0);
    }

    QTemporaryDir root_;
    std::vector<QProcess*> started_;
};

// This test plays the first copy: it holds the lock and listens.
TEST_F(SingleInstance, SecondCopyHandsItsFileOverAndEnds) {
    std::optional<InstanceLock> lock = InstanceLock::TryAcquire(Runtime().toStdString());
    ASSERT_TRUE(lock);
    InstanceServer server;
    ASSERT_TRUE(server.Listen(Runtime()));
    QSignalSpy handed(&server, &InstanceServer::FileHandedOver);

    QProcess* second = Start({"negotiation.pdw"});  // a name relative to the second copy's folder
    ASSERT_TRUE(handed.wait(kProcessTimeoutMs));
    EXPECT_EQ(handed[0][0].toString(), root_.filePath("negotiation.pdw"));
    ExpectEndsAtOnce(second);
}

TEST_F(SingleInstance, FirstCopyStillStartingTheSecondEndsWithoutEffect) {
    std::optional<InstanceLock> lock = InstanceLock::TryAcquire(Runtime().toStdString());
    ASSERT_TRUE(lock);
    ExpectEndsAtOnce(Start({"negotiation.pdw"}));
}

TEST_F(SingleInstance, TwoRealCopies) {
    QProcess* first = Start({"--simulate"});
    ASSERT_TRUE(WaitForServer());

    QProcess* second = Start({"negotiation.pdw"});
    ExpectEndsAtOnce(second);
    EXPECT_EQ(first->state(), QProcess::Running);
    EXPECT_TRUE(HandOverFile(Runtime(), root_.filePath("negotiation.pdw")));  // the first still listens

    // Without a file a later copy is a full copy of its own.
    QProcess* third = Start({"--simulate"});
    EXPECT_FALSE(third->waitForFinished(1500));
    EXPECT_EQ(third->state(), QProcess::Running);
    EXPECT_EQ(first->state(), QProcess::Running);
}

}  // namespace
}  // namespace tq
