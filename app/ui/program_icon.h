#pragma once
// The program's icon for its windows, and the desktop entry that describes the program.
#include <QIcon>
#include <QString>

namespace tq {

// The installed desktop entry's name without ".desktop": the desktop matches the windows to it.
inline constexpr const char* kDesktopFileName = "org.tq740.TQ740";

// The icon theme's "tq740" as installed, else the same pictures built into the program (a copy
// run from its folder).
QIcon ProgramIcon();

}  // namespace tq
