/*
 * Turns the argument list into a CommandLine in one left-to-right pass, stopping at the first
 * wrong argument with its text in Error and the fields read so far kept. Options are recognised
 * only until "--". A fault name is checked for existence as it is read. Its fit with --simulate
 * and the charger profile is checked only after the whole list, so "--fault X --simulate" passes
 * the same as the reverse order.
 */
#include "app/command_line.h"

#include <optional>

namespace tq {
namespace {

// A fault name's switches, or the line's error.
bool TakeFault(const std::string& name, CommandLine& line) {
    const std::optional<sim::SourceFaults> faults = sim::FaultsNamed(name);
    if (!faults) {
        line.Error = "--fault " + name + ": unknown fault";
        return false;
    }
    // A later --fault replaces an earlier one's switches, and the caller keeps only the last name
    // too.
    line.Faults = *faults;
    return true;
}

// What the options say together: a fault needs the virtual bench, a dock fault the dock.
void CheckFaultFits(CommandLine& line, const std::string& faultName) {
    if (faultName.empty()) return;
    if (!line.Simulate) {
        line.Error = "--fault " + faultName + ": needs --simulate";
    } else if (!sim::FaultsFitProfile(line.Faults, line.Charger)) {
        line.Error = sim::FaultProfileMismatchText(faultName);
    }
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
    CommandLine line;
    std::string faultName;
    bool optionsEnded = false;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& a = arguments[i];
        // After "--" every argument, even one starting with "-", can only become the file; a
        // second "--" is then a file name too.
        if (!optionsEnded && a == "--") {
            optionsEnded = true;
        } else if (const sim::SimulateOption simulate = sim::ParseSimulateOption(a);
                   !optionsEnded && simulate != sim::SimulateOption::NotThis) {
            // ParseSimulateOption gives NotThis for arguments that are not a --simulate form at
            // all and Unknown for a --simulate form with an unrecognised profile, which ends
            // parsing.
            if (simulate == sim::SimulateOption::Unknown) {
                line.Error = a + ": " + sim::kSimulateNames;
                return line;
            }
            line.Simulate = true;
            line.Charger = sim::ProfileOf(simulate);
        } else if (!optionsEnded && a == "--fault") {
            if (i + 1 >= arguments.size() || arguments[i + 1].empty()) {
                line.Error = "--fault: needs a name";
                return line;
            }
            faultName = arguments[++i];
            if (!TakeFault(faultName, line)) return line;
        } else if (!optionsEnded && a.rfind("--fault=", 0) == 0) {
            // The name is whatever follows the 8-character "--fault=".
            faultName = a.substr(8);
            if (!TakeFault(faultName, line)) return line;
        } else if (!optionsEnded && a == "--simulate-update") {
            // Charger is left as it is, so a --simulate=… given before or after still picks the
            // profile.
            line.Simulate = true;
            line.FirmwareUpdateDemo = true;
        } else if (!optionsEnded && (a == "--help" || a == "-h")) {
            line.Help = true;
        } else if (!optionsEnded && a == "--version") {
            line.Version = true;
        } else if (!optionsEnded && a == "--data-dir") {
            if (i + 1 >= arguments.size() || arguments[i + 1].empty()) {
                line.Error = "--data-dir: needs a folder";
                return line;
            }
            line.DataDir = arguments[++i];
        } else if (!optionsEnded && a.rfind("--data-dir=", 0) == 0) {
            line.DataDir = a.substr(11);
            if (line.DataDir.empty()) {
                line.Error = "--data-dir: needs a folder";
                return line;
            }
        } else if (!optionsEnded && a == "--trace") {
            if (i + 1 >= arguments.size() || arguments[i + 1].empty()) {
                line.Error = "--trace: needs a file";
                return line;
            }
            line.TraceFile = arguments[++i];
        } else if (!optionsEnded && a.rfind("--trace=", 0) == 0) {
            line.TraceFile = a.substr(8);
            if (line.TraceFile.empty()) {
                line.Error = "--trace: needs a file";
                return line;
            }
        } else if (!optionsEnded && a.size() > 1 && a[0] == '-') {
            line.Error = a + ": unknown option";
            return line;
        } else if (line.File.empty()) {
            line.File = a;
        }
    }
    CheckFaultFits(line, faultName);
    return line;
}

}  // namespace tq
