// The charger sweep against the virtual charger, 20 times faster than real time: the verdicts of a
// sound charger and of each faulty one, the safe end (5 V, then detach) when stopped or unplugged
// in the middle of a step, and the report files read back by the tools that read them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "capture/capture_intake.h"
#include "link/instrument_link.h"
#include "link/owner_queue.h"
#include "sim/virtual_instrument.h"
#include "sweep/charger_sweep.h"
#include "sweep/sweep_reports.h"

namespace tq {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using sweep::StepVerdict;

constexpr double kTimeScale = 20.0;
constexpr int kSettleMs = 400;

// The sweep's clock, in bench milliseconds: it follows the real clock kTimeScale times faster, but
// a stall of the test process (a loaded machine) counts as one short turn at most. The virtual bench
// went on meanwhile, so the step's capture is already on its way; a stall must not time it out.
class SweepClock {
public:
    int64_t Now() const { return nowMs_; }
    void Advance() {
        const auto real = std::chrono::steady_clock::now();
        const auto turn = std::min<std::chrono::steady_clock::duration>(real - last_, 40ms);
        last_ = real;
        nowMs_ += static_cast<int64_t>(std::chrono::duration<double, std::milli>(turn).count() * kTimeScale);
    }
    void Skip(int64_t ms) { nowMs_ += ms; }

private:
    std::chrono::steady_clock::time_point last_ = std::chrono::steady_clock::now();
    int64_t nowMs_ = 0;
};

class SweepEvents : public LinkEvents {
public:
    int64_t BenchMs() const { return Clock->Now(); }

    sweep::ChargerSweep* Sweep = nullptr;
    SweepClock* Clock = nullptr;
    bool HoldCaptures = false;  // kept in Held instead of reaching the sweep
    std::vector<TCaptureRecord> Held;
    std::vector<LiveReadingValues> Readings;
    std::vector<ConnectionState> States;

    void OnConnectionState(ConnectionState state) override {
        States.push_back(state);
        if (!Sweep) return;
        if (state == ConnectionState::Connected) {
            Sweep->OnInstrumentBack(BenchMs());
        } else {
            Sweep->OnInstrumentGone(BenchMs());
        }
    }
    void OnLiveReadings(const LiveReadingValues& r) override {
        Readings.push_back(r);
        if (Sweep) Sweep->OnLiveReadings(r, BenchMs());
    }
    void OnCaptureBlock(std::span<const uint8_t> block, std::span<const uint8_t> lastPayload) override {
        auto stored = ReceivedCapture(ReceivedBlock{block, lastPayload}, CaptureAcceptance{false, false});
        if (!stored || !Sweep) return;
        if (HoldCaptures) {
            Held.push_back(BuildCaptureRecord(*stored));
        } else {
            Sweep->OnCapture(BuildCaptureRecord(*stored), BenchMs());
        }
    }
    void OnEMarker(const TIdentityData& identity) override {
        if (Sweep) Sweep->OnEMarker(identity, BenchMs());
    }
};

class ChargerSweepTest : public testing::Test {
protected:
    void SetUp() override {
        const auto* info = testing::UnitTest::GetInstance()->current_test_info();
        Folder = fs::temp_directory_path() / ("tq740-sweep-" + std::to_string(getpid()) + "-" + info->name());
        fs::create_directories(Folder);
    }
    void TearDown() override {
        Link.reset();
        Queue.Clear();
        Controller.reset();
        std::error_code ignored;
        fs::remove_all(Folder, ignored);
    }

