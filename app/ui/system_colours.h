#pragma once
// The system colours of the colour boxes, taken from a palette (the current look's).
#include <QPalette>

#include "app/settings_file.h"

namespace tq {

SystemColours SystemColoursOf(const QPalette& palette);
// The value as 0x00BBGGRR.
TColour ToColour(const QColor& colour);

}  // namespace tq
