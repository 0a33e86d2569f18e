// check: the protocol checker over a capture file, for scripts and the CI of people who test chargers.
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "capture/capture_record.h"
#include "checker/check_texts.h"
#include "checker/checker.h"
#include "cli/check_command.h"
#include "cli/open_capture.h"
#include "files/capture_file.h"
#include "interchange/message_export.h"

namespace tq::cli {
namespace {

constexpr const char* kCheckUsage = "usage: tq740-cli check [--json] [--channel NAME] [--part N] FILE\n";
// Kept apart from kExitUnreadable so a script can tell a capture with errors from a run that never
// produced a report.
constexpr int kExitErrors = 1;
constexpr int kExitUnreadable = 2;

// Packets are numbered from 1 as in the message list; 0 stands for none.
int ShownIndex(const TCheckFinding& f) {
    // PacketIndex counts from 0; a finding with -1 shows as 0, which the callers print as - in
    // text and as null in JSON.
    return f.PacketIndex + 1;
}

std::string ReportText(const TCheckReport& report) {
    std::string text = report.Verdict + "\n";
    if (report.AltMode)
        text += CheckText(TCheckText::AltModeLabel, CurrentLanguage, {report.AltMode->Verdict}) + "\n";
    for (const TCheckFinding& f : report.Findings) {
        text += std::string(SeverityName(f.Severity)) + " ";
        // Each line reads severity, the packet as #N or - when there is none, the start tick in
        // milliseconds, then rule and text.
        text += ShownIndex(f) > 0 ? "#" + std::to_string(ShownIndex(f)) : "-";
        text += " " + MillisText(f.StartTick) + "ms " + f.Rule + ": " + f.Text + "\n";
    }
    return text;
}

// The contract in force, or null.
std::string ContractJson(const std::optional<TContractFacts>& k) {
    if (!k) return "null";
    return "{\"position\":" + std::to_string(k->Position) + ",\"kind\":" + JsonString(k->Kind) +
           ",\"epr\":" + (k->Epr ? "true" : "false") + ",\"voltage_mv\":" + std::to_string(k->VoltageMv) +
           ",\"current_ma\":" + std::to_string(k->CurrentMa) + "}";
}

// What the alternate-mode traffic reached, or null when the capture holds none.
std::string AltModeJson(const std::optional<TAltModeFacts>& a) {
    if (!a) return "null";
    // Every field is built first and then replaced by a literal null when it is unknown: an empty
    // Reached, a pin assignment of 0, no HPD reading, or a USB4 rate of 0 or less.
    const auto orNull = [](bool known, const std::string& value) {
        return known ? value : std::string("null");
    };
    return "{\"verdict\":" + JsonString(a->Verdict) +
           ",\"reached\":" + orNull(!a->Reached.empty(), JsonString(a->Reached)) + ",\"pin_assignment\":" +
           orNull(a->PinAssignment != 0, JsonString(std::string(1, a->PinAssignment))) +
           ",\"hpd\":" + orNull(a->Hpd.has_value(), a->Hpd.value_or(false) ? "true" : "false") +
           ",\"usb4_gbps\":" + orNull(a->Usb4Gbps > 0, std::to_string(a->Usb4Gbps)) + "}";
}

std::string ReportJson(const TCheckReport& report) {
    std::string json = "{\"verdict\":" + JsonString(report.Verdict) +
                       ",\"contract\":" + ContractJson(report.Contract) +
                       ",\"alt_mode\":" + AltModeJson(report.AltMode) + ",\"findings\":[\n";
    for (size_t i = 0; i < report.Findings.size(); ++i) {
        const TCheckFinding& f = report.Findings[i];
        json += "{\"severity\":" + JsonString(SeverityName(f.Severity)) +
                ",\"index\":" + (ShownIndex(f) > 0 ? std::to_string(ShownIndex(f)) : "null") +
                ",\"start_tick\":" + std::to_string(f.StartTick) + ",\"rule\":" + JsonString(f.Rule) +
                ",\"text\":" + JsonString(f.Text) + "}";
        // A comma follows every finding but the last, which keeps the array valid JSON with one
        // finding per line; with no findings the array holds just a newline.
        json += i + 1 < report.Findings.size() ? ",\n" : "\n";
    }
    return json + "]}\n";
}

}  // namespace

int RunCheck(const std::vector<std::string>& args) {
    bool json = false;
    std::optional<std::string> path;
    Args rest = args;
    CaptureChoice choice;  // a recording's channel and part
    // The channel and part options are taken before the loop, which accepts only --json and a
    // single file name.
    if (!TakeCaptureChoice(rest, choice)) {
        std::fputs(kCheckUsage, stderr);
        return kExitUnreadable;
    }
    for (const std::string& arg : rest) {
        if (arg == "--json") {
            json = true;
        } else if (!path && !(arg.size() > 1 && arg[0] == '-')) {
            path = arg;
        } else {
            std::fputs(kCheckUsage, stderr);
            return kExitUnreadable;
        }
    }
    if (!path) {
        std::fputs(kCheckUsage, stderr);
        return kExitUnreadable;
    }
    const std::optional<TStoredCapture> capture = OpenCapture(*path, choice);
    if (!capture) return kExitUnreadable;  // a file it cannot read: 2, apart from the findings' 1
    const TCheckReport report = CheckCapture(BuildCaptureRecord(*capture));
    const std::string out = json ? ReportJson(report) : ReportText(report);
    // A short write or a failed flush also returns 2, so a script never reads a cut-off report as
    // the checker's result.
    if (std::fwrite(out.data(), 1, out.size(), stdout) != out.size() || std::fflush(stdout) != 0) {
        std::fprintf(stderr, "tq740-cli: cannot write the output\n");
        return kExitUnreadable;
    }
    // Only HasErrors decides between 0 and 1; choosing text or JSON does not change the status.
    return report.HasErrors() ? kExitErrors : 0;
}

}  // namespace tq::cli