    void Open(sim::SourceProfile profile, const sim::SourceFaults& faults = {},
              sweep::SweepSettings settings = {.SettleMs = kSettleMs}) {
        VirtualInstrumentOptions options;
        options.TimeScale = kTimeScale;
        options.Seed = 11;
        options.Profile = profile;
        options.Faults = faults;
        Controller = CreateVirtualHidController(options);
        LinkOptions linkOptions;
        linkOptions.LockFolder = Folder;
        Link = std::make_unique<InstrumentLink>(
            *Controller, Events, [this](InstrumentLink::Task task) { Queue.Post(std::move(task)); },
            linkOptions);
        Link->Start();
        Queue.RunPending();
        Sweep = std::make_unique<sweep::ChargerSweep>(
            settings, [this](const LinkCommand& c) { return Link->SendCommand(c); });
        Events.Sweep = Sweep.get();
        Events.Clock = &Clock;
    }
    int64_t BenchMs() const { return Clock.Now(); }

    // Runs the sweep until it ends or until(); the bench's clock drives its time-outs.
    bool Run(const std::function<bool()>& until = {}, std::chrono::seconds limit = 60s) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < deadline) {
            Queue.RunUntil(std::chrono::steady_clock::now() + 20ms,
                           [&] { return Sweep->Finished() || (until && until()); });
            Clock.Advance();
            Sweep->OnTick(BenchMs());
            if (Sweep->Finished() || (until && until())) return true;
        }
        return false;
    }
    // VBUS the meter shows once the bench has had 10 s to follow the last commands.
    int VbusAfterAWhile() {
        Queue.RunUntil(std::chrono::steady_clock::now() + 500ms, {});
        return Events.Readings.empty() ? -1 : Events.Readings.back().VbusMillivolts;
    }

    fs::path Folder;
    SweepClock Clock;
    OwnerQueue Queue;
    SweepEvents Events;
    std::unique_ptr<VirtualHidController> Controller;
    std::unique_ptr<InstrumentLink> Link;
    std::unique_ptr<sweep::ChargerSweep> Sweep;
};

std::vector<StepVerdict> Verdicts(const sweep::SweepResult& r) {
    std::vector<StepVerdict> v;
    for (const auto& s : r.Steps) v.push_back(s.Verdict);
    return v;
}

struct FaultCase {
    const char* Name;
    sim::SourceProfile Profile;
    sim::SourceFaults Faults;
    int Steps;
    int ExitStatus;
    // The steps (by number, from 1) that do not pass, with their verdict.
    std::vector<std::pair<int, StepVerdict>> Failing;
    const char* VerdictStart;
};

