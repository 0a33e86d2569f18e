// convert and vbus: captures and recordings of other analysers into each other, and a capture's VBUS
// samples.
#include <cstdio>
#include <filesystem>

#include "capture/capture_record.h"
#include "cli/commands.h"
#include "cli/open_capture.h"
#include "files/atomic_file.h"
#include "files/capture_file.h"
#include "interchange/message_export.h"
#include "interchange/recording_export.h"
#include "interchange/recording_file.h"

namespace tq::cli {

namespace {

// OUT.pdw for a single part; OUT-1.pdw, OUT-2.pdw, ... for several.
std::filesystem::path PartPath(const std::filesystem::path& out, size_t part, size_t parts) {
    if (parts == 1) return out;
    std::filesystem::path numbered = out;
    numbered.replace_filename(out.stem().string() + "-" + std::to_string(part) + out.extension().string());
    return numbered;
}

// A capture file, or a recording when the name asks for one (.sr, .vcd).
bool SavePart(const std::filesystem::path& path, const TStoredCapture& capture) {
    const bool saved = IsRecordingPath(path)
                           ? WriteFileAtomically(path, RecordingFileBytes(path, BuildCaptureRecord(capture)))
                           : SaveCaptureFile(path, capture);
    if (saved) return true;
    std::fprintf(stderr, "tq740-cli: %s: %s\n", path.c_str(), kSaveFailMessage);
    return false;
}

}  // namespace

int RunConvert(const Args& args) {
    constexpr const char* kUsage = "convert IN OUT.pdw|OUT.sr|OUT.vcd [--channel NAME] [--part N]";
    Args rest = args;
    CaptureChoice choice;
    choice.Part = 0;  // every part
    if (!TakeCaptureChoice(rest, choice) || rest.size() != 2) return Usage(kUsage);
    if (!IsRecordingPath(rest[0])) {
        std::optional<TStoredCapture> capture = OpenCapture(rest[0]);
        return capture && SavePart(rest[1], *capture) ? 0 : kExitFailure;
    }
    RecordingOpenResult opened = OpenRecording(rest[0], choice.Channel);
    if (!opened.Ok) {
        std::fprintf(stderr, "tq740-cli: %s\n", opened.Message.c_str());
        return kExitFailure;
    }
    if (!opened.Notice.empty()) std::fprintf(stderr, "tq740-cli: %s\n", opened.Notice.c_str());
    const size_t parts = opened.Parts.size();
    if (choice.Part > 0) {
        if (static_cast<size_t>(choice.Part) > parts) {
            std::fprintf(stderr, "tq740-cli: %s: no part %d (the recording splits into %zu)\n",
                         rest[0].c_str(), choice.Part, parts);
            return kExitFailure;
        }
        return SavePart(rest[1], opened.Parts[static_cast<size_t>(choice.Part - 1)].Capture) ? 0
                                                                                             : kExitFailure;
    }
    for (size_t i = 0; i < parts; ++i) {
        std::filesystem::path out = PartPath(rest[1], i + 1, parts);
        if (!SavePart(out, opened.Parts[i].Capture)) return kExitFailure;
        std::printf("%s\n", out.c_str());
    }
    return 0;
}

int RunVbus(const Args& args) {
    constexpr const char* kUsage = "vbus --csv [--channel NAME] [--part N] FILE";
    Args rest = args;
    CaptureChoice choice;
    if (!TakeCaptureChoice(rest, choice) || rest.size() != 2 || rest[0] != "--csv") return Usage(kUsage);
    std::optional<TStoredCapture> capture = OpenCapture(rest[1], choice);
    if (!capture) return kExitFailure;
    return WriteOut(VbusCsv(BuildCaptureRecord(*capture)));
}

}  // namespace tq::cli
