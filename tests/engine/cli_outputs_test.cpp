// What tq740-cli does with the files it is told to write: an output that is an input, a name used
// twice, a name that says another format, a link loop or a place that cannot be written is refused
// before anything is read or driven, and an old file is replaced only by a whole new one.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "capture/capture_record.h"
#include "files/capture_file.h"
#include "tests/engine/temp_folder.h"
#include "tests/support/recording_writer.h"
#include "tests/support/small_disk.h"

namespace tq {
namespace {

using testing::ReadBytes;
using testing::SmallDisk;
using testing::TempFolder;
using testing::WriteBytes;

const std::filesystem::path kSource = TQ740_SOURCE_DIR;

struct CliRun {
    int Status = -1;
    std::string Out;
    std::string Err;
};

std::string Quoted(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

CliRun RunCli(const std::vector<std::string>& args) {
    TempFolder folder;
    std::string command = Quoted(TQ740_CLI_PATH);
    for (const std::string& arg : args) command += " " + Quoted(arg);
    command +=
        " >" + Quoted((folder / "out").string()) + " 2>" + Quoted((folder / "err").string()) + " </dev/null";
    const int raw = std::system(command.c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, ReadBytes(folder / "out"), ReadBytes(folder / "err")};
}

std::string Capture(const std::string& name) {
    return (kSource / "captures" / (name + ".pdw")).string();
}

// Each case runs in a folder holding a.pdw and b.pdw (copies of a real capture), t.txt (its text
// form), link.pdw -> b.pdw, the loop l1.txt -> l2.txt -> l1.txt and a FIFO that nobody reads; the
// command must fail with the message's end given, and no file of the folder may change.
TEST(CliOutputs, OutputsThatWouldLoseDataAreRefused) {
    struct Case {
        std::vector<std::string> Args;  // "@" before a name: in the folder
        int Status;
        std::string Reason;
    };
    const Case cases[] = {
        // b.pdw was meant as a second input: the last name is the output, and it names another format.
        {{"export", "--pcapng", "@a.pdw", "@b.pdw"},
         1,
         "@b.pdw: the name says .pdw, but pcapng is written here (--force writes it anyway)\n"},
        {{"export", "--pcapng", "@a.pdw", "@link.pdw", "@link.pdw"},
         1,
         "@link.pdw: is one of the inputs; name an output file\n"},
        {{"export", "@a.pdw", "@b.pdw"},
         1,
         "@b.pdw: the name says .pdw, but txt is written here (--force writes it anyway)\n"},
        {{"export", "--pcapng", "@a.pdw", "@new.pdw"},
         1,
         "@new.pdw: the name says .pdw, but pcapng is written here (--force writes it anyway)\n"},
        {{"import", "@t.txt", "@t.txt"}, 1, "@t.txt: is one of the inputs; name an output file\n"},
        {{"convert", "@a.pdw", "@a.pdw"}, 1, "@a.pdw: is one of the inputs; name an output file\n"},
        {{"export", "@a.pdw", "@l1.txt"}, 1, "@l1.txt: a loop of symbolic links\n"},
        {{"pack", "@t.txt", "@t.txt"}, 1, "@t.txt: is the input; name an output file\n"},
        {{"sweep", "--simulate", "--report", "@same.out", "--csv", "@same.out"},
         2,
         "@same.out: is named for two outputs\n"},
        {{"sweep", "--simulate", "--report", "@none/r.html"}, 2, "@none/r.html: No such file or directory\n"},
        {{"sweep", "--simulate", "--report", "@fifo"},
         2,
         "@fifo: a FIFO that nobody reads; start its reader first\n"},
    };
    for (const Case& c : cases) {
        TempFolder folder;
        const std::string pdw = ReadBytes(Capture("hard-reset"));
        WriteBytes(folder / "a.pdw", pdw);
        WriteBytes(folder / "b.pdw", pdw);
        ASSERT_EQ(RunCli({"export", Capture("hard-reset"), (folder / "t.txt").string()}).Status, 0);
        std::filesystem::create_symlink("b.pdw", folder / "link.pdw");
        std::filesystem::create_symlink("l2.txt", folder / "l1.txt");
        std::filesystem::create_symlink("l1.txt", folder / "l2.txt");
        ASSERT_EQ(::mkfifo((folder / "fifo").c_str(), 0600), 0);
        const std::vector<std::string> before = folder.FileNames();
        const std::string text = ReadBytes(folder / "t.txt");
        auto inFolder = [&](std::string s) {
            for (size_t at; (at = s.find('@')) != std::string::npos;)
                s.replace(at, 1, folder.Path().string() + "/");
            return s;
        };
        std::vector<std::string> args;
        for (const std::string& a : c.Args) args.push_back(inFolder(a));
        SCOPED_TRACE(c.Args[0] + " " + c.Args[1] + " ... " + c.Args.back());
        const CliRun run = RunCli(args);
        EXPECT_EQ(run.Status, c.Status);
        EXPECT_EQ(run.Err, "tq740-cli: " + inFolder(c.Reason));
        EXPECT_EQ(run.Out, "");  // nothing ran: no step of a sweep either
        EXPECT_EQ(folder.FileNames(), before);
        EXPECT_EQ(ReadBytes(folder / "a.pdw"), pdw);
        EXPECT_EQ(ReadBytes(folder / "b.pdw"), pdw);
        EXPECT_EQ(ReadBytes(folder / "t.txt"), text);
        EXPECT_TRUE(std::filesystem::is_symlink(folder / "l1.txt"));
        EXPECT_TRUE(std::filesystem::is_fifo(folder / "fifo"));
    }
}

TEST(CliOutputs, ForceWritesTheFormatItWasAskedFor) {
    TempFolder folder;
    const std::string out = (folder / "text.pdw").string();
    const CliRun run = RunCli({"export", "--force", Capture("hard-reset"), out});
    ASSERT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(ReadBytes(out).substr(0, 7), "N=PDW\r\n");
}

// A recording that splits into three captures: every part is written or none, and the names are
// said once all are in place (an old part is said to be replaced).
TEST(CliOutputs, ConvertWritesEveryPartOrNone) {
    TempFolder folder;
    const TCaptureRecord record = BuildCaptureRecord(ReadCaptureFile(Capture("negotiation-20v")).Capture);
    const std::vector<int64_t> edges = testing::EdgesOfCapture(record.EdgeTimes);
    testing::RecordedLine line{"CC1", record.Header.StartLevel, {}};
    const size_t rounds = 2 * 200'000 / edges.size() + 2;
    for (size_t r = 0; r < rounds; ++r) {
        for (int64_t edge : edges)
            line.EdgeTicks.push_back(edge + static_cast<int64_t>(r) * record.Duration());
        if (edges.size() % 2 != 0)
            line.EdgeTicks.push_back((static_cast<int64_t>(r) + 1) * record.Duration() - 1);
    }
    testing::WriteVcd(folder / "parts.vcd",
                      {10'000'000, static_cast<int64_t>(rounds) * record.Duration(), {line}});
    const std::string out = (folder / "p.sr").string();
    std::filesystem::create_directory(folder / "p-3.sr");  // part 3 cannot be written
    const CliRun refused = RunCli({"convert", (folder / "parts.vcd").string(), out});
    EXPECT_EQ(refused.Status, 1);
    EXPECT_EQ(refused.Err, "tq740-cli: " + (folder / "p-3.sr").string() + ": Is a directory\n");
    EXPECT_EQ(refused.Out, "");
    EXPECT_EQ(folder.FileNames(), (std::vector<std::string>{"p-3.sr", "parts.vcd"}));

    std::filesystem::remove(folder / "p-3.sr");
    WriteBytes(folder / "p-1.sr", "an old part");
    const CliRun written = RunCli({"convert", (folder / "parts.vcd").string(), out});
    ASSERT_EQ(written.Status, 0) << written.Err;
    const std::string p = (folder / "p-").string();
    EXPECT_EQ(written.Out.substr(0, written.Out.find(p + "4")), p + "1.sr\n" + p + "2.sr\n" + p + "3.sr\n");
    EXPECT_EQ(written.Err, "tq740-cli: " + p + "1.sr: replaced\n");
    EXPECT_NE(ReadBytes(folder / "p-1.sr"), "an old part");
}

// On a full disk the old report stays as it was and the command fails; nothing is left behind.
TEST(CliOutputs, ASweepReportOnAFullDiskKeepsTheOldReport) {
    SmallDisk disk(12 * 1024);
    if (!disk.Mounted()) GTEST_SKIP() << testing::kNoSmallDisk;
    const std::string old(8192, 'o');
    WriteBytes(disk / "r.html", old);
    const CliRun run = RunCli(
        {"sweep", "--simulate", "--settle", "60", "--step", "9000", "--report", (disk / "r.html").string()});
    EXPECT_EQ(run.Status, 2);
    EXPECT_NE(run.Err.find("tq740-cli: " + (disk / "r.html").string() + ": No space left on device\n"),
              std::string::npos)
        << run.Err;
    EXPECT_EQ(ReadBytes(disk / "r.html"), old);
    EXPECT_EQ(disk.FileNames(), std::vector<std::string>{"r.html"});
}

}  // namespace
}  // namespace tq
