// The main window keeps the history and favourites files in step with its lists, with folder and
// file names that are not UTF-8 too, and ends through its close when told to from outside.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <future>

#include <QCheckBox>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "app/ui/single_instance.h"
#include "app/ui/termination_signals.h"
#include "files/capture_file.h"
#include "files/capture_list_file.h"
#include "files/ui/history_panel.h"
#include "tests/ui/main_window_fixture.h"

// The test's own environment is read from here when StartProgram builds the child's environment
// and when VirtualDisplay spawns Xvfb.
extern char** environ;

namespace tq {
namespace {

using testing::MainWindowFixture;

// This sample capture is opened through OpenCaptureFile and is also copied under a non-UTF-8 name.
const std::filesystem::path kNegotiation = TQ740_SOURCE_DIR "/captures/negotiation-20v.pdw";
// "数据" and "测试.pdw" in GBK: names copied from a system that does not use UTF-8.
const std::string kGbkFolder = "\xca\xfd\xbe\xdd";
const std::string kGbkFile = "\xb2\xe2\xca\xd4.pdw";

// The entry count is re-read from disk on every call, so the polling loops below see what other
// processes have written.
size_t EntriesIn(const std::filesystem::path& file) {
    return ReadListFile(file).Entries.size();
}

// The unchecked cbValidWave switch keeps a capture that has no decoded packets. The block holds 4
// leading bytes and then 20 coded bytes, which is over the 10-byte minimum the link tests show. So
// one call stores exactly one capture.
void ReceiveOneCapture(TfmMain& window) {
    auto* valid = new QCheckBox(&window);
    valid->setObjectName("cbValidWave");  // unchecked: keep captures without packets too
    std::vector<uint8_t> block(4 + 20, 0x05);
    window.ReceiveCaptureBlock(block, std::vector<uint8_t>{0, 0, 1, 1});
}

TEST(MainWindowLists, AFileNameThatIsNotUtf8IsHandedOverWhole) {
    QTemporaryDir runtime;
    InstanceServer server;
    ASSERT_TRUE(server.Listen(runtime.path()));
    QSignalSpy handed(&server, &InstanceServer::FileHandedOver);
    const std::filesystem::path file = std::filesystem::path("/captures") / kGbkFile;
    // The sender waits for the first copy's answer: it runs beside this thread's event loop.
    std::future<bool> sent =
        std::async(std::launch::async, [&] { return HandOverFile(runtime.path(), file); });
    // QSignalSpy::wait runs this thread's event loop. That lets the server accept and answer while
    // the async sender is blocked waiting for its reply.
    ASSERT_TRUE(handed.wait(5000));
    EXPECT_TRUE(sent.get());
    // Bytes are compared, so the GBK name must arrive unchanged and not re-encoded.
    EXPECT_EQ(handed[0][0].toByteArray().toStdString(), file.string());
}

TEST(MainWindowLists, EveryChangeReachesTheFileAtOnce) {
    MainWindowFixture f;
    const std::filesystem::path data = f.DataFolder().toStdString();
    ReceiveOneCapture(f.Window());
    // One entry with 20 coded bytes takes 312 + 20 bytes. Reading the size right away shows the
    // entry was written at once, not on close.
    EXPECT_EQ(std::filesystem::file_size(data / "History.Dat"), 312u + 20u);

    f.Window().OpenCaptureFile(kNegotiation);
    f.Window().AddSlotToFavourites(0);
    EXPECT_EQ(EntriesIn(data / "Lib.Dat"), 1u);
    // Renaming through the panel's model must reach Lib.Dat without any save step.
    f.Find<FavouritesPanel>("pnlFavourites")->Model()->Rename(0, "charger");
    EXPECT_STREQ(ReadListFile(data / "Lib.Dat").Entries.at(0).Header.Name, "charger");

    f.Find<HistoryPanel>("pnlHistory")->Model()->RemoveAll();
    // RemoveAll must leave an empty file rather than delete it, because std::filesystem::file_size
    // throws on a missing path.
    EXPECT_EQ(std::filesystem::file_size(data / "History.Dat"), 0u);
    EXPECT_TRUE(f.Window().ListNotices().empty());
}

TEST(MainWindowLists, DataFolderAndCaptureFileWithNamesThatAreNotUtf8) {
    QTemporaryDir root;
    const std::filesystem::path data = std::filesystem::path(root.path().toStdString()) / kGbkFolder;
    std::filesystem::create_directories(data);
    CaptureReadResult negotiation = ReadCaptureFile(kNegotiation);
    ASSERT_TRUE(negotiation.Ok());
    std::vector<TStoredCapture> one{negotiation.Capture};
    // The history is seeded with one entry, so the window's start-up load through the non-UTF-8
    // folder can be counted.
    ASSERT_TRUE(RewriteListFile(data / "History.Dat", one));
    std::filesystem::copy_file(kNegotiation, data / kGbkFile);

    MainWindowOptions options;
    options.DataFolder = data;
    TfmMain window(options);
    EXPECT_EQ(window.History().Count(), 1u);
    window.OpenCaptureFile(data / kGbkFile);
    EXPECT_EQ(window.Slots()[0].RawData, negotiation.Capture.RawData);
    ReceiveOneCapture(window);
    // The received capture is appended after the seeded one, which gives 2 entries on disk.
    EXPECT_EQ(EntriesIn(data / "History.Dat"), 2u);
    EXPECT_TRUE(window.ListNotices().empty());
}

TEST(MainWindowLists, WhatCannotBeReadOrWrittenIsKeptForTheUser) {
    MainWindowFixture f;
    // A window on a folder whose History.Dat cannot be read.
    const std::filesystem::path data = f.DataFolder().toStdString();
    std::filesystem::create_directory(data / "other");
    // A directory named History.Dat makes both reading and rewriting that path fail.
    std::filesystem::create_directory(data / "other" / "History.Dat");
    MainWindowOptions options;
    options.DataFolder = data / "other";
    TfmMain window(options);
    ASSERT_EQ(window.ListNotices().size(), 1u);
    EXPECT_EQ(ListNoticeText(window.ListNotices()[0]),
              "File Error:" + (data / "other" / "History.Dat").string());
    ReceiveOneCapture(window);
    // The capture is still kept in memory, and the directory in the way is left untouched.
    EXPECT_EQ(window.History().Count(), 1u);
    EXPECT_TRUE(std::filesystem::is_directory(data / "other" / "History.Dat"));
    EXPECT_EQ(window.ListNotices().size(), 1u);  // told once
}

// Runs the program on its own folders and the given display and returns its process; args are
// passed as bytes.
pid_t StartProgram(const std::filesystem::path& root, const std::vector<std::string>& args,
                   const std::vector<std::string>& platform = {"QT_QPA_PLATFORM=offscreen"}) {
    // The four variables the test sets itself are dropped. This keeps the child from inheriting
    // duplicates or the tester's runtime, data or display settings.
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        std::string entry = *e;
        if (!entry.starts_with("XDG_RUNTIME_DIR=") && !entry.starts_with("XDG_DATA_HOME=") &&
            !entry.starts_with("QT_QPA_PLATFORM=") && !entry.starts_with("DISPLAY=")) {
            env.push_back(entry);
        }
    }
    // Pointing the runtime and data folders under root keeps copies from different tests apart.
    env.push_back("XDG_RUNTIME_DIR=" + (root / "runtime").string());
    env.push_back("XDG_DATA_HOME=" + (root / "share").string());
    // The platform entries go last. The default runs the program offscreen, and
    // TheCloseRunsWhenTheDisplayGoesAway passes xcb with its own display.
    env.insert(env.end(), platform.begin(), platform.end());
    std::vector<std::string> argv{TQ740_APP_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> argvPointers, envPointers;
    // Pointers are taken only after argv and env are complete, because a later push_back could
    // move the strings.
    for (std::string& a : argv) argvPointers.push_back(a.data());
    for (std::string& e : env) envPointers.push_back(e.data());
    argvPointers.push_back(nullptr);
    envPointers.push_back(nullptr);
    pid_t pid = -1;
    // Callers treat -1 as a failed start through ASSERT_GT(pid, 0).
    if (posix_spawn(&pid, argv[0].c_str(), nullptr, nullptr, argvPointers.data(), envPointers.data()) != 0) {
        return -1;
    }
    return pid;
}

// The exit status, or -1 when the process is still running after the timeout.
int WaitForEnd(pid_t pid, std::chrono::seconds timeout) {
    auto end = std::chrono::steady_clock::now() + timeout;
    int status = 0;
    while (std::chrono::steady_clock::now() < end) {
        // Polling with WNOHANG every 50 ms returns the raw status, which callers inspect with
        // WIFEXITED and WEXITSTATUS.
        if (waitpid(pid, &status, WNOHANG) == pid) return status;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // On timeout the process is killed and reaped, so no zombie is left behind, and -1 is
    // returned.
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -1;
}

TEST(MainWindowLists, TerminationSignalsEndTheProgramThroughItsClose) {
    if (std::string(TQ740_APP_PATH).empty()) GTEST_SKIP() << "the program is not built";
    // Each signal gets fresh folders and a fresh process, so the second run cannot reuse the first
    // run's settings file.
    for (int signal : {SIGTERM, SIGHUP}) {
        QTemporaryDir rootDir;
        const std::filesystem::path root = rootDir.path().toStdString();
        std::filesystem::create_directories(root / "runtime");
        // The runtime folder gets owner-only permissions, the way XDG runtime directories are set
        // up.
        std::filesystem::permissions(root / "runtime", std::filesystem::perms::owner_all);
        // The data folder's name is not UTF-8; the program shows that it uses it by removing a
        // temporary file an interrupted save left there.
        const std::filesystem::path data = root / kGbkFolder;
        std::filesystem::create_directories(data);
        const std::filesystem::path stale = data / "History.Dat.2147483600.0.1.0.tmp";
        std::ofstream(stale) << "x";

        pid_t pid = StartProgram(root, {"--data-dir", data.string()});
        ASSERT_GT(pid, 0);
        // This polls for up to 300 × 50 ms, which is 15 s, before signalling. The signal is then
        // sent only to a program that has already opened its data folder.
        for (int i = 0; i < 300 && std::filesystem::exists(stale); ++i) QThread::msleep(50);
        EXPECT_FALSE(std::filesystem::exists(stale)) << "the program did not use its data folder";
        kill(pid, signal);
        int status = WaitForEnd(pid, std::chrono::seconds(15));
        ASSERT_NE(status, -1) << "signal " << signal << " did not end the program";
        // WIFEXITED separates a normal exit from death by the signal. Together with exit code 0
        // and TQ740.ini, it shows the close path ran.
        EXPECT_TRUE(WIFEXITED(status)) << "signal " << signal << " killed the program without its close";
        EXPECT_EQ(WEXITSTATUS(status), 0);
        EXPECT_TRUE(std::filesystem::exists(data / "TQ740.ini")) << "the close did not save the settings";
    }
}

// Two copies on one data folder, each with a virtual instrument that sends a capture at once: one
// is killed outright, the other told to end; the file holds both captures.
TEST(MainWindowLists, TwoCopiesOnOneFolderKeepBothCapturesThroughAKillAndAClose) {
    if (std::string(TQ740_APP_PATH).empty()) GTEST_SKIP() << "the program is not built";
    QTemporaryDir rootDir;
    const std::filesystem::path root = rootDir.path().toStdString();
    std::filesystem::create_directories(root / "runtime");
    std::filesystem::permissions(root / "runtime", std::filesystem::perms::owner_all);
    const std::filesystem::path data = root / "data";
    // Both copies start together on the same data folder, each with its own virtual instrument.
    pid_t killed = StartProgram(root, {"--simulate", "--data-dir", data.string()});
    pid_t closed = StartProgram(root, {"--simulate", "--data-dir", data.string()});
    ASSERT_GT(killed, 0);
    ASSERT_GT(closed, 0);
    // This waits up to 15 s for both captures to be on disk before ending either copy.
    for (int i = 0; i < 300 && EntriesIn(data / "History.Dat") < 2; ++i) QThread::msleep(50);
    EXPECT_EQ(EntriesIn(data / "History.Dat"), 2u);
    // SIGKILL gives the first copy no chance to save anything.
    kill(killed, SIGKILL);
    kill(closed, SIGTERM);
    EXPECT_NE(WaitForEnd(killed, std::chrono::seconds(15)), -1);
    int status = WaitForEnd(closed, std::chrono::seconds(15));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // The count must still be 2. The closing copy's final write must keep the killed copy's entry.
    EXPECT_EQ(EntriesIn(data / "History.Dat"), 2u);
}

// A virtual display of its own, on the display number it picks; stopped at the end.
class VirtualDisplay {
public:
    // Xvfb's -displayfd 3 writes the display number it picked to descriptor 3, which the file
    // action maps onto the pipe's write end.
    VirtualDisplay() {
        int numberPipe[2];
        if (pipe(numberPipe) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, numberPipe[1], 3);
        std::vector<std::string> args{"Xvfb", "-displayfd",   "3",         "-screen",
                                      "0",    "1280x1024x24", "-nolisten", "tcp"};
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        // posix_spawnp looks Xvfb up on PATH. If the spawn fails, pid_ is -1 and the read is
        // skipped.
        if (posix_spawnp(&pid_, "Xvfb", &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        // The parent closes its write end, so the read sees end-of-file if Xvfb exits without
        // writing a number.
        close(numberPipe[1]);
        char text[16] = {};
        // If the spawn or the read fails, display_ stays empty, and the test skips on that.
        if (pid_ > 0 && read(numberPipe[0], text, sizeof text - 1) > 0)
            display_ = ":" + std::to_string(std::atoi(text));
        close(numberPipe[0]);
    }
    ~VirtualDisplay() { Stop(); }
    const std::string& Name() const { return display_; }  // empty when no display could be started
    // Stop can be called more than once: resetting pid_ makes the destructor's call do nothing
    // after an explicit Stop.
    void Stop() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        // waitpid reaps Xvfb so the display is really gone before Stop returns.
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
    std::string display_;
};

TEST(MainWindowLists, TheCloseRunsWhenTheDisplayGoesAway) {
    if (std::string(TQ740_APP_PATH).empty()) GTEST_SKIP() << "the program is not built";
    VirtualDisplay display;
    if (display.Name().empty()) GTEST_SKIP() << "no virtual display (Xvfb)";
    QTemporaryDir rootDir;
    const std::filesystem::path root = rootDir.path().toStdString();
    std::filesystem::create_directories(root / "runtime");
    std::filesystem::permissions(root / "runtime", std::filesystem::perms::owner_all);
    const std::filesystem::path data = root / "data";
    std::filesystem::create_directories(data);
    const std::filesystem::path stale = data / "History.Dat.2147483600.0.1.0.tmp";
    std::ofstream(stale) << "x";

    pid_t pid = StartProgram(root, {"--data-dir", data.string()},
                             {"QT_QPA_PLATFORM=xcb", "DISPLAY=" + display.Name()});
    ASSERT_GT(pid, 0);
    for (int i = 0; i < 300 && std::filesystem::exists(stale); ++i) QThread::msleep(50);
    ASSERT_FALSE(std::filesystem::exists(stale)) << "the program did not start";
    // This gives the program a moment past the stale-file removal before its display is taken
    // away.
    QThread::msleep(500);
    // Stopping Xvfb breaks the program's display connection. The program must then end within 15 s
    // and still save its settings.
    display.Stop();
    ASSERT_NE(WaitForEnd(pid, std::chrono::seconds(15)), -1) << "the program did not end without its display";
    EXPECT_TRUE(std::filesystem::exists(data / "TQ740.ini")) << "the close did not save the settings";
}

TEST(MainWindowLists, TheCloseStillRunsWhenTheProgramIsEndedWithoutIt) {
    QTemporaryDir dir;
    const std::string marker = (dir.path() + "/closed").toStdString();
    pid_t child = fork();
    if (child == 0) {
        // As the platform layer does when the display connection broke.
        TerminationSignals termination;
        // The first callback does nothing. The marker can therefore only come from the second
        // callback, run when the process ends through std::exit, which runs exit-time handlers.
        termination.CloseWith([] {}, [marker] { std::ofstream(marker) << "closed"; });
        std::exit(1);
    }
    // The child's exit code of 1 is not checked; only the marker file counts.
    WaitForEnd(child, std::chrono::seconds(15));
    EXPECT_TRUE(std::filesystem::exists(marker));
}

}  // namespace
}  // namespace tq
