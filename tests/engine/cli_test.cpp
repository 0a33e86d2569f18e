// Runs the built tq740-cli on the real captures and on damaged files.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "capture/capture_record.h"
#include "files/capture_file.h"
#include "link/readings_csv.h"
#include "maintenance/companion.h"
#include "misc/appended_store.h"
#include "misc/lzhuf_pack.h"
#include "pd/alt_mode_fields.h"
#include "pd/analysis_tree.h"
#include "pd/pd_full_decode.h"
#include "tests/engine/temp_folder.h"
#include "tests/support/json_reader.h"
#include "tests/support/recording_writer.h"

namespace tq {
namespace {

using testing::ReadBytes;
using testing::TempFolder;
using testing::WriteBytes;

// Every capture, expected packet list, golden text and packaging file in these tests is found
// relative to this root.
const std::filesystem::path kSource = TQ740_SOURCE_DIR;
// The captures that the loops over all captures run; each has a .pdw under captures/ and, for the
// tests that use them, .expected, .recovered and golden .txt files with the same name.
const char* const kCaptures[] = {"negotiation-20v", "phone-get-source-cap-ext", "hard-reset"};

// The outcome of one command: status is its exit code, or -1 when the process did not exit
// normally (for example when a signal ended it), so -1 can never equal an expected code; out and
// err hold the whole of standard output and standard error.
struct CliRun {
    int status = -1;
    std::string out;
    std::string err;
};

// Single-quotes text for the shell so that any path, spaces included, stays one word: each quote
// inside becomes '\'' (close, escaped quote, reopen), so it's becomes 'it'\''s'.
std::string Quoted(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// Builds one shell command from the tool and its quoted arguments, sends the two streams into
// files of a fresh folder, runs it with std::system, which waits for it to end, and reads both
// files back before the folder goes out of scope.
CliRun RunCli(const std::vector<std::string>& args) {
    // Shared by every call in the program and raised once per call, so the out and err names of
    // one run differ from those of any other run.
    static int counter = 0;
    TempFolder folder;
    std::string command = Quoted(TQ740_CLI_PATH);
    for (const std::string& arg : args) command += " " + Quoted(arg);
    auto out = folder / ("out" + std::to_string(counter));
    auto err = folder / ("err" + std::to_string(counter++));
    // Each stream goes to its own file, so a test can compare standard error exactly and still
    // check that standard output stayed empty.
    command += " >" + Quoted(out.string()) + " 2>" + Quoted(err.string());
    int raw = std::system(command.c_str());
    CliRun run;
    // raw is a wait status, not an exit code: WEXITSTATUS is read only when WIFEXITED says the
    // process ended by exiting.
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.out = ReadBytes(out);
    run.err = ReadBytes(err);
    return run;
}

// Maps a capture's name to captures/<name>.pdw under the source root, for example hard-reset to
// captures/hard-reset.pdw.
std::string CapturePath(const std::string& name) {
    return (kSource / "captures" / (name + ".pdw")).string();
}

// "index start end sop header objects..." lines, as the .expected files hold them: the packets the
// fixed bit windows find, numbered among themselves; with `recovered`, as the .recovered files hold
// them: those only the second reading finds, numbered in the whole list.
std::vector<std::string> PacketLinesFromJson(const std::string& json, bool recovered = false) {
    // The packet fields in their fixed order, up to "recovered": group 1 index, 2 start, 3 end, 4
    // sop, 6 header, 7 objects, 8 crc_ok and 9 recovered; sop_kind, type and description must be
    // present but are not kept, and the two strings may hold escaped characters.
    static const std::regex object(
        R"re(\{"index":(\d+),"start_tick":(-?\d+),"end_tick":(-?\d+),"sop":"([^"]*)","sop_kind":(\d+),)re"
        R"re("header":(\d+),"objects":\[([0-9,]*)\],"type":"(?:[^"\\]|\\.)*","description":"(?:[^"\\]|\\.)*",)re"
        R"re("crc_ok":(true|false|null),"recovered":(true|false))re");
    // The output is one JSON object a line, between a line holding only "[" and a line holding
    // only "]".
    std::vector<std::string> lines;
    std::istringstream in(json);
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "[");
    // Reading ends at the closing "]" or at the end of the text, whichever comes first.
    while (std::getline(in, line) && line != "]") {
        if (line.find("\"damaged\":true") != std::string::npos) continue;  // no packet: a damaged frame
        // The "pd" object is long: it is checked by its ends only, so that the matcher's recursion
        // stays shallow.
        const size_t pd = line.find(",\"pd\":{");
        // With no ",\"pd\":{" in the line, pd is npos and head is the whole line, but pdClosed is
        // then false, so such a line is reported instead of matched.
        const std::string head = line.substr(0, pd);
        // The pd object and its packet close together: "}}" on the last entry, "}}," on any entry
        // that has another after it.
        const bool pdClosed = pd != std::string::npos && (line.ends_with("}}") || line.ends_with("}},"));
        std::smatch m;
        // regex_match must cover the whole head, so an extra, missing or reordered field before
        // "pd" is reported as a failure rather than skipped.
        if (!pdClosed || !std::regex_match(head, m, object)) {
            ADD_FAILURE() << "not a packet object: " << line;
            continue;
        }
        std::string sop = m[4];
        // Reset packets have no header and no CRC: crc_ok must be null for them and true for every
        // other packet.
        bool reset = sop == "Hard Reset" || sop == "Cable Reset";
        EXPECT_EQ(std::string(m[8]), reset ? "null" : "true") << line;
        // Each call keeps one kind only: without `recovered` it drops the packets the second
        // reading found, with it it keeps only those.
        if ((m[9] == "true") != recovered) continue;
        char text[64];
        // Plain packets are numbered by their place among the kept lines, recovered ones keep
        // their JSON index; with JSON indexes 1, 2 (recovered) and 3, the plain lines are numbered
        // 1 and 2 and the recovered line is numbered 2.
        const std::string index = recovered ? std::string(m[1]) : std::to_string(lines.size() + 1);
        std::string packet = index + " " + std::string(m[2]) + " " + std::string(m[3]) + " ";
        if (reset) {
            packet += sop == "Hard Reset" ? "Hard_Reset" : "Cable_Reset";
            EXPECT_EQ(std::string(m[7]), "");
        } else {
            // The header arrives in decimal and is written as four upper-case hex digits, so a
            // header of 4161 gives "SOP 1041"; snprintf cuts anything past the buffer's 63
            // characters.
            std::snprintf(text, sizeof text, "%s %04X", sop.c_str(), std::stoi(m[6]));
            packet += text;
            std::istringstream objects(m[7]);
            std::string value;
            while (std::getline(objects, value, ',')) {
                // Each data object, decimal in the JSON, becomes eight upper-case hex digits, so 1
                // gives " 00000001"; std::stoul returns an unsigned long, which %lX expects.
                std::snprintf(text, sizeof text, " %08lX", std::stoul(value));
                packet += text;
            }
        }
        lines.push_back(packet);
    }
    return lines;
}

// Reads captures/<name><extension> a line at a time, dropping blank lines; when the file cannot be
// opened, the loop reads nothing and the result is empty.
std::vector<std::string> ExpectedLines(const std::string& name, const char* extension = ".expected") {
    std::ifstream in(kSource / "captures" / (name + extension));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty()) lines.push_back(line);
    }
    return lines;
}

// For each capture, the JSON must yield both lists: the fixed-window packets of .expected and the
// second reading's packets of .recovered.
TEST(Cli, DecodeJsonFindsTheExpectedPackets) {
    for (const char* name : kCaptures) {
        SCOPED_TRACE(name);
        CliRun run = RunCli({"decode", "--json", CapturePath(name)});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(PacketLinesFromJson(run.out), ExpectedLines(name));
        EXPECT_EQ(PacketLinesFromJson(run.out, true), ExpectedLines(name, ".recovered"));
    }
}

// The plain decode output must equal the golden text file of the same name byte for byte.
TEST(Cli, DecodePrintsTheCopyAllTextOfTheGoldenFiles) {
    for (const char* name : kCaptures) {
        SCOPED_TRACE(name);
        CliRun run = RunCli({"decode", CapturePath(name)});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, ReadBytes(kSource / "tests" / "engine" / "golden" / (std::string(name) + ".txt")));
    }
}

