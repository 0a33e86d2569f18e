// monitor and sink: the instrument (or the virtual one) without windows.
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <charconv>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "capture/capture_intake.h"
#include "capture/capture_record.h"
#include "cli/bench_options.h"
#include "cli/commands.h"
#include "cli/link_session.h"
#include "cli/trace_option.h"
#include "files/capture_file.h"
#include "files/output_files.h"
#include "link/hid_controller.h"
#include "link/instrument_link.h"
#include "link/owner_queue.h"
#include "link/private_lock_folder.h"
#include "link/readings_csv.h"
#include "misc/number_text.h"
#include "pd/capability_entries.h"
#include "pd/message_rows.h"
#include "sim/virtual_instrument.h"

namespace tq::cli {

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// One limit for every wait on the instrument here: the capabilities, the capture after a request
// or attach, and the e-Marker reply; the messages print it in seconds.
constexpr auto kReplyWait = 5s;

// The whole text must be a decimal long: "12s", "" or "+5" give nullopt, while negatives parse and
// are left to each caller's range check.
std::optional<long> ParseNumber(const std::string& text) {
    long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// Prints what the link hands over: live readings, captures decoded as `decode` prints them, the
// e-Marker and connection changes. With csv, stdout holds only the readings; the rest goes to stderr.
class PrintingEvents : public LinkEvents {
public:
    PrintingEvents(bool csv) : csv_(csv) {}

    // Stays false until monitor has printed the device information and, with csv, the header, so
    // no reading comes before them.
    bool PrintReadings = false;
    // Counts every capture ReceivedCapture accepts; commands read it before sending and then wait
    // for it to grow.
    int Captures = 0;
    std::vector<TCaptureRecord> Records;  // kept when a caller asks for the capabilities
    // Off by default so a long monitor run does not pile up records; WaitForCapabilities turns it
    // on and drains Records itself.
    bool KeepRecords = false;
    std::optional<TIdentityData> EMarker;
    std::optional<TStoredCapture> LastStored;  // the newest capture, as the program would save it

    void OnConnectionState(ConnectionState state) override {
        // Changes before Started are not printed; Session::Connect hands Started to
        // LinkSession::Connect as its callback.
        if (started_) std::fprintf(stderr, "%s\n", ConnectionStatusText(state).c_str());
    }
    void Started() { started_ = true; }

    void OnLiveReadings(const LiveReadingValues& r) override {
        if (!PrintReadings) return;
        if (csv_) {
            // The time column counts milliseconds since these events were built, not since the
            // instrument connected.
            const std::string line = ReadingsCsvLine(ElapsedMs(), r.VbusMillivolts, r.VbusMilliamps);
            std::fwrite(line.data(), 1, line.size(), stdout);
        } else {
            std::string line;
            // The panel texts are joined by two spaces into one line per reading.
            for (const std::string& text : ReadingPanelTexts(r)) line += (line.empty() ? "" : "  ") + text;
            std::printf("%s\n", line.c_str());
        }
        std::fflush(stdout);
    }

    void OnCaptureBlock(std::span<const uint8_t> block, std::span<const uint8_t> lastPayload) override {
        // Every capture is printed, also one without packets; the idle head goes as the program's
        // settings have it by default.
        std::optional<TStoredCapture> stored =
            ReceivedCapture(ReceivedBlock{block, lastPayload}, CaptureAcceptance{});
        // A block that ReceivedCapture turns down is dropped without a line and is not counted.
        if (!stored) return;
        ++Captures;
        TCaptureRecord record = BuildCaptureRecord(*stored);
        std::FILE* out = csv_ ? stderr : stdout;
        // CcLine counts from 0, so a header value of 0 prints as CC1.
        std::fprintf(out, "capture %d: CC%d, %d coded bytes, %zu packets\n", Captures,
                     stored->Header.CcLine + 1, stored->Header.RawLength, record.DecodeLists.Packets.size());
        const std::string text = CopyAllText(BuildMessageList(record.DecodeLists.Packets, record.Analysis,
                                                              record.VbusSamples, 0, 0)) +
                                 "\r\n";
        std::fwrite(text.data(), 1, text.size(), out);
        std::fflush(out);
        // The record is moved away only after its text was printed, and only while KeepRecords is
        // set.
        if (KeepRecords) Records.push_back(std::move(record));
        // Each newer capture replaces the last one, so SaveAttachCapture writes the newest capture
        // seen.
        LastStored = std::move(stored);
    }

    void OnEMarker(const TIdentityData& identity) override {
        EMarker = identity;
        std::FILE* out = csv_ ? stderr : stdout;
        std::fprintf(out, "e-Marker: ID Header %s  Cert Stat %s  Product %s  Cable %s%s\n",
                     HexUpper(identity.IdHeaderVdo, 8).c_str(), HexUpper(identity.CertStatVdo, 8).c_str(),
                     HexUpper(identity.ProductVdo, 8).c_str(), HexUpper(identity.CableVdo, 8).c_str(),
                     identity.HasCableVdo ? "" : " (not valid)");
        std::fflush(out);
    }

private:
    int64_t ElapsedMs() const {
        return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start_).count();
    }

    bool csv_;
    bool started_ = false;
    Clock::time_point start_ = Clock::now();
};

// The link session of a command, with the printing events told when it has started.
class Session : public LinkSession {
public:
    Session(const BenchOptions& bench, PrintingEvents& events, std::shared_ptr<LinkTrace> trace = {})
        : LinkSession(events, VirtualOptions(bench), std::move(trace)), events_(events) {}

