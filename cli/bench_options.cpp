/*
 * Reads the bench options one argument at a time and judges them together afterwards: Take fills
 * the fields as each option is met, Problem is asked only once every option has been taken, and
 * BenchUsage prints that problem ahead of the usage line.
 */
#include "cli/bench_options.h"

#include <cstdio>
#include <optional>

namespace tq::cli {

bool BenchOptions::Take(const Args& args, size_t& i) {
    const sim::SimulateOption option = sim::ParseSimulateOption(args[i]);
    if (option != sim::SimulateOption::NotThis) {
        Unknown = Unknown || option == sim::SimulateOption::Unknown;
        Simulate = true;
        Profile = sim::ProfileOf(option);
        return true;
    }
    // A --fault with no name after it, or with a name FaultsNamed does not know, still returns
    // true: the option counts as consumed and Unknown carries the failure for the caller to check.
    if (args[i] != "--fault") return false;
    if (i + 1 >= args.size()) {
        Unknown = true;
        return true;
    }
    FaultName = args[++i];
    const std::optional<sim::SourceFaults> named = sim::FaultsNamed(FaultName);
    Unknown = Unknown || !named;
    Faults = named.value_or(sim::SourceFaults{});
    return true;
}

std::string BenchOptions::Problem() const {
    if (FaultName.empty()) return {};
    if (!Simulate) return "--fault " + FaultName + ": needs --simulate";
    if (!sim::FaultsFitProfile(Faults, Profile)) return sim::FaultProfileMismatchText(FaultName);
    return {};
}

int BenchUsage(const BenchOptions& options, const char* usage) {
    if (!options.Unknown) {
        if (const std::string problem = options.Problem(); !problem.empty())
            std::fprintf(stderr, "tq740-cli: %s\n", problem.c_str());
    }
    return Usage(usage);
}

}  // namespace tq::cli
