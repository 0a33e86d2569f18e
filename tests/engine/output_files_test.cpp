// The outputs of one command or dialog: refused before any work when they would lose data, written
// together, and on a full disk every old file stays whole.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "files/output_files.h"
#include "tests/engine/temp_folder.h"
#include "tests/support/small_disk.h"

namespace tq {
namespace {

using testing::ReadBytes;
using testing::SmallDisk;
using testing::TempFolder;
using testing::WriteBytes;

// Each case names outputs in a folder holding in.pdw (an input), link.pdw -> in.pdw, the loop
// a.txt -> b.txt -> a.txt and a folder "sub"; the last output is refused with the reason given.
TEST(OutputFiles, OutputsThatWouldLoseDataAreRefusedBeforeAnythingIsWritten) {
    struct Case {
        const char* What;
        std::vector<std::string> Outputs;
        const char* Format;
        bool Force;
        const char* Reason;  // the end of Problem()
    };
    const Case cases[] = {
        {"the input itself", {"in.pdw"}, "pcapng", false, "is one of the inputs; name an output file"},
        {"the input through a link", {"link.pdw"}, "", false, "is one of the inputs; name an output file"},
        {"the input by another spelling",
         {"sub/../in.pdw"},
         "",
         false,
         "is one of the inputs; name an output file"},
        {"one file twice", {"r.out", "r.out"}, "", false, "is named for two outputs"},
        {"one file twice, by another spelling",
         {"new.txt", "sub/../new.txt"},
         "",
         false,
         "is named for two outputs"},
        {"another format",
         {"b.pdw"},
         "txt",
         false,
         "the name says .pdw, but txt is written here (--force writes it anyway)"},
        {"another format, in capitals",
         {"b.PCAPNG"},
         "sr",
         false,
         "the name says .pcapng, but sr is written here (--force writes it anyway)"},
        {"a loop of links", {"a.txt"}, "", false, "a loop of symbolic links"},
        {"a folder", {"sub"}, "", false, "Is a directory"},
        {"a missing folder", {"none/x.txt"}, "", false, "No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        TempFolder folder;
        WriteBytes(folder / "in.pdw", "input");
        std::filesystem::create_symlink("in.pdw", folder / "link.pdw");
        std::filesystem::create_symlink("b.txt", folder / "a.txt");
        std::filesystem::create_symlink("a.txt", folder / "b.txt");
        std::filesystem::create_directory(folder / "sub");
        const std::vector<std::string> before = folder.FileNames();

        OutputFiles outputs({folder / "in.pdw"});
        bool added = true;
        for (const std::string& name : c.Outputs) added = outputs.Add(folder / name, c.Format, c.Force);
        EXPECT_FALSE(added);
        const std::string last = (folder / c.Outputs.back()).string();
        EXPECT_EQ(outputs.Problem(), last + ": " + c.Reason);
        EXPECT_FALSE(outputs.Commit());
        EXPECT_EQ(folder.FileNames(), before);
        EXPECT_EQ(ReadBytes(folder / "in.pdw"), "input");
        EXPECT_TRUE(std::filesystem::is_symlink(folder / "a.txt"));
    }
}

TEST(OutputFiles, ForceWritesAnotherFormatAndUnknownEndingsPass) {
    TempFolder folder;
    OutputFiles outputs;
    ASSERT_TRUE(outputs.Add(folder / "x.pdw", "txt", true)) << outputs.Problem();
    ASSERT_TRUE(outputs.Add(folder / "x.out", "txt")) << outputs.Problem();
    ASSERT_TRUE(outputs.Add(folder / "x.TXT", "txt")) << outputs.Problem();
    ASSERT_TRUE(outputs.Add("-", "txt"));
    ASSERT_TRUE(outputs.Add("-", "txt"));  // standard output may take two texts
    for (size_t i = 0; i < outputs.Size(); ++i) ASSERT_TRUE(outputs.Write(i, i < 3 ? "text" : ""));
    ASSERT_TRUE(outputs.Commit()) << outputs.Problem();
    EXPECT_EQ(ReadBytes(folder / "x.pdw"), "text");
    EXPECT_EQ(folder.FileNames(), (std::vector<std::string>{"x.TXT", "x.out", "x.pdw"}));
}

// Nothing is replaced before every file is on the disk: the report, its CSV and its JSON are new
// together or old together.
TEST(OutputFiles, AFullDiskLeavesEveryOldFileWhole) {
    SmallDisk disk(64 * 1024);
    if (!disk.Mounted()) GTEST_SKIP() << testing::kNoSmallDisk;
    const std::string oldHtml(8192, 'h'), oldCsv(4096, 'c'), oldJson(4096, 'j');
    WriteBytes(disk / "r.html", oldHtml);
    WriteBytes(disk / "r.csv", oldCsv);
    WriteBytes(disk / "r.json", oldJson);

    OutputFiles outputs;
    for (const char* name : {"r.html", "r.csv", "r.json"}) ASSERT_TRUE(outputs.Add(disk / name));
    outputs.Write(0, std::string(8000, 'H'));
    outputs.Write(1, std::string(4000, 'C'));
    outputs.Write(2, std::string(200'000, 'J'));  // more than the disk holds
    EXPECT_FALSE(outputs.Commit());
    EXPECT_NE(outputs.Problem().find("No space left on device"), std::string::npos) << outputs.Problem();
    EXPECT_EQ(ReadBytes(disk / "r.html"), oldHtml);
    EXPECT_EQ(ReadBytes(disk / "r.csv"), oldCsv);
    EXPECT_EQ(ReadBytes(disk / "r.json"), oldJson);
    EXPECT_EQ(disk.FileNames(), (std::vector<std::string>{"r.csv", "r.html", "r.json"}));
}

TEST(OutputFiles, TheWritersReasonIsKept) {
    AtomicFileWriter full("/dev/full");
    if (!full.Ok()) GTEST_SKIP() << "no /dev/full";
    EXPECT_TRUE(full.Write(std::string(2 << 20, 'x')) == false || full.Commit() == false);
    EXPECT_EQ(full.ErrorText(), "No space left on device");
    AtomicFileWriter missing("/nonexistent/folder/r.html");
    EXPECT_FALSE(missing.Ok());
    EXPECT_EQ(missing.ErrorText(), "No such file or directory");
}

}  // namespace
}  // namespace tq
