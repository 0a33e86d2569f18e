#pragma once
// The program's message box: one text, an information icon and a single OK button.
#include <string>

class QWidget;

namespace tq {

// Shows the text over the main window (or the active window when there is none) and returns when
// the box is closed.
void ShowSkinMessage(const std::string& text, QWidget* parent = nullptr);

}  // namespace tq
