/*
 * Handles the --trace option shared by the commands that talk to the instrument. TakeTraceOption
 * runs before a command parses its own arguments: it removes the option from them and opens the
 * trace. WithTrace wraps the HID controller so the link's reports are recorded. At the end,
 * CloseTrace reports on stderr a trace that ended early or lost lines, and StatusWithTrace lets a
 * failed trace write fail an otherwise successful command.
 */
#include "cli/trace_option.h"

#include <cstdio>

#include "link/tracing_hid_controller.h"

namespace tq::cli {

TraceOption TakeTraceOption(Args& args) {
    TraceOption option;
    // Only the first --trace is taken; the loop returns after it, so a second one stays in args.
    for (size_t i = 0; i < args.size(); ++i) {
        std::string path;
        size_t taken = 0;
        if (args[i] == "--trace") {
            // "--trace" as the last argument, or followed by an empty argument, gives status 2 and
            // leaves args as they were.
            if (i + 1 >= args.size() || args[i + 1].empty()) {
                std::fprintf(stderr, "tq740-cli: --trace: needs a file to write the trace to\n");
                option.ExitStatus = 2;
                return option;
            }
            path = args[i + 1];
            taken = 2;
        } else if (args[i].rfind("--trace=", 0) == 0) {
            // Skips the eight characters of "--trace=".
            path = args[i].substr(8);
            taken = 1;
            if (path.empty()) {
                std::fprintf(stderr, "tq740-cli: --trace: needs a file to write the trace to\n");
                option.ExitStatus = 2;
                return option;
            }
        } else {
            continue;
        }
        // The option is removed before the open is tried, so args no longer hold it even when the
        // open fails. For example, {"--trace","t.log","--step","50"} becomes {"--step","50"}.
        args.erase(args.begin() + static_cast<std::ptrdiff_t>(i),
                   args.begin() + static_cast<std::ptrdiff_t>(i + taken));
        std::string error;
        option.Trace = LinkTrace::Open(path, &error);
        if (!option.Trace) {
            std::fprintf(stderr, "tq740-cli: --trace %s: %s\n", path.c_str(), error.c_str());
            option.ExitStatus = 1;
        }
        return option;
    }
    return option;
}

std::unique_ptr<HidController> WithTrace(std::unique_ptr<HidController> controller,
                                         const std::shared_ptr<LinkTrace>& trace) {
    if (!trace) return controller;
    return TracingHidController(std::move(controller), trace);
}

void CloseTrace(const std::shared_ptr<LinkTrace>& trace) {
    if (!trace) return;
    trace->Close();
    if (trace->Ended()) std::fprintf(stderr, "tq740-cli: --trace: %s\n", trace->Problem().c_str());
    if (trace->LostLines() > 0) {
        std::fprintf(stderr, "tq740-cli: --trace: %llu lines could not be written in time and are missing\n",
                     static_cast<unsigned long long>(trace->LostLines()));
    }
}

int StatusWithTrace(const TraceOption& trace, int status) {
    // Only a status of 0 is changed; a command that already failed keeps its own status.
    if (status == 0 && trace.Trace && trace.Trace->WriteFailed()) return kExitFailure;
    return status;
}

}  // namespace tq::cli