// The command's packet number counts from 1: "6" is compared with the tree built for packet index
// 5, and "0", "999" and "x" must each give a nonzero status.
TEST(Cli, TreePrintsTheAnalysisTreeOfOnePacket) {
    CaptureReadResult read = ReadCaptureFile(CapturePath("negotiation-20v"));
    ASSERT_TRUE(read.Ok());
    TCaptureRecord record = BuildCaptureRecord(read.Capture);
    // The tree is built for index 5 below, so the capture must hold at least six packets.
    ASSERT_GE(record.DecodeLists.Packets.size(), 6u);
    CliRun run = RunCli({"tree", CapturePath("negotiation-20v"), "6"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, TreeCopyText(BuildAnalysisTree(record.DecodeLists.Packets, record.Analysis, 5).Nodes));
    for (const char* index : {"0", "999", "x"}) {
        SCOPED_TRACE(index);
        EXPECT_NE(RunCli({"tree", CapturePath("negotiation-20v"), index}).status, 0);
    }
}

// Each JSON entry's "pd" object must carry the message and data objects that DecodeAllPackets
// gives for the packet in the same place, and the entry count must equal the decode count.
TEST(Cli, DecodeJsonAndTreeFullGiveTheFullDecode) {
    CaptureReadResult read = ReadCaptureFile(CapturePath("phone-get-source-cap-ext"));
    ASSERT_TRUE(read.Ok());
    const std::vector<TPdPacket> packets = BuildCaptureRecord(read.Capture).DecodeLists.Packets;
    const std::vector<TPdDecode> decodes = DecodeAllPackets(packets);
    CliRun run = RunCli({"decode", "--json", CapturePath("phone-get-source-cap-ext")});
    ASSERT_EQ(run.status, 0) << run.err;
    // Captures the message, the extended flag and the object list at the start of the pd object;
    // regex_search lets it sit anywhere in the line.
    static const std::regex pd(
        R"re("pd":\{"message":"([^"]*)","extended":(true|false),"objects":\[([0-9,]*)\],"fields":\[)re");
    std::istringstream in(run.out);
    std::string line;
    // Skips the opening "[" line.
    std::getline(in, line);
    size_t index = 0;
    while (std::getline(in, line) && line != "]") {
        // Checked before decodes[index] is read, so more entries than decodes stops the test
        // instead of indexing past the end.
        ASSERT_LT(index, decodes.size());
        std::smatch m;
        ASSERT_TRUE(std::regex_search(line, m, pd)) << line;
        EXPECT_EQ(m[1], decodes[index].Message);
        std::string objects;
        for (uint32_t object : decodes[index].Objects)
            objects += (objects.empty() ? "" : ",") + std::to_string(object);
        EXPECT_EQ(m[3], objects);
        ++index;
    }
    EXPECT_EQ(index, decodes.size());
    // The ninth decode, index 8, is the message this capture is named for.
    EXPECT_EQ(decodes[8].Message, "Get_Source_Cap_Extended");

    // --full with packet 3 must print PdDecodeText of decodes[2], again counting from 1; without a
    // packet number the command fails.
    CliRun tree = RunCli({"tree", "--full", CapturePath("phone-get-source-cap-ext"), "3"});
    ASSERT_EQ(tree.status, 0) << tree.err;
    EXPECT_EQ(tree.out, PdDecodeText(decodes[2]));
    EXPECT_NE(tree.out.find("Points at = Fixed  (PDO 1: Fixed 5.00 V 3.00 A)"), std::string::npos)
        << tree.out;
    EXPECT_NE(RunCli({"tree", "--full", CapturePath("phone-get-source-cap-ext")}).status, 0);
}

// Exports a capture to text, imports the text back to a capture, and compares the result with the
// source.
TEST(Cli, ExportAndImportKeepTheRawData) {
    TempFolder folder;
    // Upper-case .TXT still counts as a text name: the export succeeds and writes the text form,
    // as its first seven bytes show.
    const std::string text = (folder / "capture.TXT").string();
    const std::string pdw = (folder / "back.pdw").string();
    CliRun exported = RunCli({"export", CapturePath("hard-reset"), text});
    ASSERT_EQ(exported.status, 0) << exported.err;
    EXPECT_EQ(ReadBytes(text).substr(0, 7), "N=PDW\r\n");
    CliRun imported = RunCli({"import", text, pdw});
    ASSERT_EQ(imported.status, 0) << imported.err;
    std::string original = ReadBytes(CapturePath("hard-reset"));
    std::string back = ReadBytes(pdw);
    // The files must be the same size and equal in their first 10 bytes and from offset 317 on;
    // only the bytes between these ranges may differ, and the JSON decode of both must still be
    // identical.
    ASSERT_EQ(back.size(), original.size());
    EXPECT_EQ(back.substr(5 + 312), original.substr(5 + 312));
    EXPECT_EQ(back.substr(0, 10), original.substr(0, 10));  // signature, CcLine, StartLevel
    EXPECT_EQ(RunCli({"decode", "--json", pdw}).out,
              RunCli({"decode", "--json", CapturePath("hard-reset")}).out);
}

// "-" is standard output; a FIFO or a device is written in place (never replaced by a file) and a
// write it refuses fails the command.
TEST(Cli, OutputsThatAreNoRegularFilesAreWrittenInPlace) {
    TempFolder folder;
    const std::string text = (folder / "capture.txt").string();
    ASSERT_EQ(RunCli({"export", CapturePath("hard-reset"), text}).status, 0);
    // "-" sends the export to standard output, which must equal the file written just before, and
    // no file named "-" may appear.
    CliRun toStdout = RunCli({"export", CapturePath("hard-reset"), "-"});
    EXPECT_EQ(toStdout.status, 0) << toStdout.err;
    EXPECT_EQ(toStdout.out, ReadBytes(text));
    EXPECT_FALSE(std::filesystem::exists(folder / "-"));

    const std::filesystem::path fifo = folder / "pipe.pdw";
    // The FIFO has no reader, so an import that waited on it would keep std::system from ever
    // returning; the command must fail at once with status 1 and leave the FIFO a FIFO.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    CliRun unread = RunCli({"import", text, fifo.string()});  // nobody reads: fails, does not wait
    EXPECT_EQ(unread.status, 1);
    EXPECT_TRUE(std::filesystem::is_fifo(fifo));
    // Every write to /dev/full fails with no space left on the device, so both commands must fail
    // with status 1 and a message; /dev/full must still be a character device afterwards, that is,
    // written in place and not replaced by a file. The check runs only where the device exists.
    if (std::filesystem::is_character_file("/dev/full")) {
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{"export", CapturePath("hard-reset"), "/dev/full"},
              std::vector<std::string>{"pack", text, "/dev/full"}}) {
            CliRun full = RunCli(args);
            EXPECT_EQ(full.status, 1) << args[0];
            EXPECT_FALSE(full.err.empty()) << args[0];
        }
        EXPECT_TRUE(std::filesystem::is_character_file("/dev/full"));
    }
}

// Each case must fail with a nonzero status, print nothing on standard output and give a message;
// where a message is listed, it must match exactly.
TEST(Cli, BadFilesGiveTheProgramsMessageAndWriteNothing) {
    TempFolder folder;
    WriteBytes(folder / "bad.txt", "PDW\r\nT=1\r\n");
    WriteBytes(folder / "number.txt", "N=PDW\r\nT=1..5\r\n");
    WriteBytes(folder / "other.pdw", "GIF89a");
    ASSERT_EQ(mkfifo((folder / "pipe.pdw").c_str(), 0600), 0);  // would block a plain open for ever
    const std::string out = (folder / "out.pdw").string();
    // One refused command: its arguments and the whole expected standard error.
    struct Case {
        std::vector<std::string> args;
        std::string err;  // empty: any message
    };
    const Case cases[] = {
        {{"decode", (folder / "bad.txt").string()},
         "tq740-cli: " + (folder / "bad.txt").string() + ": 不是有效的文件\n"},
        {{"import", (folder / "bad.txt").string(), out},
         "tq740-cli: " + (folder / "bad.txt").string() + ": 不是有效的文件\n"},
        {{"export", (folder / "number.txt").string(), (folder / "out.txt").string()},
         "tq740-cli: File Error:" + (folder / "number.txt").string() +
             ": line 2: \"T=1..5\" does not hold a number\n"},
        {{"decode", "--json", (folder / "other.pdw").string()},
         "tq740-cli: " + (folder / "other.pdw").string() + ": not a capture file: no PDW signature\n"},
        {{"decode", (folder / "pipe.pdw").string()},
         "tq740-cli: File Error:" + (folder / "pipe.pdw").string() +
             ": not a regular file (a FIFO, a device or a socket is not read)\n"},
        {{"tree", (folder / "missing.pdw").string(), "1"},
         "tq740-cli: " + (folder / "missing.pdw").string() + ": no such file\n"},
        {{"import", CapturePath("hard-reset"), (folder / "no folder" / "x.pdw").string()},
         "tq740-cli: " + (folder / "no folder" / "x.pdw").string() + ": No such file or directory\n"},
        {{"decode"}, ""},
        {{"export", CapturePath("hard-reset")}, ""},
    };
    // The cases with one argument have no second word to name, so only the command goes into the
    // trace.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + (c.args.size() > 1 ? c.args[1] : ""));
        CliRun run = RunCli(c.args);
        EXPECT_NE(run.status, 0);
        EXPECT_TRUE(run.out.empty());
        EXPECT_FALSE(run.err.empty());
        if (!c.err.empty()) {
            EXPECT_EQ(run.err, c.err);
        }
    }
    // Only the four files the test made may remain: none of the cases, not even those that got as
    // far as naming an output, may leave a file behind.
    EXPECT_EQ(folder.FileNames(),
              (std::vector<std::string>{"bad.txt", "number.txt", "other.pdw", "pipe.pdw"}));
}

// --help prints the usage on standard output with status 0 and an empty standard error; --version
// must read "tq740-cli", a dotted number and a build date of four, two and two digits.
TEST(Cli, HelpVersionAndWrongCommands) {
    CliRun run = RunCli({"--help"});
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.out.find("usage: tq740-cli decode"), std::string::npos);
    EXPECT_TRUE(run.err.empty());
    run = RunCli({"--version"});
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(
        std::regex_match(run.out, std::regex("tq740-cli [0-9.]+ \\(built [0-9]{4}-[0-9]{2}-[0-9]{2}\\)\n")))
        << run.out;
    // An unknown command is a usage error: status 2, nothing on standard output, and a message
    // naming the word followed by the usage.
    run = RunCli({"frobnicate"});
    EXPECT_EQ(run.status, 2);
    EXPECT_TRUE(run.out.empty());
    // rfind with a start of 0 can only match at position 0, so this is a starts-with check.
    EXPECT_EQ(run.err.rfind("tq740-cli: frobnicate: unknown command\nusage: ", 0), 0u) << run.err;
}