TEST_F(ChargerSweepTest, VerdictsOfASoundAndOfEachFaultyCharger) {
    using S = StepVerdict;
    const auto standard = sim::SourceProfile::Standard;
    // The standard charger: 5, 9, 15, 20 V, then 8 PPS points from 3.3 to 21 V.
    // PPS points above 12 V: 13.40, 15.94, 18.46 and 21.00 V.
    const std::vector<std::pair<int, StepVerdict>> highPps = {
        {9, S::OutOfTolerance}, {10, S::OutOfTolerance}, {11, S::OutOfTolerance}, {12, S::OutOfTolerance}};
    std::vector<std::pair<int, StepVerdict>> offTarget = {{3, S::OutOfTolerance}, {4, S::OutOfTolerance}};
    offTarget.insert(offTarget.end(), highPps.begin(), highPps.end());
    const FaultCase cases[] = {
        {"sound",
         standard,
         {},
         12,
         0,
         {},
         "delivers 5 of 5 offers within tolerance; PPS 3.3\u201321 V tracks within"},
        {"sound EPR charger",
         sim::SourceProfile::Epr,
         {},
         21,
         0,
         {},
         "delivers 7 of 7 offers within tolerance"},
        {"settles too slowly",
         standard,
         {.SlowVbus = true},
         12,
         1,
         {{2, S::OutOfTolerance}, {3, S::OutOfTolerance}, {4, S::OutOfTolerance}},
         "delivers "},
        {"sits outside the tolerance",
         standard,
         {.OffTarget = true},
         12,
         1,
         offTarget,
         "delivers 2 of 5 offers within tolerance; 15 V out of tolerance ("},
        {"rejects one object",
         standard,
         {.RejectPosition = 3},
         12,
         1,
         {{3, S::Rejected}},
         "delivers 4 of 5 offers within tolerance; 15 V rejected"},
        {"ignores a request",
         standard,
         {.IgnoreRequest = 2},
         12,
         1,
         {{2, S::NoAnswer}},
         "delivers 4 of 5 offers within tolerance; 9 V no answer"},
    };
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TearDown();
        SetUp();
        Open(c.Profile, c.Faults);
        Sweep->Start(BenchMs());
        ASSERT_TRUE(Run());
        const sweep::SweepResult& r = Sweep->Result();
        std::printf("%-28s %s\n", c.Name, r.Verdict.c_str());
        EXPECT_TRUE(r.Completed) << r.StopReason;
        EXPECT_TRUE(r.SafeEnd);
        ASSERT_EQ(static_cast<int>(r.Steps.size()), c.Steps);
        EXPECT_EQ(r.ExitStatus(), c.ExitStatus);
        std::vector<StepVerdict> expected(r.Steps.size(), S::Pass);
        for (const auto& [step, verdict] : c.Failing) expected[static_cast<size_t>(step - 1)] = verdict;
        if (c.Faults.SlowVbus) {  // the PPS steps may fail too, depending on the size of the step
            for (size_t i = 4; i < expected.size(); ++i) expected[i] = Verdicts(r)[i];
        }
        EXPECT_EQ(Verdicts(r), expected);
        EXPECT_EQ(r.Verdict.rfind(c.VerdictStart, 0), 0u) << r.Verdict;
        for (const sweep::SweepStep& s : r.Steps) {
            if (s.Verdict != S::Pass) continue;
            ASSERT_TRUE(s.MeanMv && s.RippleMv && s.RequestToPsRdyMs && s.SettleMs);
            EXPECT_LE(std::abs(*s.ErrorMv), 100);  // the cable's drop and the meter's noise
            EXPECT_GT(*s.RippleMv, 0);
            EXPECT_LT(*s.RippleMv, 80);
            EXPECT_GT(*s.RequestToPsRdyMs, 25.0);  // tSrcTransition, then the ramp
            EXPECT_EQ(s.Errors, 0) << (s.Findings.empty() ? "" : s.Findings.front());
        }
        // The sweep ends detached: VBUS goes away.
        EXPECT_LT(VbusAfterAWhile(), 1000);
    }
}

TEST_F(ChargerSweepTest, EprChargerIsSteppedThroughItsEprObjects) {
    Open(sim::SourceProfile::Epr);
    Sweep->Start(BenchMs());
    ASSERT_TRUE(Run());
    const sweep::SweepResult& r = Sweep->Result();
    ASSERT_TRUE(r.Offer.has_value());
    EXPECT_TRUE(r.Offer->EprOfferSeen);
    ASSERT_TRUE(r.Cable.has_value());
    EXPECT_EQ(r.Cable->CableVdo >> 17 & 1, 1u);
    std::vector<std::string> names;
    for (const sweep::SweepStep& s : r.Steps)
        if (names.empty() || names.back() != s.Object.Name()) names.push_back(s.Object.Name());
    EXPECT_EQ(names, (std::vector<std::string>{"5 V", "9 V", "15 V", "20 V", "AVS 9\u201320 V", "28 V",
                                               "EPR AVS 15\u201328 V"}));
    const sweep::SweepStep& top = r.Steps.back();
    EXPECT_EQ(top.RequestMv, 28000);
    EXPECT_EQ(top.Verdict, StepVerdict::Pass);
    EXPECT_NEAR(*top.MeanMv, 28000, 100);
    EXPECT_TRUE(r.Verdict.find("EPR AVS 15\u201328 V tracks within") != std::string::npos) << r.Verdict;
}

