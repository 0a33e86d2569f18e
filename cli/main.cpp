// tq740-cli: the engine without windows, for scripts and tests.
#include <cstdio>
#include <string>

#include "cli/check_command.h"
#include "cli/commands.h"

namespace {

// Writes the usage text to stdout for --help and to stderr for a missing or unknown command. The
// render line exists only when TQ740_CLI_RENDER is defined, matching the dispatch in main.
void PrintUsage(std::FILE* out) {
    std::fputs(
        "usage: tq740-cli decode [--json|--csv] [--channel NAME] [--part N] FILE\n"
        "       tq740-cli tree [--full] [--channel NAME] [--part N] FILE INDEX\n"
        "       tq740-cli convert [--force] IN OUT.pdw|OUT.sr|OUT.vcd [--channel NAME] [--part N]\n"
        "       tq740-cli vbus --csv [--channel NAME] [--part N] FILE\n"
        "       tq740-cli export [--force] FILE.pdw OUT.txt\n"
        "       tq740-cli export --pcapng [--force] [--channel NAME] [--part N] FILE... OUT.pcapng\n"
        "       tq740-cli import [--force] FILE.txt OUT.pdw\n"
        "       tq740-cli check [--json] [--channel NAME] [--part N] FILE\n"
        "       tq740-cli monitor [--simulate[=epr|dock]] [--fault NAME] [--seconds N] [--csv] [--trace "
        "FILE]\n"
        "       tq740-cli sink attach|detach|emarker|request POS [--mv MV] [--simulate[=epr|dock]] [--fault "
        "NAME]\n"
        "                 [--save OUT.pdw] [--trace FILE]\n"
        "       tq740-cli sweep [--simulate[=epr|dock]] [--fault NAME] [--step MV] [--settle MS] --report "
        "OUT.html\n"
        "                 [--csv OUT.csv] [--json OUT.json] [--trace FILE]\n"
        "       tq740-cli trace FILE\n"
        "       tq740-cli companion [--refuse] [--count N]\n"
#ifdef TQ740_CLI_RENDER
        "       tq740-cli render FILE OUT.png [--zoom ITEM] [--from MS] [--width W]\n"
#endif
        "       tq740-cli pack IN OUT\n"
        "       tq740-cli unpack IN OUT\n"
        "       tq740-cli store EXE [INDEX OUT]\n"
        "       tq740-cli --help | --version\n",
        out);
}

}  // namespace

int main(int argc, char** argv) {
    // With no command at all, usage goes to stderr and the exit code is 2.
    if (argc < 2) {
        PrintUsage(stderr);
        return 2;
    }
    std::string command = argv[1];
    if (command == "--help" || command == "-h") {
        PrintUsage(stdout);
        return 0;
    }
    if (command == "--version") {
        // TQ740_VERSION and TQ740_BUILD_DATE are macros not defined in this file; they are printed
        // through %s, so they must expand to C strings.
        std::printf("tq740-cli %s (built %s)\n", TQ740_VERSION, TQ740_BUILD_DATE);
        return 0;
    }
    // Args holds only the arguments after the command name; argv[0] and the command itself are not
    // passed on.
    tq::cli::Args args(argv + 2, argv + argc);
    // Commands match by exact, case-sensitive comparison, and the first match returns the
    // command's own exit code. --help, -h and --version are recognised only in first position.
    if (command == "decode") return tq::cli::RunDecode(args);
    if (command == "tree") return tq::cli::RunTree(args);
    if (command == "export") return tq::cli::RunExport(args);
    if (command == "import") return tq::cli::RunImport(args);
    if (command == "check") return tq::cli::RunCheck(args);
    if (command == "convert") return tq::cli::RunConvert(args);
    if (command == "vbus") return tq::cli::RunVbus(args);
    if (command == "monitor") return tq::cli::RunMonitor(args);
    if (command == "sink") return tq::cli::RunSink(args);
    if (command == "companion") return tq::cli::RunCompanion(args);
    if (command == "trace") return tq::cli::RunTrace(args);
    if (command == "sweep") return tq::cli::RunSweep(args);
#ifdef TQ740_CLI_RENDER
    // Without TQ740_CLI_RENDER, "render" falls through to the unknown-command error below.
    if (command == "render") return tq::cli::RunRender(args);
#endif
    if (command == "pack") return tq::cli::RunPack(args);
    if (command == "unpack") return tq::cli::RunUnpack(args);
    if (command == "store") return tq::cli::RunStore(args);
    // An unknown command gets the same exit code 2 as a missing one, after its name and the usage
    // text.
    std::fprintf(stderr, "tq740-cli: %s: unknown command\n", command.c_str());
    PrintUsage(stderr);
    return 2;
}
