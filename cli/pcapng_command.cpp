// export --pcapng: captures (and every part of a recording) as one pcapng file for packet analysers.
#include <cstdio>
#include <functional>
#include <vector>

#include "capture/capture_record.h"
#include "cli/commands.h"
#include "cli/open_capture.h"
#include "files/capture_file.h"
#include "interchange/pcapng_export.h"
#include "interchange/recording_file.h"

namespace tq::cli {

namespace {

// Hands each capture of one input to take: a capture file, or a recording's parts (all, or the one
// chosen). False after a note on stderr when the input cannot be read.
bool ForEachCapture(const std::string& path, const CaptureChoice& choice,
                    const std::function<void(const TStoredCapture&)>& take) {
    if (!IsRecordingPath(path) || choice.Part > 0) {
        std::optional<TStoredCapture> capture = OpenCapture(path, choice);
        if (!capture) return false;
        take(*capture);
        return true;
    }
    RecordingOpenResult opened = OpenRecording(path, choice.Channel);
    if (!opened.Ok) {
        std::fprintf(stderr, "tq740-cli: %s\n", opened.Message.c_str());
        return false;
    }
    for (const RecordingPart& part : opened.Parts) take(part.Capture);
    return true;
}

}  // namespace

int RunExportPcapng(const Args& args) {
    constexpr const char* kUsage = "export --pcapng [--force] [--channel NAME] [--part N] FILE... OUT.pcapng";
    Args rest = args;
    const bool force = TakeForceOption(rest);
    CaptureChoice choice;
    choice.Part = 0;  // every part of a recording
    if (!TakeCaptureChoice(rest, choice) || rest.size() < 2) return Usage(kUsage);
    for (const std::string& arg : rest) {
        if (arg.size() > 1 && arg[0] == '-') return Usage(kUsage);
    }
    OutputFiles outputs(std::vector<std::filesystem::path>(rest.begin(), rest.end() - 1));
    if (!outputs.Add(rest.back(), "pcapng", force)) return OutputFailure(outputs);
    // Two passes keep one decoded capture in memory at a time: the headers make the file's head,
    // then each capture is decoded and its packets written.
    const std::vector<std::string> inputs(rest.begin(), rest.end() - 1);
    std::vector<TStoredCaptureHeader> headers;
    for (const std::string& input : inputs) {
        if (!ForEachCapture(input, choice, [&](const TStoredCapture& c) { headers.push_back(c.Header); }))
            return kExitFailure;
    }
    std::vector<const TStoredCaptureHeader*> pointers;
    for (const TStoredCaptureHeader& header : headers) pointers.push_back(&header);
    if (!outputs.Write(0, PcapngHead(pointers))) return OutputFailure(outputs);
    uint32_t interface = 0;
    for (const std::string& input : inputs) {
        const bool read = ForEachCapture(input, choice, [&](const TStoredCapture& c) {
            if (interface < headers.size()) outputs.Write(0, PcapngPackets(BuildCaptureRecord(c), interface));
            ++interface;
        });
        if (!read) return kExitFailure;
    }
    if (interface != headers.size()) {
        std::fprintf(stderr, "tq740-cli: the inputs changed while they were read\n");
        return kExitFailure;
    }
    return outputs.Commit() ? 0 : OutputFailure(outputs);
}

}  // namespace tq::cli