// "EPR" alone: the EPR objects of an EPR charger, after the EPR mode entry every run makes; a charger
// without EPR has nothing to test, and the sweep says why instead of "delivers 0 of 0 offers".
TEST_F(ChargerSweepTest, TheEprObjectsAloneAreSteppedOrTheSweepSaysWhyNot) {
    const sweep::SweepSettings eprAlone{.SettleMs = kSettleMs, .Fixed = false, .Programmable = false};
    Open(sim::SourceProfile::Epr, {}, eprAlone);
    Sweep->Start(BenchMs());
    ASSERT_TRUE(Run());
    std::vector<std::string> names;
    for (const sweep::SweepStep& s : Sweep->Result().Steps)
        if (names.empty() || names.back() != s.Object.Name()) names.push_back(s.Object.Name());
    EXPECT_EQ(names, (std::vector<std::string>{"28 V", "EPR AVS 15\u201328 V"}));
    EXPECT_EQ(Sweep->Result().ExitStatus(), 0) << Sweep->Result().Verdict;
    TearDown();
    SetUp();

    Open(sim::SourceProfile::Standard, {}, eprAlone);
    Sweep->Start(BenchMs());
    ASSERT_TRUE(Run());
    const sweep::SweepResult& r = Sweep->Result();
    EXPECT_EQ(r.PlannedSteps, 0);
    EXPECT_TRUE(r.SafeEnd);
    EXPECT_EQ(r.Verdict, "nothing to test: no EPR objects offered: the charger is not EPR capable");
    // The window says it in the build's language; the reports keep the English line.
    EXPECT_EQ(sweep::ChargerVerdict(r, 0),
              "没有可测试的对象: no EPR objects offered: the charger is not EPR capable");
    EXPECT_EQ(r.ExitStatus(), 2);
}

