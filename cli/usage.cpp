// What every sub-command of tq740-cli shares: the usage note and writing the result out.
#include <cstdio>

#include "cli/commands.h"

namespace tq::cli {

int Usage(const char* line) {
    std::fprintf(stderr, "usage: tq740-cli %s\n", line);
    return kExitUsage;
}

int WriteOut(std::string_view text) {
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0) {
        std::fprintf(stderr, "tq740-cli: cannot write the output\n");
        return kExitFailure;
    }
    return 0;
}

}  // namespace tq::cli
