// convert and vbus: captures and recordings of other analysers into each other, and a capture's VBUS
// samples.
#include <cstdio>
#include <filesystem>

#include "capture/capture_record.h"
#include "cli/commands.h"
#include "cli/open_capture.h"
#include "files/capture_file.h"
#include "interchange/message_export.h"
#include "interchange/recording_export.h"
#include "interchange/recording_file.h"

namespace tq::cli {

namespace {

// OUT.pdw for a single part; OUT-1.pdw, OUT-2.pdw, ... for several.
std::filesystem::path PartPath(const std::filesystem::path& out, size_t part, size_t parts) {
    // One part keeps the name. With 3 parts, "cap.pdw" becomes "cap-1.pdw", "cap-2.pdw" and
    // "cap-3.pdw" in the same folder.
    if (parts == 1) return out;
    std::filesystem::path numbered = out;
    numbered.replace_filename(out.stem().string() + "-" + std::to_string(part) + out.extension().string());
    return numbered;
}

// A recording when the name asks for one (.sr, .vcd), else a capture file.
std::string PartFormat(const std::filesystem::path& path) {
    // Only the output name picks the format; any name that is not a recording name becomes pdw.
    return IsRecordingPath(path) ? FormatNamed(path) : "pdw";
}

std::string PartBytes(const std::filesystem::path& path, const TStoredCapture& capture) {
    // Recordings are rebuilt from the decoded capture record; capture files are built from the
    // header and the raw data as stored.
    if (IsRecordingPath(path)) return RecordingFileBytes(path, BuildCaptureRecord(capture));
    const std::vector<uint8_t> bytes = PdwFileBytes(capture.Header, capture.RawData);
    return std::string(bytes.begin(), bytes.end());
}

}  // namespace

int RunConvert(const Args& args) {
    constexpr const char* kUsage = "convert [--force] IN OUT.pdw|OUT.sr|OUT.vcd [--channel NAME] [--part N]";
    Args rest = args;
    const bool force = TakeForceOption(rest);
    CaptureChoice choice;
    // Part 0 means that without --part every part is written, while --part N writes only that one.
    choice.Part = 0;  // every part
    if (!TakeCaptureChoice(rest, choice) || rest.size() != 2) return Usage(kUsage);
    OutputFiles outputs({rest[0]});
    // A capture-file input ignores --channel and --part and always produces one output.
    if (!IsRecordingPath(rest[0])) {
        if (!outputs.Add(rest[1], PartFormat(rest[1]), force)) return OutputFailure(outputs);
        // The output is reserved before the input is read, so a refused output stops the command
        // without opening the input.
        std::optional<TStoredCapture> capture = OpenCapture(rest[0]);
        if (!capture) return kExitFailure;
        return CommitOutputs(outputs, {PartBytes(rest[1], *capture)});
    }
    RecordingOpenResult opened = OpenRecording(rest[0], choice.Channel);
    if (!opened.Ok) {
        std::fprintf(stderr, "tq740-cli: %s\n", opened.Message.c_str());
        return kExitFailure;
    }
    if (!opened.Notice.empty()) std::fprintf(stderr, "tq740-cli: %s\n", opened.Notice.c_str());
    const size_t parts = opened.Parts.size();
    if (choice.Part > 0) {
        // Parts are 1-based here too; 0 cannot reach this check because of the test above.
        if (static_cast<size_t>(choice.Part) > parts) {
            std::fprintf(stderr, "tq740-cli: %s: no part %d (the recording splits into %zu)\n",
                         rest[0].c_str(), choice.Part, parts);
            return kExitFailure;
        }
        if (!outputs.Add(rest[1], PartFormat(rest[1]), force)) return OutputFailure(outputs);
        return CommitOutputs(
            outputs, {PartBytes(rest[1], opened.Parts[static_cast<size_t>(choice.Part - 1)].Capture)});
    }
    // Every part is written, or none: the files are opened first and replaced together.
    std::vector<bool> existed;
    for (size_t i = 0; i < parts; ++i) {
        const std::filesystem::path out = PartPath(rest[1], i + 1, parts);
        std::error_code error;
        // Existence is recorded before Add, so the report below can tell replaced files from new
        // ones. An error from exists counts as "did not exist".
        existed.push_back(std::filesystem::exists(out, error));
        if (!outputs.Add(out, PartFormat(out), force)) return OutputFailure(outputs);
    }
    for (size_t i = 0; i < parts; ++i) {
        // Each part's format follows its own numbered path, so a mix of extensions is not possible
        // within one run.
        if (!outputs.Write(i, PartBytes(outputs.Path(i), opened.Parts[i].Capture)))
            return OutputFailure(outputs);
    }
    if (!outputs.Commit()) return OutputFailure(outputs);
    // The paths are printed to stdout only after all parts have been committed.
    for (size_t i = 0; i < outputs.Size(); ++i) {
        std::printf("%s\n", outputs.Path(i).c_str());
        if (existed[i]) std::fprintf(stderr, "tq740-cli: %s: replaced\n", outputs.Path(i).c_str());
    }
    return 0;
}

int RunVbus(const Args& args) {
    constexpr const char* kUsage = "vbus --csv [--channel NAME] [--part N] FILE";
    Args rest = args;
    CaptureChoice choice;
    // Exactly two arguments must remain after the choice options: "--csv", then the file. Part
    // stays 1 unless given.
    if (!TakeCaptureChoice(rest, choice) || rest.size() != 2 || rest[0] != "--csv") return Usage(kUsage);
    std::optional<TStoredCapture> capture = OpenCapture(rest[1], choice);
    if (!capture) return kExitFailure;
    return WriteOut(VbusCsv(BuildCaptureRecord(*capture)));
}

}  // namespace tq::cli
