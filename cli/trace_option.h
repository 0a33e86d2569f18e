#pragma once
// --trace FILE of the commands that talk to the instrument: every report written and read goes
// into FILE (see link/link_trace.h).
#include <memory>
#include <string>

#include "cli/commands.h"
#include "link/hid_controller.h"
#include "link/link_trace.h"

namespace tq::cli {

struct TraceOption {
    std::shared_ptr<LinkTrace> Trace;  // empty without --trace
    int ExitStatus = 0;                // 2: --trace without a file; 1: the file cannot be created
};

// Takes "--trace FILE" (or "--trace=FILE") out of args and opens the trace; on failure the reason
// is on stderr as "tq740-cli: --trace FILE: why".
TraceOption TakeTraceOption(Args& args);

// The controller itself without a trace, else one that records into it.
std::unique_ptr<HidController> WithTrace(std::unique_ptr<HidController> controller,
                                         const std::shared_ptr<LinkTrace>& trace);

// Closes the trace and tells on stderr when it stopped early or lost lines.
void CloseTrace(const std::shared_ptr<LinkTrace>& trace);
// The command's exit status once its trace is closed: a trace that could not be written fails a
// command that otherwise succeeded.
int StatusWithTrace(const TraceOption& trace, int status);

}  // namespace tq::cli
