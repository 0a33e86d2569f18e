// monitor and sink: the instrument (or the virtual one) without windows.
#include "cli/commands.h"

namespace tq::cli {

int RunMonitor(const Args&) { return 1; }
int RunSink(const Args&) { return 1; }

}  // namespace tq::cli
