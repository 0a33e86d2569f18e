// decode, tree, export and import: capture files through the program's own readers.
#include "cli/commands.h"

namespace tq::cli {

int RunDecode(const Args&) { return 1; }
int RunTree(const Args&) { return 1; }
int RunExport(const Args&) { return 1; }
int RunImport(const Args&) { return 1; }

}  // namespace tq::cli
