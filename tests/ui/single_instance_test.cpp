// The single-instance rule with real processes: a second copy started with a file hands it to the
// first and ends; one started without a file runs as a full copy.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QTest>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <future>
#include <optional>
#include <thread>
#include <vector>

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

    static void ExpectEndsAtOnce(QProcess* process, int exitCode = 0) {
        // waitForFinished is also false when the end was seen meanwhile, so judge by the state.
        if (process->state() != QProcess::NotRunning) process->waitForFinished(kProcessTimeoutMs);
        ASSERT_EQ(process->state(), QProcess::NotRunning);
        EXPECT_EQ(process->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process->exitCode(), exitCode);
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

// Nobody took the file: the second copy says so and fails, rather than ending as if it had been
// opened.
TEST_F(SingleInstance, FirstCopyStillStartingTheSecondSaysTheFileWasNotTaken) {
    std::optional<InstanceLock> lock = InstanceLock::TryAcquire(Runtime().toStdString());
    ASSERT_TRUE(lock);
    QProcess* second = Start({"negotiation.pdw"});
    second->setProcessChannelMode(QProcess::SeparateChannels);
    ExpectEndsAtOnce(second, 1);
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

// Connections of the same user's that send nothing, or stall, or come by the hundred: the first
// copy holds a few at a time, drops the slow ones, and a real hand-over still goes through.
TEST(InstanceServerLoad, ManyIdleConnectionsAreBoundedAndTimedOut) {
    QTemporaryDir runtime;
    InstanceServer server;
    ASSERT_TRUE(server.Listen(runtime.path()));
    const std::string path = InstanceServerPath(runtime.path()).toStdString();
    std::atomic<bool> done{false};
    std::vector<int> clients;
    std::thread flood([&] {
        for (int i = 0; i < 300; ++i) {
            int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
            if (fd < 0) break;
            if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
                ::close(fd);
                continue;
            }
            if (i % 2 == 0) ::send(fd, "\x33\x33", 2, MSG_NOSIGNAL);  // half a tag, then nothing
            clients.push_back(fd);
        }
        done = true;
    });
    int mostHeld = 0;
    while (!done) {
        QTest::qWait(5);
        mostHeld = std::max(mostHeld, server.HeldConnections());
    }
    flood.join();
    QTest::qWait(100);
    mostHeld = std::max(mostHeld, server.HeldConnections());
    EXPECT_LE(mostHeld, InstanceServer::kMaxHeldConnections);
    EXPECT_TRUE(server.IsListening());

    QSignalSpy handed(&server, &InstanceServer::FileHandedOver);
    std::future<bool> sent =
        std::async(std::launch::async, [&] { return HandOverFile(runtime.path(), QString("/a.pdw")); });
    ASSERT_TRUE(handed.wait(5000));
    EXPECT_TRUE(sent.get());
    // Senders that never finish are let go.
    EXPECT_TRUE(QTest::qWaitFor([&] { return server.HeldConnections() == 0; },
                                InstanceServer::kSenderTimeoutMs + 3 * InstanceServer::kWatchIntervalMs));
    for (int fd : clients) ::close(fd);
}

// An accept that fails for lack of descriptors closes the server and removes its socket file; the
// first copy listens again, and a later hand-over is taken.
TEST(InstanceServerLoad, ListensAgainAfterAnAcceptFailed) {
    QTemporaryDir runtime;
    InstanceServer server;
    ASSERT_TRUE(server.Listen(runtime.path()));
    const std::string path = InstanceServerPath(runtime.path()).toStdString();

    // The highest descriptor open now: with the limit just above it, no new one can be made.
    int highest = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
        highest = std::max(highest, std::stoi(entry.path().filename().string()));
    struct rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Only calls that are safe after a fork: connect a few times and hold them a moment.
        ::usleep(100000);
        for (int i = 0; i < 20; ++i) {
            int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            for (size_t k = 0; k < path.size() && k + 1 < sizeof address.sun_path; ++k)
                address.sun_path[k] = path[k];
            ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        }
        ::usleep(1500000);
        ::_exit(0);
    }
    struct rlimit tight = saved;
    tight.rlim_cur = static_cast<rlim_t>(highest + 1);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &tight), 0);
    // Free numbers below the limit are taken too, so that the next accept finds none.
    std::vector<int> fillers;
    for (int fd; (fd = ::fcntl(0, F_DUPFD_CLOEXEC, 0)) >= 0;) fillers.push_back(fd);
    QTest::qWait(800);
    const bool closedByTheSystem = !server.IsListening();
    for (int fd : fillers) ::close(fd);
    ::setrlimit(RLIMIT_NOFILE, &saved);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!closedByTheSystem) GTEST_SKIP() << "no accept failed here (free descriptors below the limit)";

    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return server.IsListening() && QFile::exists(QString::fromStdString(path)); }, 5000));
    QSignalSpy handed(&server, &InstanceServer::FileHandedOver);
    std::future<bool> sent =
        std::async(std::launch::async, [&] { return HandOverFile(runtime.path(), QString("/b.pdw")); });
    ASSERT_TRUE(handed.wait(5000));
    EXPECT_TRUE(sent.get());
}

}  // namespace
}  // namespace tq
