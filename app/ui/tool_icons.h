#pragma once
// The tool bar's pictures, drawn by the program so that it needs no image files.
#include <QIcon>

namespace tq {

QIcon OpenFileIcon();
QIcon ZoomInIcon();
QIcon ZoomOutIcon();
QIcon ActualSizeIcon();
QIcon NormalModeIcon();
QIcon MeasureModeIcon();
// The receive switch: a green lamp while receiving (down), a grey one while not (up).
QIcon ReceiveSwitchIcon(bool receiving);

}  // namespace tq
