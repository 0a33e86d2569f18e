// sweep: the charger test without windows. A progress line per step, the verdict at the end, the
// report files; exit 0 when every step passed, 1 when one failed, 2 when the sweep could not run.
#include <charconv>
#include <cstdio>
#include <optional>
#include <string>

#include "capture/capture_intake.h"
#include "cli/bench_options.h"
#include "cli/commands.h"
#include "cli/link_session.h"
#include "cli/trace_option.h"
#include "files/output_files.h"
#include "misc/text.h"
#include "sweep/charger_sweep.h"
#include "sweep/report_texts.h"
#include "sweep/step_measurement.h"
#include "sweep/sweep_reports.h"

namespace tq::cli {
namespace {

using namespace std::chrono_literals;
using sweep::ChargerSweep;

constexpr const char* kUsage =
    "sweep [--simulate[=epr|dock]] [--fault NAME] [--step MV] [--settle MS] --report OUT.html [--csv "
    "OUT.csv] "
    "[--json OUT.json] [--trace FILE]";
constexpr auto kReturnWait = 5s;  // for an instrument that went away to come back

int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(SessionClock::now().time_since_epoch())
        .count();
}

std::optional<int> ParseCount(const std::string& text) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < 0) return std::nullopt;
    return value;
}

// Hands the link's events to the sweep.
class SweepEvents : public LinkEvents {
public:
    explicit SweepEvents(ChargerSweep& sweep) : sweep_(sweep) {}

    void Started() { started_ = true; }
    void OnConnectionState(ConnectionState state) override {
        if (!started_) return;
        if (state == ConnectionState::Connected) {
            sweep_.OnInstrumentBack(NowMs());
        } else {
            std::fprintf(stderr, "%s\n", ConnectionStatusText(state).c_str());
            sweep_.OnInstrumentGone(NowMs());
        }
    }
    void OnLiveReadings(const LiveReadingValues& r) override { sweep_.OnLiveReadings(r, NowMs()); }
    void OnCaptureBlock(std::span<const uint8_t> block, std::span<const uint8_t> lastPayload) override {
        if (auto stored = ReceivedCapture(ReceivedBlock{block, lastPayload}, CaptureAcceptance{}))
            sweep_.OnCapture(BuildCaptureRecord(*stored), NowMs());
    }
    void OnEMarker(const TIdentityData& identity) override { sweep_.OnEMarker(identity, NowMs()); }

private:
    ChargerSweep& sweep_;
    bool started_ = false;
};

// text followed by spaces to width characters on a terminal (an en dash is three bytes, one place).
std::string Padded(const std::string& text, size_t width) {
    size_t shown = 0;
    for (unsigned char c : text) shown += (c & 0xC0) != 0x80;
    return text + std::string(width > shown ? width - shown : 0, ' ');
}

std::string StepLine(const sweep::SweepStep& s, int number, int total) {
    char line[256];
    auto value = [](const std::optional<double>& v) { return v ? *v : 0.0; };
    using sweep::ReportText;
    auto word = [](ReportText id) { return sweep::ReportWords(id); };
    std::snprintf(
        line, sizeof line, "%s  %s %6.2f V %5d mA  %-6s",
        sweep::ReportWords(ReportText::LineStep, {std::to_string(number), std::to_string(total)}).c_str(),
        Padded(s.Object.Name(), 16).c_str(), s.RequestMv / 1000.0, s.RequestMa,
        std::string(sweep::AnswerName(s.Answer)).c_str());
    std::string text = line;
    if (s.MeanMv) {
        std::snprintf(line, sizeof line, "  PS_RDY %5.1f ms  %s %s  %s %6.3f V  %s %+5d mV  %s %3d mVpp",
                      value(s.RequestToPsRdyMs), word(ReportText::LineSettle).c_str(),
                      Padded(sweep::SettleText(s.SettleMs), 8).c_str(), word(ReportText::LineMean).c_str(),
                      *s.MeanMv / 1000.0, word(ReportText::LineError).c_str(), s.ErrorMv.value_or(0),
                      word(ReportText::LineRipple).c_str(), s.RippleMv.value_or(0));
        text += line;
    }
    text += "  " + sweep::StepVerdictText(s.Verdict);
    if (!s.Why.empty()) text += " (" + s.Why + ")";
    return text;
}

}  // namespace