// The manual page and the bash completion keep up with the commands: every command of the usage and
// every option it lists for that command appear in the page's synopsis of that command and in the
// completion's branch for it.
TEST(Cli, ManualPageAndCompletionNameEveryCommandAndOption) {
    const CliRun help = RunCli({"--help"});
    ASSERT_EQ(help.status, 0);
    // Both files must exist and be non-empty, or every search below would fail for the wrong
    // reason.
    const std::string man = ReadBytes(kSource / "packaging/man/tq740-cli.1");
    const std::string completion = ReadBytes(kSource / "packaging/completion/tq740-cli");
    ASSERT_FALSE(man.empty());
    ASSERT_FALSE(completion.empty());
    // roff writes each hyphen as "\-", so a word is escaped the same way before it is searched for
    // in the page.
    auto manText = [](const std::string& word) {  // "--part" is written "\-\-part"
        std::string escaped;
        for (char c : word) escaped += c == '-' ? std::string("\\-") : std::string(1, c);
        return escaped;
    };
    // Matches the line starting with "usage:" and each following line that starts with spaces and
    // "tq740-cli"; group 1 is the command (letters and hyphens, so --help and --version count too)
    // and group 2 the rest of that line.
    const std::regex usageLine(R"((?:usage:|\n) +tq740-cli ([a-z-]+)([^\n]*))");
    // Takes "--" and the lower-case letters after it, so "--simulate=dock" yields "--simulate".
    const std::regex optionWord("--[a-z]+");
    int commands = 0;
    for (auto line = std::sregex_iterator(help.out.begin(), help.out.end(), usageLine);
         line != std::sregex_iterator(); ++line, ++commands) {
        const std::string command = (*line)[1];
        const std::string rest = (*line)[2];
        SCOPED_TRACE(command);
        std::vector<std::string> options;
        for (auto word = std::sregex_iterator(rest.begin(), rest.end(), optionWord);
             word != std::sregex_iterator(); ++word)
            options.push_back(word->str());
        std::string manPart = man;
        std::string completionPart = completion;
        // For --help and --version the word itself is the only option, and it is searched for in
        // the whole page and the whole completion.
        if (command.starts_with("--")) {  // --help | --version
            options.push_back(command);
        } else {
            // The synopsis: from ".B tq740\-cli COMMAND" to the line break after it.
            const size_t synopsis = man.find(".B " + manText("tq740-cli " + command));
            ASSERT_NE(synopsis, std::string::npos);
            // The synopsis runs from the command's ".B" line to the next ".br"; with no ".br"
            // after it, find gives npos and substr takes the rest of the page.
            manPart = man.substr(synopsis, man.find(".br", synopsis) - synopsis);
            // The completion: the command among the first words, and its branch up to ";;".
            EXPECT_TRUE(std::regex_search(completion, std::regex("commands=\"[^\"]*\\b" + command + "\\b")));
            std::smatch branch;
            ASSERT_TRUE(std::regex_search(
                completion, branch,
                std::regex("\\n +(?:[a-z]+ \\| )*" + command + "(?: \\| [a-z]+)*\\)[\\s\\S]*?;;")));
            completionPart = branch.str();
        }
        for (const std::string& option : options) {
            EXPECT_NE(manPart.find(manText(option)), std::string::npos) << option;
            EXPECT_NE(completionPart.find(option), std::string::npos) << option;
        }
    }
    // Counts the usage lines found, the --help and --version lines among them.
    EXPECT_GE(commands, 15);  // 16 with render, which is there when the tool is built with the windows
}

