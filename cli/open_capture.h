#pragma once
// Opening the capture a command works on: a capture file as the program's "打开" reads it, or one
// part of a logic-analyser recording (.sr, .vcd).
#include <optional>
#include <string>

#include "capture/stored_capture.h"
#include "cli/commands.h"
#include "files/capture_file.h"

namespace tq::cli {

// Which capture of a recording: its channel (empty: the first that carries PD messages) and its
// part (1-based) when the recording splits into several.
struct CaptureChoice {
    std::string Channel;
    int Part = 1;
};

// Takes "--channel NAME" and "--part N" out of args into choice; false (with a note on stderr)
// when one of them lacks its value or the part is not a positive number.
bool TakeCaptureChoice(Args& args, CaptureChoice& choice);

// The line on stderr for a capture file that was not taken: "tq740-cli: ", the file and why
// ("File Error:" and the path where the window says that, then the reason).
std::string CaptureReadProblem(const std::string& path, const CaptureReadResult& read);

// The capture, or nothing after a note on stderr.
std::optional<TStoredCapture> OpenCapture(const std::string& path, const CaptureChoice& choice = {});

}  // namespace tq::cli