int RunSweep(const Args& arguments) {
    Args args = arguments;
    TraceOption trace = TakeTraceOption(args);
    if (trace.ExitStatus != 0) return trace.ExitStatus;
    BenchOptions bench;
    sweep::SweepSettings settings;
    std::string report, csv, json;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const bool hasValue = i + 1 < args.size();
        if (bench.Take(args, i)) {
            if (bench.Unknown) return Usage(kUsage);
        } else if ((a == "--step" || a == "--settle") && hasValue) {
            const std::optional<int> value = ParseCount(args[++i]);
            if (!value) return Usage(kUsage);
            (a == "--step" ? settings.StepMv : settings.SettleMs) = *value;
        } else if (a == "--report" && hasValue) {
            report = args[++i];
        } else if (a == "--csv" && hasValue) {
            csv = args[++i];
        } else if (a == "--json" && hasValue) {
            json = args[++i];
        } else {
            return Usage(kUsage);
        }
    }
    if (!bench.Problem().empty()) return BenchUsage(bench, kUsage);
    if (report.empty() || settings.SettleMs < 50 || settings.SettleMs > 7000 ||
        (settings.StepMv > 0 && settings.StepMv < 20))
        return Usage(kUsage);

    // Every output is opened before the charger is asked for anything: a name that cannot be
    // written, a FIFO nobody reads or one file named twice ends here, not after the sweep.
    OutputFiles outputs;
    for (const std::string* path : {&report, &csv, &json}) {
        if (!path->empty() && !outputs.Add(*path)) {
            std::fprintf(stderr, "tq740-cli: %s\n", outputs.Problem().c_str());
            return kExitUsage;
        }
    }

    LinkSession* link = nullptr;  // made after the sweep, which its events go to
    ChargerSweep sweep(settings,
                       [&link](const LinkCommand& c) { return link && link->Link().SendCommand(c); });
    SweepEvents events(sweep);
    std::optional<VirtualInstrumentOptions> virtualInstrument;
    if (bench.Simulate) {
        virtualInstrument = VirtualInstrumentOptions{};
        virtualInstrument->Profile = bench.Profile;
        virtualInstrument->Faults = bench.Faults;
    }
    LinkSession session(events, virtualInstrument, trace.Trace);
    link = &session;
    sweep.StepDone = [](const sweep::SweepStep& s, int number, int total) {
        std::printf("%s\n", StepLine(s, number, total).c_str());
        std::fflush(stdout);
    };
    if (!session.Connect([&] { events.Started(); })) return kExitUsage;
    CatchInterrupts();

    // The report names the instrument: its identity is read before the sweep takes the link.
    session.Link().ReadDeviceInfo();
    sweep.SetHeader(sweep::HeaderNow(session.Link().DeviceInfo()));
    sweep.Start(NowMs());
    bool stopped = false;
    while (!sweep.Finished()) {
        session.RunUntil(
            SessionClock::now() + 100ms, [&] { return sweep.Finished(); }, false);
        sweep.OnTick(NowMs());
        if (Interrupted() && !stopped) {
            stopped = true;
            std::fprintf(stderr, "%s\n", sweep::ReportWords(sweep::ReportText::LineStopping).c_str());
            sweep.Stop(NowMs());
        }
    }
    if (!sweep.Result().SafeEnd) {
        // The instrument went away: when it comes back, it is set to 5 V and detached.
        session.RunUntil(SessionClock::now() + kReturnWait, [&] { return sweep.Result().SafeEnd; });
    }
    // Let the last commands leave before the link closes.
    session.RunUntil(SessionClock::now() + 200ms, {}, false);

    const sweep::SweepResult& result = sweep.Result();
    std::printf("%s\n", sweep::ChargerVerdict(result, CurrentLanguage).c_str());
    size_t next = 0;
    bool written = outputs.Write(next++, sweep::ReportHtml(result));
    if (!csv.empty()) written = outputs.Write(next++, sweep::ReportCsv(result)) && written;
    if (!json.empty()) written = outputs.Write(next++, sweep::ReportJson(result)) && written;
    if (!written || !outputs.Commit()) {
        std::fprintf(stderr, "tq740-cli: %s\n", outputs.Problem().c_str());
        return kExitUsage;
    }
    std::printf("%s\n", sweep::ReportWords(sweep::ReportText::LineReport, {report}).c_str());
    return result.ExitStatus();
}

}  // namespace tq::cli