TEST(Cli, TraceRecordsTheLinkAndReadsItBack) {
    TempFolder folder;
    const std::string trace = (folder / "emarker.trace").string();
    // The simulated e-Marker read writes its link trace to the file; the trace command then prints
    // it, and the printout must hold the request sent, the reply received and a count of no
    // framing problems.
    CliRun run = RunCli({"sink", "emarker", "--simulate", "--trace", trace});
    ASSERT_EQ(run.status, 0) << run.err;

    run = RunCli({"trace", trace});
    ASSERT_EQ(run.status, 0) << run.err;
    for (const char* expected : {"OUT cmdSinkControl (13), 1 byte: action 3 (read the cable e-Marker)",
                                 "IN  pktEMarker (11), 20 bytes: ID Header 0x", " 0 framing problems"}) {
        EXPECT_NE(run.out.find(expected), std::string::npos) << expected << "\n" << run.out;
    }

    // Where the trace cannot go, or what is not a trace: a FIFO nobody reads fails at once, an
    // endless file stops at its first overlong line, a folder cannot be read.
    WriteBytes(folder / "not-a-trace.txt", "hello\n");
    // A FIFO that no process opens for reading.
    const std::string fifo = (folder / "fifo").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string err;
    };
    // Status 1 marks a run that failed and status 2 a usage error such as --trace without a file;
    // /dev/zero never ends a line, so reading it must stop at the 4096-byte limit, and a folder
    // given as the trace must fail as a read.
    const Case cases[] = {
        {{"monitor", "--simulate", "--trace", (folder / "no folder" / "t").string()},
         1,
         "tq740-cli: --trace " + (folder / "no folder" / "t").string() + ": No such file or directory\n"},
        {{"sink", "attach", "--trace"}, 2, "tq740-cli: --trace: needs a file to write the trace to\n"},
        {{"trace", (folder / "missing").string()},
         1,
         "tq740-cli: " + (folder / "missing").string() + ": No such file or directory\n"},
        {{"trace", (folder / "not-a-trace.txt").string()},
         1,
         "tq740-cli: " + (folder / "not-a-trace.txt").string() + ": not a link trace\n"},
        {{"monitor", "--simulate", "--seconds", "0", "--trace", fifo},
         1,
         "tq740-cli: --trace " + fifo + ": a FIFO that nobody reads; start its reader first\n"},
        {{"trace", "/dev/zero"},
         1,
         "tq740-cli: /dev/zero: line 1 is longer than 4096 bytes: not a link trace\n"},
        {{"trace", folder.Path().string()}, 1, "tq740-cli: " + folder.Path().string() + ": reading failed\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args.back());
        run = RunCli(c.args);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.err, c.err);
    }
    // A trace that cannot be written fails the command that was otherwise fine.
    if (std::filesystem::is_character_file("/dev/full")) {
        // The monitor run is otherwise fine; only the failing trace write may make it end with
        // status 1.
        run = RunCli({"monitor", "--simulate", "--seconds", "0", "--trace", "/dev/full"});
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find("tq740-cli: --trace: writing the trace failed"), std::string::npos) << run.err;
    }
}

