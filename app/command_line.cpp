#include "app/command_line.h"

namespace tq {

CommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
    CommandLine line;
    bool optionsEnded = false;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& a = arguments[i];
        if (!optionsEnded && a == "--") {
            optionsEnded = true;
        } else if (const sim::SimulateOption simulate = sim::ParseSimulateOption(a);
                   !optionsEnded && simulate != sim::SimulateOption::NotThis) {
            if (simulate == sim::SimulateOption::Unknown) {
                line.Error = a + ": the virtual charger is \"standard\" or \"epr\"";
                return line;
            }
            line.Simulate = true;
            line.Charger =
                simulate == sim::SimulateOption::Epr ? sim::SourceProfile::Epr : sim::SourceProfile::Standard;
        } else if (!optionsEnded && a == "--simulate-update") {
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
    return line;
}

}  // namespace tq
