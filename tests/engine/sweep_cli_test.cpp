// tq740-cli sweep against the virtual charger: a progress line per step, the charger's verdict, the
// report files, and the exit status (0 every step passed, 1 one failed, 2 it could not run). The lines
// speak the build's language; the PD names and the figures are the same in each.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "misc/text.h"
#include "sweep/sweep_reports.h"
#include "tests/engine/temp_folder.h"

namespace tq {
namespace {

using testing::ReadBytes;
using testing::TempFolder;

struct CliRun {
    int Status = -1;
    std::vector<std::string> Lines;
};

CliRun RunCli(const std::vector<std::string>& args, const TempFolder& folder) {
    std::string command = std::string("'") + TQ740_CLI_PATH + "'";
    for (const std::string& arg : args) command += " '" + arg + "'";
    const auto out = folder / "out";
    command += " >'" + out.string() + "' 2>/dev/null";
    const int raw = std::system(command.c_str());
    CliRun run{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, {}};
    std::istringstream text(ReadBytes(out));
    for (std::string line; std::getline(text, line);) run.Lines.push_back(line);
    return run;
}

TEST(CliSweep, RefusesWhatItCannotRun) {
    TempFolder folder;
    const std::string report = (folder / "r.html").string();
    const std::vector<std::vector<std::string>> cases = {
        {"sweep", "--simulate"},                                 // no report
        {"sweep", "--fault", "off-target", "--report", report},  // a fault needs the virtual charger
        {"sweep", "--simulate", "--fault", "no-such-fault", "--report", report},
        {"sweep", "--simulate", "--settle", "10", "--report", report},  // below 50 ms
        {"sweep", "--simulate", "--step", "abc", "--report", report},
        {"sweep", "--simulate=lab", "--report", report},
        {"sweep", "--simulate", "--fault", "no-hpd", "--report", report},  // a dock fault needs the dock
    };
    for (const auto& args : cases) {
        std::string line;
        for (const std::string& arg : args) line += arg + " ";
        EXPECT_EQ(RunCli(args, folder).Status, 2) << line;
        EXPECT_FALSE(std::filesystem::exists(report));
    }
}

// A short sweep of the charger that rejects its third object: 4 fixed steps and the PPS range in
// steps of 9 V (3.3, 12.3 and 21 V).
TEST(CliSweep, PrintsAStepLineEachAndTheVerdictAndWritesTheReports) {
    TempFolder folder;
    const auto html = folder / "r.html", csv = folder / "r.csv", json = folder / "r.json";
    const CliRun run =
        RunCli({"sweep", "--simulate", "--fault", "reject-object", "--settle", "60", "--step", "9000",
                "--report", html.string(), "--csv", csv.string(), "--json", json.string()},
               folder);
    EXPECT_EQ(run.Status, 1);
    ASSERT_EQ(run.Lines.size(), 9u);
    const std::string step = PickText("步骤 ", "步驟 ", "step ");
    for (size_t i = 0; i < 7; ++i)
        EXPECT_EQ(run.Lines[i].rfind(step + std::to_string(i + 1) + "/7 ", 0), 0u) << run.Lines[i];
    EXPECT_NE(run.Lines[2].find("Reject"), std::string::npos) << run.Lines[2];
    EXPECT_NE(run.Lines[2].find(PickText("被拒绝", "被拒絕", "rejected")), std::string::npos) << run.Lines[2];
    EXPECT_NE(run.Lines[3].find(PickText("  平均 20.0", "  平均 20.0", "  mean 20.0")), std::string::npos)
        << run.Lines[3];
    EXPECT_EQ(run.Lines[7].rfind(PickText("4/5 档供电在容差内", "4/5 檔供電在容差內",
                                          "delivers 4 of 5 offers within tolerance; 15 V rejected; PPS "
                                          "3.3\u201321 V tracks within "),
                                 0),
              0u)
        << run.Lines[7];
    EXPECT_EQ(run.Lines[8], PickText("报告：", "報告：", "report: ") + html.string());
    const std::string page = ReadBytes(html);
    EXPECT_NE(page.find(run.Lines[7]), std::string::npos);
    // The header's "# " lines, then the columns; the instrument is named.
    const std::string table = ReadBytes(csv);
    EXPECT_EQ(table.rfind("# started,", 0), 0u);
    EXPECT_NE(table.find("\n# instrument_serial,1907400123\n"), std::string::npos);
    EXPECT_NE(table.find("\n" + std::string(sweep::kSweepCsvColumns) + "\n"), std::string::npos);
    EXPECT_NE(ReadBytes(json).find("\"exit_status\": 1"), std::string::npos);
}

}  // namespace
}  // namespace tq