// Lines of a CSV text (CRLF-ended) split into fields, quotes undone.
std::vector<std::vector<std::string>> ParseCsv(const std::string& text) {
    // Starts with one row holding one empty field; every character is added to the last field of
    // the last row.
    std::vector<std::vector<std::string>> rows(1, std::vector<std::string>(1));
    bool quoted = false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (quoted) {
            // Inside quotes, a doubled quote stands for one quote; a single quote ends the quoted
            // part.
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                rows.back().back() += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                rows.back().back() += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            rows.back().emplace_back();
        } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            rows.emplace_back(1);
            ++i;
        } else {
            rows.back().back() += c;
        }
    }
    // A text that ends with CRLF leaves one empty row, which is dropped: "a,\"b,\"\"c\"\"\"\r\n"
    // gives the single row {"a", "b,\"c\""}.
    if (rows.back().size() == 1 && rows.back()[0].empty()) rows.pop_back();
    return rows;
}

// monitor --csv writes the columns the power chart saves: the header, then one reading a line
// whose power is its voltage times its current.
// sink attach --save writes the virtual dock's entry as a capture file; a dock fault without the dock
// profile is a usage error that says so, and writes nothing.
TEST(Cli, SinkAttachSavesTheVirtualDocksCapture) {
    // A dock simulated with the wrong-pin fault must save a capture that reads back and holds
    // exactly one Vendor Defined message that NAKs DisplayPort Configure.
    TempFolder folder;
    const std::string file = (folder / "dock.pdw").string();
    CliRun run = RunCli({"sink", "attach", "--simulate=dock", "--fault", "wrong-pin", "--save", file});
    ASSERT_EQ(run.status, 0) << run.err;
    const CaptureReadResult read = ReadCaptureFile(file);
    ASSERT_TRUE(read.Ok()) << read.Reason;
    int configureNaks = 0;
    for (const TPdPacket& p : BuildCaptureRecord(read.Capture).DecodeLists.Packets) {
        if (p.Is(TPdMessageType::VendorDefined) && VdmIs(p.Objects[0], TVdmCommand::DpConfigure) &&
            VdmTypeOf(p.Objects[0]) == TVdmCommandType::Nak)
            ++configureNaks;
    }
    EXPECT_EQ(configureNaks, 1);

    const std::string other = (folder / "other.pdw").string();
    // Each refused command must end with status 2, its standard error must start with the message
    // and then the usage (just the usage where no message is listed), and the file to save must
    // never appear.
    const struct {
        std::vector<std::string> args;
        std::string err;
    } refused[] = {
        {{"sink", "attach", "--simulate", "--fault", "no-hpd", "--save", other},
         "tq740-cli: --fault no-hpd: a fault of the dock, needs --simulate=dock\n"},
        {{"monitor", "--fault", "nak-enter", "--seconds", "0"},
         "tq740-cli: --fault nak-enter: needs --simulate\n"},
        {{"sink", "detach", "--simulate=dock", "--save", other}, ""},
        {{"sink", "attach", "--simulate=dock", "--fault", "no-such-fault"}, ""},
    };
    for (const auto& c : refused) {
        run = RunCli(c.args);
        EXPECT_EQ(run.status, 2) << c.args[0];
        EXPECT_EQ(run.err.rfind(c.err + "usage: tq740-cli ", 0), 0u) << run.err;
        EXPECT_FALSE(std::filesystem::exists(other));
    }
}

