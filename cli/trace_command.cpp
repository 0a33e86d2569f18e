// trace FILE: a link trace read back and printed readably.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>

#include "cli/commands.h"
#include "link/trace_decoder.h"
#include "link/trace_line.h"

namespace tq::cli {

int RunTrace(const Args& args) {
    if (args.size() != 1) {
        std::fprintf(stderr, "usage: tq740-cli trace FILE\n");
        return 2;
    }
    std::ifstream in(args[0], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "tq740-cli: %s: %s\n", args[0].c_str(), std::strerror(errno));
        return 1;
    }
    const TraceSummary summary = DecodeTrace(in, std::cout);
    std::cout.flush();
    if (in.bad() || summary.ReadFailed) {
        std::fprintf(stderr, "tq740-cli: %s: reading failed\n", args[0].c_str());
        return 1;
    }
    if (summary.LongLine > 0) {
        std::fprintf(stderr, "tq740-cli: %s: line %zu is longer than %zu bytes: not a link trace\n",
                     args[0].c_str(), summary.LongLine, kTraceMaxLineBytes);
        return 1;
    }
    // A file with nothing of a trace in it is not one.
    if (summary.OutReports + summary.InBodies == 0 && summary.UnreadableLines > 0) {
        std::fprintf(stderr, "tq740-cli: %s: not a link trace\n", args[0].c_str());
        return 1;
    }
    return 0;
}

}  // namespace tq::cli
