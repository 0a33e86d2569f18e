#pragma once
// The side strip of a popup menu: a picture drawn along the menu's left edge, the items moved
// right beside it.
#include <QImage>

class QMenu;

namespace tq {

// Draws the picture along the left of the menu, bottom-aligned (the strip reads from the bottom
// up). A null picture does nothing.
void AttachMenuStrip(QMenu* menu, const QImage& strip);

}  // namespace tq
