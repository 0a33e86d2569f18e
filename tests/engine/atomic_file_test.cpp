#include "files/atomic_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <string>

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
