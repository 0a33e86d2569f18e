// tq740-cli check on the real captures: the same verdict and findings as the checker, one line each or
// as JSON objects, and the exit status by the worst of them.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "capture/capture_record.h"
#include "checker/checker.h"
#include "files/capture_file.h"
#include "tests/engine/temp_folder.h"

namespace tq {
namespace {

using testing::ReadBytes;
using testing::TempFolder;

const std::filesystem::path kSource = TQ740_SOURCE_DIR;

// status stays -1 unless the CLI exits normally.
struct CliRun {
    int status = -1;
    std::string out;
};

CliRun RunCli(const std::vector<std::string>& args) {
    TempFolder folder;
    // Each argument is wrapped in single quotes for the shell. Stdout goes to a file in the
    // temporary folder and stderr is discarded.
    std::string command = std::string("'") + TQ740_CLI_PATH + "'";
    for (const std::string& arg : args) command += " '" + arg + "'";
    const auto out = folder / "out";
    command += " >'" + out.string() + "' 2>/dev/null";
    const int raw = std::system(command.c_str());
    // WEXITSTATUS is read only after WIFEXITED confirms a normal exit; a run killed by a signal
    // reports -1.
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, ReadBytes(out)};
}

std::string CapturePath(const std::string& name) {
    return (kSource / "captures" / (name + ".pdw")).string();
}

// The exit status is 0 for the two clean captures and 1 for the hard-reset capture. It is 2 when
// the file is missing or no file is given. In text mode the first line is the verdict, then one
// line per finding.
TEST(CliCheck, PrintsTheCheckersFindingsAndExitsByTheWorstOfThem) {
    const struct {
        const char* Name;
        int Status;
    } cases[] = {{"negotiation-20v", 0}, {"phone-get-source-cap-ext", 0}, {"hard-reset", 1}};
    for (const auto& c : cases) {
        const CaptureReadResult read = ReadCaptureFile(CapturePath(c.Name));
        ASSERT_TRUE(read.Ok());
        const TCheckReport report = CheckCapture(BuildCaptureRecord(read.Capture));
        const CliRun text = RunCli({"check", CapturePath(c.Name)});
        EXPECT_EQ(text.status, c.Status) << c.Name;
        std::istringstream lines(text.out);
        std::string line;
        ASSERT_TRUE(std::getline(lines, line));
        EXPECT_EQ(line, report.Verdict);
        for (const TCheckFinding& f : report.Findings) {
            ASSERT_TRUE(std::getline(lines, line)) << c.Name;
            // Findings are numbered from 1 in the output, while PacketIndex counts from 0.
            EXPECT_TRUE(line.starts_with(std::string(SeverityName(f.Severity)) + " #" +
                                         std::to_string(f.PacketIndex + 1) + " "))
                << line;
            EXPECT_TRUE(line.ends_with(" " + f.Rule + ": " + f.Text)) << line;
        }
        // No line may follow the last finding.
        EXPECT_FALSE(std::getline(lines, line)) << line;

        const CliRun json = RunCli({"check", "--json", CapturePath(c.Name)});
        EXPECT_EQ(json.status, c.Status);
        size_t objects = 0;
        // Each search restarts one character past the last match, so every finding object is
        // counted once.
        for (size_t at = json.out.find("{\"severity\":"); at != std::string::npos;
             at = json.out.find("{\"severity\":", at + 1)) {
            ++objects;
        }
        EXPECT_EQ(objects, report.Findings.size()) << json.out;
        if (!report.Findings.empty()) {
            const TCheckFinding& f = report.Findings.front();
            // The first finding's index, start_tick and rule must appear side by side, in that
            // order.
            EXPECT_NE(json.out.find("\"index\":" + std::to_string(f.PacketIndex + 1) + ",\"start_tick\":" +
                                    std::to_string(f.StartTick) + ",\"rule\":\"" + f.Rule + "\""),
                      std::string::npos)
                << json.out;
        }
    }
    EXPECT_EQ(RunCli({"check", (kSource / "captures" / "missing.pdw").string()}).status, 2);
    EXPECT_EQ(RunCli({"check"}).status, 2);
}

}  // namespace
}  // namespace tq
