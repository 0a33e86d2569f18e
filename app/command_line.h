#pragma once
// The program's command line: tq740 [--simulate[=epr|dock]] [--fault NAME] [--simulate-update]
// [--data-dir DIR] [--trace FILE] [FILE].
#include <string>
#include <vector>

#include "sim/simulated_source.h"

namespace tq {

struct CommandLine {
    bool Simulate = false;                                      // use the virtual instrument
    sim::SourceProfile Charger = sim::SourceProfile::Standard;  // --simulate=epr|dock: the bench's profile
    sim::SourceFaults Faults;  // --fault NAME: what the virtual bench gets wrong (with --simulate only)
    // --simulate-update: the virtual instrument runs an older firmware and the program offers the
    // update (implies the virtual instrument).
    bool FirmwareUpdateDemo = false;
    std::string DataDir;    // --data-dir: the data folder instead of the usual one
    std::string TraceFile;  // --trace: where every report to and from the instrument is recorded
    std::string File;       // the capture file to open (the first argument that is not an option)
    bool Help = false;
    bool Version = false;
    std::string Error;  // what is wrong with the line; empty when it is fine
};

inline constexpr const char* kUsage =
    "usage: tq740 [--simulate[=epr|dock]] [--fault NAME] [--simulate-update] [--data-dir DIR] [--trace "
    "FILE]\n"
    "             [FILE]\n"
    "       tq740 --help | --version";

// Reads the arguments after the program name. Arguments after "--" are file names.
CommandLine ParseCommandLine(const std::vector<std::string>& arguments);

}  // namespace tq
