#pragma once
// The sub-commands of tq740-cli. Each takes the arguments after its name and returns the exit status.
#include <string>
#include <string_view>
#include <vector>

#include "files/output_files.h"

namespace tq::cli {

using Args = std::vector<std::string>;

inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;

// "usage: tq740-cli LINE" on standard error; returns kExitUsage.
int Usage(const char* line);
// Writes text to standard output; kExitFailure (with a note) when it cannot.
int WriteOut(std::string_view text);
// Takes "--force" out of args: an output whose name says another format is written anyway.
bool TakeForceOption(Args& args);
// "tq740-cli: " and the outputs' problem on stderr; returns kExitFailure.
int OutputFailure(const OutputFiles& outputs);
// Writes contents[i] into output i and replaces every output together; kExitFailure (with the
// note) when one cannot be written, and then no old file is touched.
int CommitOutputs(OutputFiles& outputs, const std::vector<std::string>& contents);

int RunDecode(const Args& args);  // decode [--json|--csv] [--channel NAME] [--part N] FILE
int RunTree(const Args& args);    // tree [--full] [--channel NAME] [--part N] FILE INDEX
int RunExport(const Args& args);  // export FILE.pdw OUT.txt (or export --pcapng ...)
int RunImport(const Args& args);  // import FILE.txt OUT.pdw

// monitor [--simulate[=epr|dock]] [--fault NAME] [--seconds N] [--csv] [--trace FILE]
int RunMonitor(const Args& args);
// sink attach|detach|emarker|request POS [--mv MV] [--simulate[=epr|dock]] [--fault NAME] [--save OUT.pdw]
//      [--trace FILE]
int RunSink(const Args& args);
int RunTrace(const Args& args);  // trace FILE
// sweep [--simulate[=epr|dock]] [--fault NAME] [--step MV] [--settle MS] --report OUT.html [--csv OUT.csv]
//       [--json OUT.json] [--trace FILE]
int RunSweep(const Args& args);
int RunRender(
    const Args& args);  // render FILE OUT.png [--zoom ITEM] [--from MS] [--width W] (with the windows)
int RunPack(const Args& args);       // pack IN OUT
int RunUnpack(const Args& args);     // unpack IN OUT
int RunStore(const Args& args);      // store EXE [INDEX OUT]
int RunConvert(const Args& args);    // convert IN OUT.pdw|OUT.sr|OUT.vcd [--channel NAME] [--part N]
int RunVbus(const Args& args);       // vbus --csv [--channel NAME] [--part N] FILE
int RunCompanion(const Args& args);  // companion [--refuse] [--count N]
// export --pcapng [--channel NAME] [--part N] FILE... OUT.pcapng
int RunExportPcapng(const Args& args);

}  // namespace tq::cli