TEST(Cli, MonitorCsvHasThePowerChartsColumns) {
    // Standard output is the CSV: its first line must equal the chart's header.
    CliRun run = RunCli({"monitor", "--simulate", "--csv", "--seconds", "1"});
    ASSERT_EQ(run.status, 0) << run.err;
    std::istringstream out(run.out);
    std::string line;
    ASSERT_TRUE(std::getline(out, line));
    EXPECT_EQ(line + "\n", ReadingsCsvHeader());
    int readings = 0;
    for (; std::getline(out, line); ++readings) {
        long long time = 0;
        int mv = 0, ma = 0;
        // Reads time, millivolts and milliamps from each line; formatting the same three values
        // again must give back the same line, so any other column follows from them.
        ASSERT_EQ(std::sscanf(line.c_str(), "%lld,%d,%d,", &time, &mv, &ma), 3) << line;
        EXPECT_EQ(line + "\n", ReadingsCsvLine(time, mv, ma));
        // Every reading of the simulated source must be above 4000 mV.
        EXPECT_GT(mv, 4000) << line;
    }
    EXPECT_GE(readings, 2);  // the virtual instrument reports five times a second
}

// Per capture, the message CSV has a header and one row per decoded packet, each of 11 fields; the
// second field of the first data row is the first packet's StartTick; the VBUS CSV has a header
// and one row per VBUS reading.
TEST(Cli, CsvExportsOfMessagesAndVbus) {
    for (const char* name : kCaptures) {
        TCaptureRecord record = BuildCaptureRecord(ReadCaptureFile(CapturePath(name)).Capture);
        CliRun messages = RunCli({"decode", "--csv", CapturePath(name)});
        ASSERT_EQ(messages.status, 0) << messages.err;
        auto rows = ParseCsv(messages.out);
        ASSERT_EQ(rows.size(), record.DecodeLists.Packets.size() + 1) << name;
        for (const auto& row : rows) EXPECT_EQ(row.size(), 11u) << name;
        EXPECT_EQ(rows[1][1], std::to_string(record.DecodeLists.Packets[0].StartTick));
        CliRun vbus = RunCli({"vbus", "--csv", CapturePath(name)});
        ASSERT_EQ(vbus.status, 0) << vbus.err;
        EXPECT_EQ(ParseCsv(vbus.out).size(), static_cast<size_t>(record.VbusCount()) + 1) << name;
    }
}

