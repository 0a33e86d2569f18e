#include "app/ui/program_icon.h"

// The resource lives in a static library: nothing else would keep it in the program.
static void InitProgramIconResource() {
    Q_INIT_RESOURCE(program_icon);
}

namespace tq {

QIcon ProgramIcon() {
    InitProgramIconResource();
    QIcon builtIn;
    builtIn.addFile(QStringLiteral(":/program/tq740-48.png"));
    builtIn.addFile(QStringLiteral(":/program/tq740-256.png"));
    return QIcon::fromTheme(QStringLiteral("tq740"), builtIn);
}

}  // namespace tq