    bool Connect() {
        return LinkSession::Connect([this] { events_.Started(); });
    }

private:
    static std::optional<VirtualInstrumentOptions> VirtualOptions(const BenchOptions& bench) {
        // Without --simulate no virtual options are handed to LinkSession; the profile and faults
        // matter only with it.
        if (!bench.Simulate) return std::nullopt;
        VirtualInstrumentOptions options;
        options.Profile = bench.Profile;
        options.Faults = bench.Faults;
        return options;
    }

    PrintingEvents& events_;
};

void PrintDeviceInfo(InstrumentLink& link, std::FILE* out) {
    if (!link.ReadDeviceInfo()) {
        // A missing answer is only reported; monitoring goes on without the device line.
        std::fprintf(stderr, "no device information within %u ms\n", kTransactionTimeoutMs);
        return;
    }
    std::fprintf(out, "%s\n", DeviceInfoText(link.DeviceInfo()).c_str());
    std::fflush(out);
}

}  // namespace

namespace {

// monitor without its --trace option; the session (and with it the trace) ends on return.
int Monitor(Args args, const TraceOption& trace) {
    constexpr const char* kUsage =
        "monitor [--simulate[=epr|dock]] [--fault NAME] [--seconds N] [--csv] [--trace FILE]";
    BenchOptions bench;
    bool csv = false;
    std::optional<long> seconds;
    for (size_t i = 0; i < args.size(); ++i) {
        // Take may step over the name after --fault; an unknown profile or fault name is turned
        // down at once with the plain usage line.
        if (bench.Take(args, i)) {
            if (bench.Unknown) return Usage(kUsage);
        } else if (args[i] == "--csv") {
            csv = true;
        } else if (args[i] == "--seconds" && i + 1 < args.size()) {
            seconds = ParseNumber(args[++i]);
            // --seconds 0 is allowed and gives a deadline of now; a missing or non-numeric value
            // is a usage error.
            if (!seconds || *seconds < 0) return Usage(kUsage);
        } else {
            return Usage(kUsage);
        }
    }
    // Combinations are judged only after the loop, since --fault may come before --simulate.
    if (!bench.Problem().empty()) return BenchUsage(bench, kUsage);
    PrintingEvents events(csv);
    Session session(bench, events, trace.Trace);
    if (!session.Connect()) return kExitFailure;
    CatchInterrupts();

    PrintDeviceInfo(session.Link(), csv ? stderr : stdout);
    // The header goes out after the device line, which csv sends to stderr, so stdout starts with
    // the header.
    if (csv) std::fputs(ReadingsCsvHeader().c_str(), stdout);
    events.PrintReadings = true;
    const Clock::time_point deadline =
        seconds ? Clock::now() + std::chrono::seconds(*seconds) : Clock::time_point::max();
    session.RunUntil(deadline);
    // The status is 0 whatever RunUntil returned.
    return 0;
}

// Waits for a capture with Source Capabilities and returns the capability list it fills.
std::optional<std::vector<TCapabilityEntry>> WaitForCapabilities(Session& session, PrintingEvents& events) {
    // Left on after return; the predicate below drains Records, so nothing piles up while it
    // waits.
    events.KeepRecords = true;
    std::optional<std::vector<TCapabilityEntry>> entries;
    session.RunUntil(Clock::now() + kReplyWait, [&] {
        // Records are taken oldest first and erased as they are read; a later capture with
        // capabilities replaces an earlier list, and one without leaves it as it was.
        for (; !events.Records.empty(); events.Records.erase(events.Records.begin())) {
            if (auto found = BuildCapabilityEntries(events.Records.front().DecodeLists.Packets,
                                                    events.Records.front().Analysis))
                entries = found;
        }
        // An empty list does not end the wait; only a non-empty one does.
        return entries.has_value() && !entries->empty();
    });
    // An empty list at the deadline counts as no capabilities, so the caller reports the same
    // timeout.
    if (entries && entries->empty()) entries.reset();
    return entries;
}

// Waits for the capabilities first, since POS refers to the entries the source has just offered.
int RequestPower(Session& session, PrintingEvents& events, long position, std::optional<long> millivolts) {
    std::optional<std::vector<TCapabilityEntry>> entries = WaitForCapabilities(session, events);
    if (!entries) {
        std::fprintf(stderr,
                     "no Source Capabilities received within %lld s: attach the sink (tq740-cli sink attach) "
                     "or plug the source in again\n",
                     static_cast<long long>(kReplyWait.count()));
        return kExitFailure;
    }
    // POS counts from 1 over the entries; when it is out of range, each entry's list position and
    // text are printed to choose from.
    if (position < 1 || static_cast<size_t>(position) > entries->size()) {
        std::fprintf(stderr, "no entry %ld; the source offers:\n", position);
        for (const TCapabilityEntry& e : *entries)
            std::fprintf(stderr, "  %d  %s\n", e.ListPosition, e.Text.c_str());
        return kExitFailure;
    }
    const TCapabilityEntry& entry = (*entries)[static_cast<size_t>(position - 1)];
    std::optional<LinkCommand> command;
    if (millivolts) {
        // SliderForEntry's range decides both whether --mv applies (Visible) and the inclusive
        // millivolt bounds the value must fall in.
        const PpsSliderRange range = SliderForEntry(entry.Pdo);
        if (!range.Visible) {
            std::fprintf(stderr, "entry %ld (%s) is a fixed supply; --mv is for programmable entries\n",
                         position, entry.Text.c_str());
            return kExitFailure;
        }
        if (*millivolts < range.MinValue || *millivolts > range.MaxValue) {
            std::fprintf(stderr, "--mv %ld is outside %d..%d mV for entry %ld (%s)\n", *millivolts,
                         range.MinValue, range.MaxValue, position, entry.Text.c_str());
            return kExitFailure;
        }
        command = PpsVoltageCommand(entry.Pdo, static_cast<uint32_t>(entry.ObjectPosition),
                                    static_cast<uint32_t>(*millivolts));
    } else {
        command = RequestCommand(entry.Pdo, static_cast<uint32_t>(entry.ObjectPosition));
    }
    // No command built and a failed send are reported alike.
    if (!command || !session.Link().SendCommand(*command)) {
        std::fprintf(stderr, "%s\n", SinkNotConnectedText().c_str());
        return kExitFailure;
    }
    std::printf("requested %ld: %s%s\n", position, entry.Text.c_str(),
                millivolts ? (" at " + std::to_string(*millivolts) + " mV").c_str() : "");
    // The count is read before waiting, so only a capture after the request ends the wait; the
    // status is 0 even when none comes, since the request was sent.
    const int seen = events.Captures;
    session.RunUntil(Clock::now() + kReplyWait, [&] { return events.Captures > seen; });
    return 0;
}

// The capture an attach brings, written to the --save file; the one that came before the command when
// the sink was attached already.
int SaveAttachCapture(Session& session, PrintingEvents& events, int seen, OutputFiles& outputs) {
    // Running out of time is not an error here while LastStored holds any capture.
    session.RunUntil(Clock::now() + kReplyWait, [&] { return events.Captures > seen; });
    if (!events.LastStored) {
        std::fprintf(stderr, "tq740-cli: no capture within %lld s; %s not written\n",
                     static_cast<long long>(kReplyWait.count()), outputs.Path(0).string().c_str());
        return kExitFailure;
    }
    const std::vector<uint8_t> bytes = PdwFileBytes(events.LastStored->Header, events.LastStored->RawData);
    return CommitOutputs(outputs, {std::string(bytes.begin(), bytes.end())});
}

// sink without its --trace option; the session (and with it the trace) ends on return.
int Sink(Args args, const TraceOption& trace) {
    constexpr const char* kUsage =
        "sink attach|detach|emarker|request POS [--mv MV] [--simulate[=epr|dock]] [--fault NAME] "
        "[--save OUT.pdw] [--trace FILE]";
    // The action must be the first argument; options and the position are read from index 1.
    if (args.empty()) return Usage(kUsage);
    const std::string& action = args[0];
    BenchOptions bench;
    std::optional<long> position;
    std::optional<long> millivolts;
    std::string save;
    for (size_t i = 1; i < args.size(); ++i) {
        if (bench.Take(args, i)) {
            if (bench.Unknown) return Usage(kUsage);
        } else if (args[i] == "--mv" && i + 1 < args.size()) {
            millivolts = ParseNumber(args[++i]);
            if (!millivolts) return Usage(kUsage);
        } else if (args[i] == "--save" && i + 1 < args.size() && save.empty()) {
            save = args[++i];
        } else if (action == "request" && !position) {
            position = ParseNumber(args[i]);
            if (!position) return Usage(kUsage);
        } else {
            return Usage(kUsage);
        }
    }
    const bool request = action == "request";
    // request needs exactly one position, and --mv is only for request.
    if (request != position.has_value() || (millivolts && !request)) return Usage(kUsage);
    if (!request && action != "attach" && action != "detach" && action != "emarker") return Usage(kUsage);
    // --save works only with attach, whose capture is what it writes.
    if (!save.empty() && action != "attach") return Usage(kUsage);
    if (!bench.Problem().empty()) return BenchUsage(bench, kUsage);
    // The file is opened before the instrument is asked for anything.
    OutputFiles outputs;
    if (!save.empty() && !outputs.Add(save, "pdw")) return OutputFailure(outputs);

    PrintingEvents events(false);
    Session session(bench, events, trace.Trace);
    // A failed connect is reported with the same sink-not-connected text as a failed send.
    if (!session.Connect()) {
        std::fprintf(stderr, "%s\n", SinkNotConnectedText().c_str());
        return kExitFailure;
    }
    CatchInterrupts();
    if (request) return RequestPower(session, events, *position, millivolts);

    const SinkAction sink = action == "attach"   ? SinkAction::Attach
                            : action == "detach" ? SinkAction::Detach
                                                 : SinkAction::ReadEMarker;
    // Read before the command is sent, so a capture it brings counts however soon it arrives.
    const int seen = events.Captures;
    if (!session.Link().SendCommand(SinkControlCommand(sink))) {
        std::fprintf(stderr, "%s\n", SinkNotConnectedText().c_str());
        return kExitFailure;
    }
    std::printf("sent %s\n", action.c_str());
    std::fflush(stdout);
    if (sink == SinkAction::ReadEMarker) {
        // RunUntil's result tells whether the e-Marker arrived in time.
        if (session.RunUntil(Clock::now() + kReplyWait, [&] { return events.EMarker.has_value(); })) return 0;
        std::fprintf(stderr, "no e-Marker reply within %lld s (is an e-Marked cable plugged in?)\n",
                     static_cast<long long>(kReplyWait.count()));
        return kExitFailure;
    }
    if (!save.empty()) return SaveAttachCapture(session, events, seen, outputs);
    // The negotiation that follows arrives as a capture: shown when it comes in time.
    session.RunUntil(Clock::now() + kReplyWait, [&] { return events.Captures > seen; });
    // The status is 0 whether or not the capture came.
    return 0;
}

}  // namespace

int RunMonitor(const Args& arguments) {
    Args args = arguments;
    // --trace is taken out first, so Monitor and Sink never see it; a non-zero ExitStatus means
    // the option itself could not be used.
    TraceOption trace = TakeTraceOption(args);
    if (trace.ExitStatus != 0) return trace.ExitStatus;
    // Monitor runs to its end, closing its session and with it the trace, before StatusWithTrace
    // gets its status.
    return StatusWithTrace(trace, Monitor(std::move(args), trace));
}

int RunSink(const Args& arguments) {
    Args args = arguments;
    TraceOption trace = TakeTraceOption(args);
    if (trace.ExitStatus != 0) return trace.ExitStatus;
    return StatusWithTrace(trace, Sink(std::move(args), trace));
}

}  // namespace tq::cli
