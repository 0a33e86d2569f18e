// export --pcapng: captures (and every part of a recording) as one pcapng file for packet analysers.
#include <cstdio>
#include <vector>

#include "capture/capture_record.h"
#include "cli/commands.h"
#include "cli/open_capture.h"
#include "files/atomic_file.h"
#include "files/capture_file.h"
#include "interchange/pcapng_export.h"
#include "interchange/recording_file.h"

namespace tq::cli {

namespace {

// The captures of one input: a capture file, or a recording's parts (all, or the one chosen).
bool AddCaptures(const std::string& path, const CaptureChoice& choice, std::vector<TCaptureRecord>& records) {
    if (!IsRecordingPath(path) || choice.Part > 0) {
        std::optional<TStoredCapture> capture = OpenCapture(path, choice);
        if (!capture) return false;
        records.push_back(BuildCaptureRecord(*capture));
        return true;
    }
    RecordingOpenResult opened = OpenRecording(path, choice.Channel);
    if (!opened.Ok) {
        std::fprintf(stderr, "tq740-cli: %s\n", opened.Message.c_str());
        return false;
    }
    for (const RecordingPart& part : opened.Parts) records.push_back(BuildCaptureRecord(part.Capture));
    return true;
}

}  // namespace

int RunExportPcapng(const Args& args) {
    constexpr const char* kUsage = "export --pcapng [--channel NAME] [--part N] FILE... OUT.pcapng";
    Args rest = args;
    CaptureChoice choice;
    choice.Part = 0;  // every part of a recording
    if (!TakeCaptureChoice(rest, choice) || rest.size() < 2) return Usage(kUsage);
    for (const std::string& arg : rest) {
        if (arg.size() > 1 && arg[0] == '-') return Usage(kUsage);
    }
    std::vector<TCaptureRecord> records;
    for (size_t i = 0; i + 1 < rest.size(); ++i) {
        if (!AddCaptures(rest[i], choice, records)) return kExitFailure;
    }
    std::vector<const TCaptureRecord*> pointers;
    for (const TCaptureRecord& record : records) pointers.push_back(&record);
    if (!WriteFileAtomically(rest.back(), CapturesPcapng(pointers))) {
        std::fprintf(stderr, "tq740-cli: %s: %s\n", rest.back().c_str(), kSaveFailMessage);
        return kExitFailure;
    }
    return 0;
}

}  // namespace tq::cli
