#pragma once
// --simulate[=NAME] and --fault NAME of the commands that drive an instrument: the virtual bench's
// profile and what it gets wrong.
#include <cstddef>
#include <string>

#include "cli/commands.h"
#include "sim/simulated_source.h"

namespace tq::cli {

struct BenchOptions {
    bool Simulate = false;
    sim::SourceProfile Profile = sim::SourceProfile::Standard;
    sim::SourceFaults Faults;
    std::string FaultName;  // as given; empty without --fault
    bool Unknown = false;   // a profile or fault name that none has

    // Takes --simulate, --simulate=NAME or --fault NAME at args[i] (i then stands on the last argument
    // taken). False when args[i] is none of them.
    bool Take(const Args& args, size_t& i);
    // After every option was taken: what keeps them from working together ("" when nothing). A fault
    // needs the virtual bench; a dock fault the dock.
    std::string Problem() const;
};

// "tq740-cli: " and the problem, then the usage line; returns kExitUsage. For an unknown name the usage
// line alone.
int BenchUsage(const BenchOptions& options, const char* usage);

}  // namespace tq::cli
