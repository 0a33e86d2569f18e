// What every sub-command of tq740-cli shares: the usage note and writing the result out.
#include <algorithm>
#include <cstdio>

#include "cli/commands.h"

namespace tq::cli {

int Usage(const char* line) {
    std::fprintf(stderr, "usage: tq740-cli %s\n", line);
    return kExitUsage;
}

// Both the byte count from fwrite and the result of fflush are checked, so a failed write to
// stdout gives kExitFailure instead of 0.
int WriteOut(std::string_view text) {
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0) {
        std::fprintf(stderr, "tq740-cli: cannot write the output\n");
        return kExitFailure;
    }
    return 0;
}

// Removes only the first "--force"; any later copy stays in args.
bool TakeForceOption(Args& args) {
    const auto found = std::find(args.begin(), args.end(), "--force");
    if (found == args.end()) return false;
    args.erase(found);
    return true;
}

int OutputFailure(const OutputFiles& outputs) {
    std::fprintf(stderr, "tq740-cli: %s\n", outputs.Problem().c_str());
    return kExitFailure;
}

// contents[i] goes to output i, in the order the outputs were added. Writing stops at the first
// failure, and Commit runs only after every write succeeded.
int CommitOutputs(OutputFiles& outputs, const std::vector<std::string>& contents) {
    for (size_t i = 0; i < contents.size(); ++i) {
        if (!outputs.Write(i, contents[i])) return OutputFailure(outputs);
    }
    return outputs.Commit() ? 0 : OutputFailure(outputs);
}

}  // namespace tq::cli
