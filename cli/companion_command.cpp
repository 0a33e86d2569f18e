// tq740-cli companion: stands in for the companion program "TQ-750". It holds the companion's lock,
// listens on its local socket in the user's runtime folder, prints each array of deviations it
// receives as one CSV line and accepts it (or refuses it with --refuse).
#include <cstdio>
#include <string>

#include "app/instance_lock.h"
#include "cli/commands.h"
#include "maintenance/companion.h"

namespace tq::cli {

int RunCompanion(const Args& args) {
    bool refuse = false;
    long count = -1;  // arrays to take before ending; -1: until killed
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--refuse") {
            refuse = true;
        } else if (args[i] == "--count" && i + 1 < args.size()) {
            count = std::strtol(args[++i].c_str(), nullptr, 10);
        } else {
            std::fprintf(stderr, "tq740-cli companion: unknown argument %s\n", args[i].c_str());
            return 2;
        }
    }
    std::string error;
    std::unique_ptr<CompanionListener> companion = CompanionListener::Start(UserRuntimeFolder(), error);
    if (!companion) {
        std::fprintf(stderr, "tq740-cli companion: %s\n", error.c_str());
        return 1;
    }
    std::fprintf(stderr, "listening as %s\n", kCompanionName);
    for (long taken = 0; count < 0 || taken < count;) {
        const bool served = companion->ServeOne([&](const std::vector<int32_t>& deviations) {
            std::string line;
            for (size_t i = 0; i < deviations.size(); ++i) {
                if (i) line += ',';
                line += std::to_string(deviations[i]);
            }
            std::printf("%s\n", line.c_str());
            std::fflush(stdout);
            return !refuse;
        });
        if (served) ++taken;
    }
    return 0;
}

}  // namespace tq::cli
