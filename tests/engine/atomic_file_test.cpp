#include "files/atomic_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "misc/stop_request.h"
#include "tests/engine/temp_folder.h"

namespace tq {
namespace {

using testing::ReadBytes;
using testing::TempFolder;
using testing::WriteBytes;

TEST(AtomicFile, ReplacesTheOldContentAndLeavesNoTemporaryFile) {
    TempFolder folder;
    auto path = folder / "History.Dat";
    WriteBytes(path, std::string(5000, 'o'));
    ASSERT_TRUE(WriteFileAtomically(path, std::string_view("new")));
    EXPECT_EQ(ReadBytes(path), "new");
    EXPECT_EQ(folder.FileNames(), std::vector<std::string>{"History.Dat"});
}

// A write that fails half-way (here: the file size limit, as a full disk would) must leave the old
// file exactly as it was and remove the partly written temporary file.
TEST(AtomicFile, FailedWriteKeepsTheOldFileWhole) {
    TempFolder folder;
    auto path = folder / "Lib.Dat";
    const std::string old(3000, 'x');
    WriteBytes(path, old);

    struct rlimit saved {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    auto previousHandler = signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    small.rlim_cur = 64 * 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    bool written = WriteFileAtomically(path, std::string(5 << 20, 'n'));
    AtomicFileWriter pieces(path);
    bool piecesWritten = true;
    for (int i = 0; i < 100; ++i) piecesWritten = pieces.Write(std::string(4096, 'p')) && piecesWritten;
    bool piecesCommitted = pieces.Commit();
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, previousHandler);

    EXPECT_FALSE(written);
    EXPECT_FALSE(piecesCommitted);
    EXPECT_EQ(ReadBytes(path), old);
    EXPECT_EQ(folder.FileNames(), std::vector<std::string>{"Lib.Dat"});
}

TEST(AtomicFile, PathsThatCannotBeWrittenFailWithoutHarm) {
    TempFolder folder;
    std::filesystem::create_directory(folder / "a folder");
    WriteBytes(folder / "a folder" / "inside", "kept");
    EXPECT_FALSE(WriteFileAtomically(folder / "missing" / "x.pdw", std::string_view("data")));
    EXPECT_FALSE(WriteFileAtomically(folder / "a folder", std::string_view("data")));
    EXPECT_FALSE(WriteFileAtomically("", std::string_view("data")));
    EXPECT_EQ(ReadBytes(folder / "a folder" / "inside"), "kept");
    EXPECT_EQ(folder.FileNames(), std::vector<std::string>{"a folder"});
}

// Renaming a new file over a FIFO or a device would put a plain file in its place: they are written
// in place, and a write they refuse is a failure.
TEST(AtomicFile, FifosAndDevicesAreWrittenInPlaceNeverReplaced) {
    TempFolder folder;
    const std::filesystem::path fifo = folder / "out.txt";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    auto isFifo = [&] { return std::filesystem::is_fifo(fifo); };

    // With a reader the bytes go through the FIFO. The reader is another process (a thread would
    // leave this test process a second malloc arena that changes what later tests measure).
    const std::filesystem::path got = folder / "read";
    const pid_t reader = ::fork();
    ASSERT_GE(reader, 0);
    if (reader == 0) {
        int in = ::open(fifo.c_str(), O_RDONLY | O_CLOEXEC);
        int out = ::open(got.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        char buffer[256];
        for (ssize_t n; in >= 0 && (n = ::read(in, buffer, sizeof buffer)) > 0;) {
            if (::write(out, buffer, static_cast<size_t>(n)) != n) break;
        }
        ::_exit(0);
    }
    bool written = false;
    for (int i = 0; i < 500 && !written; ++i) {  // until the reader has opened its end
        written = WriteFileAtomically(fifo, std::string_view("through the pipe"));
        if (!written) ::usleep(10000);
    }
    EXPECT_TRUE(written);
    int status = 0;
    if (!written) ::kill(reader, SIGKILL);
    ::waitpid(reader, &status, 0);
    EXPECT_EQ(ReadBytes(got), "through the pipe");
    EXPECT_TRUE(isFifo());

    // Without a reader the write fails at once instead of waiting for one.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(WriteFileAtomically(fifo, std::string_view("nobody reads")));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_TRUE(isFifo());
    EXPECT_EQ(folder.FileNames(), (std::vector<std::string>{"out.txt", "read"}));

    // A device that refuses the bytes fails the write and stays the device.
    if (std::filesystem::is_character_file("/dev/full")) {
        EXPECT_FALSE(WriteFileAtomically("/dev/full", std::string_view("no room")));
        EXPECT_TRUE(std::filesystem::is_character_file("/dev/full"));
    }
    if (std::filesystem::is_character_file("/dev/null")) {
        AtomicFileWriter writer("/dev/null");
        EXPECT_TRUE(writer.Write(std::string(3 << 20, 'n')));
        EXPECT_TRUE(writer.Commit());
        EXPECT_TRUE(std::filesystem::is_character_file("/dev/null"));
    }
}

// A FIFO whose reader stops reading holds a write for ever; a termination signal (which asks the
// program to stop) ends it. Run in a child: the stop request is for the whole process.
TEST(AtomicFile, ASignalEndsAWriteIntoAFifoNobodyReads) {
    TempFolder folder;
    const std::filesystem::path fifo = folder / "out.html";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const int idleReader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        struct sigaction action {};
        action.sa_handler = [](int) { RequestStop(); };
        sigemptyset(&action.sa_mask);
        ::sigaction(SIGALRM, &action, nullptr);
        ::alarm(1);
        AtomicFileWriter writer(fifo);
        const bool written = idleReader >= 0 && writer.Write(std::string(4 << 20, 'r')) && writer.Commit();
        ::_exit(idleReader >= 0 && !written && writer.Error() == EINTR ? 0 : 3);
    }
    int status = 0;
    for (int i = 0; i < 1000 && ::waitpid(child, &status, WNOHANG) == 0; ++i) ::usleep(10000);
    if (::waitpid(child, &status, WNOHANG) == 0) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
        FAIL() << "the signal did not end the write";
    }
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(std::filesystem::is_fifo(fifo));
}

TEST(AtomicFile, AbandonedWriterLeavesNothing) {
    TempFolder folder;
    {
        AtomicFileWriter writer(folder / "x.txt");
        ASSERT_TRUE(writer.Write(std::string_view("half")));
    }
    EXPECT_TRUE(folder.FileNames().empty());
}

}  // namespace
}  // namespace tq