TEST(Cli, RecordingsDecodeAndConvertLikeTheirCaptures) {
    TempFolder folder;
    TCaptureRecord record = BuildCaptureRecord(ReadCaptureFile(CapturePath("negotiation-20v")).Capture);
    // A 12 MHz session of two channels: D0 held at 0 with no edges, and CC2 carrying the capture's
    // edges from its start level.
    testing::SampledRecording sampled{
        12'000'000,
        record.Duration(),
        {{"D0", 0, {}}, {"CC2", record.Header.StartLevel, testing::EdgesOfCapture(record.EdgeTimes)}}};
    ASSERT_TRUE(testing::WriteSigrokSession(folder / "bench.sr", sampled));
    CliRun converted = RunCli({"convert", (folder / "bench.sr").string(), (folder / "cc.pdw").string()});
    ASSERT_EQ(converted.status, 0) << converted.err;
    CliRun fromPdw = RunCli({"decode", "--json", (folder / "cc.pdw").string()});
    // The channel is given in lower case while the session names it CC2, and the decode still
    // succeeds and must match the decode of the converted file.
    CliRun fromRecording = RunCli({"decode", "--json", "--channel", "cc2", (folder / "bench.sr").string()});
    ASSERT_EQ(fromRecording.status, 0) << fromRecording.err;
    EXPECT_EQ(fromRecording.out, fromPdw.out);
    EXPECT_EQ(ReadCaptureFile(folder / "cc.pdw").Capture.Header.CcLine, 1);

    // A channel the session does not hold is named in the message, status 1; so is a part the
    // recording does not have.
    CliRun missing = RunCli({"decode", "--channel", "CC1", (folder / "bench.sr").string()});
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("no channel named \"CC1\""), std::string::npos) << missing.err;
    CliRun noPart = RunCli({"tree", "--part", "2", (folder / "bench.sr").string(), "1"});
    EXPECT_EQ(noPart.status, 1);
    EXPECT_NE(noPart.err.find("no part 2"), std::string::npos) << noPart.err;
}

// A 2.4 MHz recording decodes; a frame that broke off after its header is an entry of its own
// with what was read of it, between the messages.
TEST(Cli, DecodeJsonListsDamagedFrames) {
    // Decodes the 2.4 MHz interposer recording shipped under captures/ as JSON.
    CliRun run = RunCli({"decode", "--json", (kSource / "captures" / "interposer-2m4.sr").string()});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::optional<testing::Json> json = testing::ParseJson(run.out);
    ASSERT_TRUE(json);
    int messages = 0;
    std::vector<const testing::Json*> damaged;
    // An entry is a damaged frame only when its "damaged" field is present and true; every other
    // entry must have crc_ok true.
    for (const testing::Json& entry : json->Items) {
        const testing::Json* flag = entry.Find("damaged");
        if (flag != nullptr && flag->Text == "true") {
            damaged.push_back(&entry);
        } else {
            ++messages;
            EXPECT_EQ(entry.Find("crc_ok")->Text, "true");
        }
    }
    // 32 messages and one damaged frame, which has no index and a failed CRC but keeps its SOP,
    // its header as decimal text, its symbol count and where it stopped.
    EXPECT_EQ(messages, 32);
    ASSERT_EQ(damaged.size(), 1u);
    const testing::Json& frame = *damaged[0];
    EXPECT_EQ(frame.Find("crc_ok")->Text, "false");
    EXPECT_EQ(frame.Find("index")->Type, testing::Json::Kind::Null);
    EXPECT_EQ(frame.Find("sop")->Text, "SOP");
    EXPECT_EQ(frame.Find("header")->Text, std::to_string(0x268F));
    EXPECT_EQ(frame.Find("symbols")->Text, "10");
    EXPECT_EQ(frame.Find("stopped_at")->Text, "line ended");
    EXPECT_EQ(frame.Find("type")->Text, "损坏帧");
    // The text list is the designed one: messages only.
    CliRun text = RunCli({"decode", (kSource / "captures" / "interposer-2m4.sr").string()});
    EXPECT_EQ(text.out.find("损坏帧"), std::string::npos);
}

TEST(Cli, CompanionPrintsEachArrayItTakes) {
    TempFolder runtime;
    // The companion runs in the background with its runtime folder set to the temporary folder;
    // the trailing & lets std::system return as soon as the shell has started it.
    const std::string command = "XDG_RUNTIME_DIR=" + Quoted(runtime.Path().string()) + " " +
                                Quoted(TQ740_CLI_PATH) + " companion --count 1 >" +
                                Quoted((runtime / "out").string()) + " 2>/dev/null &";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::vector<int32_t> deviations = {-2, 0, 2};
    CompanionResult result = CompanionResult::NotRunning;
    // Up to 200 tries 20 ms apart, about 4 seconds, for the companion to start taking arrays; any
    // result other than NotRunning ends the loop.
    for (int tries = 0; tries < 200 && result == CompanionResult::NotRunning; ++tries) {
        result = HandOffToCompanion(runtime.Path(), deviations);
        if (result == CompanionResult::NotRunning) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(result, CompanionResult::Accepted);
    std::string out;
    // The companion's output may come a little after the hand-off, so the file is polled for up to
    // 200 × 10 ms until it is non-empty.
    for (int tries = 0; tries < 200 && out.empty(); ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        out = ReadBytes(runtime / "out");
    }
    // The array {-2, 0, 2} must be printed as one comma-joined line.
    EXPECT_EQ(out, "-2,0,2\n");
}

}  // namespace
}  // namespace tq

