/*
 * Turns a path plus an optional channel and part into one stored capture for a command, or writes
 * the problem to stderr and returns nothing. Recording paths go through OpenRecording and yield
 * one 1-based part. Other paths are read as capture files, with CaptureReadProblem turning a
 * failed status into the message line. TakeCaptureChoice removes the --channel and --part pairs
 * from the arguments, so it has to run before a command reads its remaining arguments.
 */
#include "cli/open_capture.h"

#include <charconv>
#include <cstdio>

#include "files/capture_file.h"
#include "interchange/recording_file.h"

namespace tq::cli {

namespace {

// Relies on choice.Part being at least 1; the check below rejects only parts past the end.
std::optional<TStoredCapture> OpenRecordingPart(const std::string& path, const CaptureChoice& choice) {
    RecordingOpenResult opened = OpenRecording(path, choice.Channel);
    if (!opened.Ok) {
        std::fprintf(stderr, "tq740-cli: %s\n", opened.Message.c_str());
        return std::nullopt;
    }
    // A notice is printed but does not stop the open.
    if (!opened.Notice.empty()) std::fprintf(stderr, "tq740-cli: %s\n", opened.Notice.c_str());
    const size_t parts = opened.Parts.size();
    if (static_cast<size_t>(choice.Part) > parts) {
        std::fprintf(stderr, "tq740-cli: %s: no part %d (the recording splits into %zu)\n", path.c_str(),
                     choice.Part, parts);
        return std::nullopt;
    }
    // The chosen part is named only when there are several, e.g. "part 2 of 3"; a single-part
    // recording stays silent.
    if (parts > 1) {
        std::fprintf(stderr, "%s: channel %s, part %d of %zu\n", path.c_str(), opened.ChannelName.c_str(),
                     choice.Part, parts);
    }
    // Part is 1-based, so part 2 is Parts[1].
    return std::move(opened.Parts[static_cast<size_t>(choice.Part - 1)].Capture);
}

}  // namespace

bool TakeCaptureChoice(Args& args, CaptureChoice& choice) {
    // i advances only past non-matching arguments; after a pair is erased, the same index holds
    // the next argument. A later occurrence overwrites an earlier one, so "--part 2 --part 3"
    // leaves 3.
    for (size_t i = 0; i < args.size();) {
        const std::string option = args[i];
        if (option != "--channel" && option != "--part") {
            ++i;
            continue;
        }
        if (i + 1 >= args.size()) {
            std::fprintf(stderr, "tq740-cli: %s: a value is missing\n", option.c_str());
            return false;
        }
        // The next argument is taken as the value whatever it is, so "--channel --part" sets the
        // channel to "--part".
        const std::string& value = args[i + 1];
        if (option == "--channel") {
            choice.Channel = value;
        } else {
            // from_chars must consume the whole value and give at least 1, so "3x", "0" and "-1"
            // are rejected. choice.Part may already be changed when false is returned.
            auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), choice.Part);
            if (error != std::errc() || end != value.data() + value.size() || choice.Part < 1) {
                std::fprintf(stderr, "tq740-cli: --part: \"%s\" is not a part number\n", value.c_str());
                return false;
            }
        }
        args.erase(args.begin() + static_cast<std::ptrdiff_t>(i),
                   args.begin() + static_cast<std::ptrdiff_t>(i) + 2);
    }
    return true;
}

std::string CaptureReadProblem(const std::string& path, const CaptureReadResult& read) {
    // Reason is appended after ": " only for NotCapture and ReadError; NotValid and ReadError use
    // Message, and ReadError leaves out the path.
    const std::string why = read.Reason.empty() ? "" : ": " + read.Reason;
    switch (read.Status) {
        case CaptureReadStatus::Ok:
            return {};
        case CaptureReadStatus::Missing:
            return "tq740-cli: " + path + ": no such file\n";
        case CaptureReadStatus::NotCapture:
            return "tq740-cli: " + path + ": not a capture file" + why + "\n";
        case CaptureReadStatus::NotValid:
            return "tq740-cli: " + path + ": " + read.Message + "\n";
        case CaptureReadStatus::ReadError:
            return "tq740-cli: " + read.Message + why + "\n";
    }
    return {};
}

std::optional<TStoredCapture> OpenCapture(const std::string& path, const CaptureChoice& choice) {
    // Only the path decides whether the input is a recording; for capture files the choice is
    // ignored.
    if (IsRecordingPath(path)) return OpenRecordingPart(path, choice);
    CaptureReadResult read = ReadCaptureFile(path);
    switch (read.Status) {
        case CaptureReadStatus::Ok:
            // A shortened file is still returned, with a warning giving the raw byte count its
            // header records.
            if (read.Shortened) {
                std::fprintf(stderr, "tq740-cli: %s: the file ends inside its raw data; %d raw bytes read\n",
                             path.c_str(), read.Capture.Header.RawLength);
            }
            return std::move(read.Capture);
        default:
            std::fputs(CaptureReadProblem(path, read).c_str(), stderr);
            break;
    }
    return std::nullopt;
}

}  // namespace tq::cli