// The report's top names when the sweep ran, the instrument, the charger (which sends no
// Source_Capabilities_Extended here) and the cable, in the HTML, the CSV and the JSON alike.
TEST_F(ChargerSweepTest, TheReportsNameTheRunTheInstrumentTheChargerAndTheCable) {
    Open(sim::SourceProfile::Epr, {},
         {.SettleMs = kSettleMs, .Fixed = true, .Programmable = false, .Epr = false});
    ASSERT_TRUE(Link->ReadDeviceInfo());
    Sweep->SetHeader(sweep::HeaderNow(Link->DeviceInfo()));
    Sweep->Start(BenchMs());
    ASSERT_TRUE(Run());
    const sweep::SweepResult& r = Sweep->Result();
    const std::vector<sweep::ReportHeaderField> header = sweep::ReportHeader(r);
    auto value = [&header](const std::string& key) {
        for (const auto& f : header)
            if (f.Key == key) return f.Value;
        return std::string("(missing)");
    };
    EXPECT_TRUE(std::regex_match(value("started"), std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)")))
        << value("started");
    EXPECT_EQ(value("instrument_serial"), "1907400123");
    EXPECT_EQ(value("instrument_firmware"), "2019-02-28 (checksum 1D2C3B4A)");
    EXPECT_EQ(value("charger"), "not sent (no Source_Capabilities_Extended)");
    EXPECT_EQ(value("cable").rfind("e-Marker VID ", 0), 0u) << value("cable");
    EXPECT_NE(value("cable").find(" V 5 A, EPR capable"), std::string::npos) << value("cable");

    const std::string html = sweep::ReportHtml(r), csv = sweep::ReportCsv(r), json = sweep::ReportJson(r);
    for (const auto& f : header) {
        EXPECT_NE(html.find(f.Label), std::string::npos) << f.Key;
        EXPECT_NE(csv.find("# " + f.Key + ","), std::string::npos) << f.Key;
        EXPECT_NE(json.find("\"" + f.Key + "\": "), std::string::npos) << f.Key;
    }
    EXPECT_LT(html.find("id=\"header\""), html.find("id=\"verdict\""));
}

// A step whose capture comes after its time-out (a stalled host) is counted as unanswered, and that
// late capture is not taken for the next step: every later step is judged from its own capture.
TEST_F(ChargerSweepTest, ALateCaptureIsNotTakenForTheNextStep) {
    Open(sim::SourceProfile::Standard);
    Sweep->Start(BenchMs());
    ASSERT_TRUE(Run([&] { return Sweep->StepsDone() == 1; }));
    Events.HoldCaptures = true;  // step 2's capture is late
    Clock.Skip(60000);
    Sweep->OnTick(BenchMs());
    ASSERT_EQ(Sweep->StepsDone(), 2);
    ASSERT_TRUE(
        Queue.RunUntil(std::chrono::steady_clock::now() + 10s, [&] { return Events.Held.size() == 2; }));
    Events.HoldCaptures = false;
    for (const TCaptureRecord& late : Events.Held) Sweep->OnCapture(late, BenchMs());
    ASSERT_TRUE(Run());
    const sweep::SweepResult& r = Sweep->Result();
    std::vector<StepVerdict> expected(12, StepVerdict::Pass);
    expected[1] = StepVerdict::NoAnswer;
    EXPECT_EQ(Verdicts(r), expected);
    EXPECT_EQ(r.Steps[1].Why, "no capture of the request");
    EXPECT_NEAR(*r.Steps[2].MeanMv, 15000, 100);
}

// Stopped or unplugged while the source is at 20 V or above: the sweep asks for 5 V and detaches
// (after the instrument comes back, when it went away).
TEST_F(ChargerSweepTest, SafeEndWhenStoppedOrUnpluggedMidStep) {
    for (const bool unplug : {false, true}) {
        SCOPED_TRACE(unplug ? "unplugged" : "stopped");
        TearDown();
        SetUp();
        Open(sim::SourceProfile::Epr);
        Sweep->Start(BenchMs());
        // The sweep is ended at 20 V, while step 5 (AVS 9 V) is under way.
        ASSERT_TRUE(Run([&] { return Sweep->StepsDone() == 4; }));
        ASSERT_TRUE(
            Run([&] { return !Events.Readings.empty() && Events.Readings.back().VbusMillivolts > 19000; }));
        if (unplug) {
            Controller->Unplug();
            ASSERT_TRUE(
                Queue.RunUntil(std::chrono::steady_clock::now() + 2s, [&] { return Sweep->Finished(); }));
            EXPECT_FALSE(Sweep->Result().SafeEnd);
            EXPECT_EQ(Sweep->Result().StopReason, "the instrument went away");
            Controller->Replug();
            ASSERT_TRUE(Queue.RunUntil(std::chrono::steady_clock::now() + 5s,
                                       [&] { return Sweep->Result().SafeEnd; }));
        } else {
            Sweep->Stop(BenchMs());
            ASSERT_TRUE(Run());
            EXPECT_EQ(Sweep->Result().StopReason, "stopped");
            EXPECT_TRUE(Sweep->Result().SafeEnd);
        }
        const sweep::SweepResult& r = Sweep->Result();
        EXPECT_FALSE(r.Completed);
        EXPECT_EQ(r.ExitStatus(), 2);
        EXPECT_LT(static_cast<int>(r.Steps.size()), r.PlannedSteps);
        EXPECT_NE(r.Verdict.find("stopped after"), std::string::npos) << r.Verdict;
        EXPECT_LT(VbusAfterAWhile(), 1000);
        EXPECT_LT(VbusAfterAWhile(), 1000);  // nothing brings it back up
    }
}

std::string Shell(const std::string& command) {
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
        if (pclose(pipe) != 0) out = "FAILED: " + out;
    }
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

bool HaveTool(const char* tool) {
    return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// The report as the tools that read it see it: the HTML parsed as XML with every step in its table
// and every plot present, the CSV's columns, the JSON read by jq; a browser draws it.
TEST_F(ChargerSweepTest, ReportFilesReadBack) {
    Open(sim::SourceProfile::Standard, {.RejectPosition = 3});
    Sweep->Start(BenchMs());
    ASSERT_TRUE(Run());
    const sweep::SweepResult& r = Sweep->Result();
    const fs::path html = Folder / "report.html", csv = Folder / "report.csv", json = Folder / "report.json";
    std::ofstream(html) << sweep::ReportHtml(r);
    std::ofstream(csv) << sweep::ReportCsv(r);
    std::ofstream(json) << sweep::ReportJson(r);
    const std::string steps = std::to_string(r.Steps.size());

    const std::string page = sweep::ReportHtml(r);
    EXPECT_EQ(page.find("src="), std::string::npos);  // nothing fetched
    EXPECT_EQ(page.find("<script"), std::string::npos);
    EXPECT_EQ(page.find("href="), std::string::npos);
    if (HaveTool("xmllint")) {
        const std::string x = "xmllint --xpath ";
        EXPECT_EQ(Shell(x + "\"count(//*[local-name()='tr'][@class='step'])\" " + html.string()), steps);
        for (const char* plot : {"plot-voltage", "plot-settle", "plot-tracking"}) {
            EXPECT_EQ(Shell(x + "\"count(//*[local-name()='svg'][@id='" + plot + "'])\" " + html.string()),
                      "1")
                << plot;
        }
        EXPECT_EQ(
            Shell(x + "\"count(//*[local-name()='svg'][@id='plot-voltage']/*[local-name()='circle'])\" " +
                  html.string()),
            steps);
        EXPECT_EQ(Shell(x + "\"string(//*[@id='verdict'])\" " + html.string()),
                  sweep::ChargerVerdict(r, CurrentLanguage));  // the page's language
    } else {
        GTEST_LOG_(INFO) << "xmllint not installed: the HTML is not parsed back";
    }

    std::ifstream csvIn(csv);
    std::string line;
    while (std::getline(csvIn, line) && line.rfind("# ", 0) == 0) {
    }
    EXPECT_EQ(line, sweep::kSweepCsvColumns);
    const auto columns = std::count(line.begin(), line.end(), ',');
    int rows = 0;
    while (std::getline(csvIn, line)) {
        ++rows;
        EXPECT_EQ(std::count(line.begin(), line.end(), ','), columns) << line;  // no field here holds a comma
    }
    EXPECT_EQ(rows, static_cast<int>(r.Steps.size()));

    if (HaveTool("jq")) {
        EXPECT_EQ(Shell("jq -j '.steps | length' " + json.string()), steps);
        EXPECT_EQ(Shell("jq -j '.steps[2].verdict' " + json.string()), "rejected");
        EXPECT_EQ(Shell("jq -j '.steps[0] | keys | length' " + json.string()),
                  std::to_string(columns + 1 + 1));
        EXPECT_EQ(Shell("jq -j '.exit_status' " + json.string()), "1");
        EXPECT_EQ(Shell("jq -j '.offer | length' " + json.string()), "5");
    } else {
        GTEST_LOG_(INFO) << "jq not installed: the JSON is not parsed back";
    }

    const char* browser = HaveTool("chromium") ? "chromium" : nullptr;
    if (!browser) GTEST_SKIP() << "chromium not installed: the report is not drawn";
    const fs::path shot = Folder / "report.png";
    Shell(std::string(browser) +
          " --headless --no-sandbox --disable-gpu --no-first-run --disable-background-networking "
          "--window-size=1100,2400"
          " --screenshot=" +
          shot.string() + " file://" + html.string() + " 2>/dev/null");
    ASSERT_TRUE(fs::exists(shot));
    EXPECT_GT(fs::file_size(shot), 20000u);  // a drawn page, not a blank one
}

}  // namespace
}  // namespace tq