namespace tq {
namespace {

TEST(CliPackedData, PackUnpackAndStoreEntries) {
    TempFolder folder;
    std::string text;
    // 500 lines that cycle through 12 keys repeat so much that the packed file must be under a
    // quarter of the text's size.
    for (int i = 0; i < 500; ++i) text += "fmMain_ToolButton" + std::to_string(i % 12) + "=Open\n";
    WriteBytes(folder / "table.txt", text);
    ASSERT_EQ(RunCli({"pack", (folder / "table.txt").string(), (folder / "table.lzh").string()}).status, 0);
    EXPECT_LT(ReadBytes(folder / "table.lzh").size(), text.size() / 4);
    ASSERT_EQ(RunCli({"unpack", (folder / "table.lzh").string(), (folder / "back.txt").string()}).status, 0);
    EXPECT_EQ(ReadBytes(folder / "back.txt"), text);

    // A program with a store: the listing names every entry; an entry comes out decoded.
    std::string packed = ReadBytes(folder / "table.lzh");
    // A program of 64 bytes of 0x7F with a store of three entries appended, the third being the
    // packed table.
    std::vector<uint8_t> program(64, 0x7F);
    std::vector<uint8_t> store = BuildStore({{}, {}, std::vector<uint8_t>(packed.begin(), packed.end())}, 64);
    program.insert(program.end(), store.begin(), store.end());
    WriteBytes(folder / "program", std::string(program.begin(), program.end()));
    CliRun list = RunCli({"store", (folder / "program").string()});
    EXPECT_EQ(list.status, 0);
    // The listing must count three entries and give the third's unpacked size with its
    // description; extracting entry 2 must write the unpacked text.
    EXPECT_NE(list.out.find("3 entries"), std::string::npos) << list.out;
    EXPECT_NE(list.out.find(std::to_string(text.size()) + " bytes\tEnglish text table"), std::string::npos)
        << list.out;
    ASSERT_EQ(RunCli({"store", (folder / "program").string(), "2", (folder / "entry.txt").string()}).status,
              0);
    EXPECT_EQ(ReadBytes(folder / "entry.txt"), text);
}

TEST(CliPackedData, BadInputIsNamedAndFails) {
    TempFolder folder;
    // Neither short nor huge holds a container, and program holds a store whose one entry is
    // empty.
    WriteBytes(folder / "short", "0123456789abc");
    WriteBytes(folder / "huge", std::string(10, '\0') + "\xFF\xFF\xFF\xFF" + "bits");
    std::vector<uint8_t> program(64, 0x7F);
    std::vector<uint8_t> store = BuildStore({{}}, 64);
    program.insert(program.end(), store.begin(), store.end());
    WriteBytes(folder / "program", std::string(program.begin(), program.end()));
    // A container cut short, alone and as a store's entry: its stream ends before its size.
    std::string sample;
    // Numbers that vary from one to the next, 0, 919, 838 and so on (i * 7919 % 1000), packed and
    // then cut to half their length.
    for (int i = 0; i < 3000; ++i) sample += std::to_string(i * 7919 % 1000) + ",";
    std::vector<uint8_t> packed = LzhufPack(std::vector<uint8_t>(sample.begin(), sample.end()));
    packed.resize(packed.size() / 2);
    WriteBytes(folder / "cut", std::string(packed.begin(), packed.end()));
    std::vector<uint8_t> cutProgram(64, 0x7F);
    std::vector<uint8_t> cutStore = BuildStore({packed}, 64);
    cutProgram.insert(cutProgram.end(), cutStore.begin(), cutStore.end());
    WriteBytes(folder / "cut-program", std::string(cutProgram.begin(), cutProgram.end()));
    const struct {
        std::vector<std::string> Args;
        const char* Message;
    } cases[] = {
        {{"unpack", (folder / "cut").string(), (folder / "o").string()}, "damaged container"},
        {{"store", (folder / "cut-program").string(), "0", (folder / "o").string()}, "entry 0 is damaged"},
        {{"unpack", (folder / "short").string(), (folder / "o").string()}, "not a container"},
        {{"unpack", (folder / "huge").string(), (folder / "o").string()}, "not a container"},
        {{"unpack", (folder / "missing").string(), (folder / "o").string()}, "cannot read"},
        {{"pack", (folder / "missing").string(), (folder / "o").string()}, "cannot read"},
        {{"store", (folder / "short").string()}, "no data store"},
        {{"store", (folder / "program").string(), "1", (folder / "o").string()}, "no entry 1"},
        {{"store", (folder / "program").string(), "x", (folder / "o").string()}, "no entry x"},
        {{"store", (folder / "program").string(), "0", (folder / "o").string()}, "empty or damaged"},
    };
    // Every case must fail with status 1 and a message holding the listed words.
    for (const auto& c : cases) {
        CliRun run = RunCli(c.Args);
        EXPECT_EQ(run.status, 1) << c.Args[0] << " " << c.Args[1];
        EXPECT_NE(run.err.find(c.Message), std::string::npos) << run.err;
    }
    // None of the cases may have created the output o, not even those that got as far as reading
    // their input.
    EXPECT_FALSE(std::filesystem::exists(folder / "o"));
    // pack with only an input is a usage error, status 2.
    EXPECT_EQ(RunCli({"pack", "one"}).status, 2);
}

}  // namespace
}  // namespace tq
