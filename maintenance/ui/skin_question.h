#pragma once
// The program's Yes/No question box (information icon, buttons Yes and No).
#include <string>

class QWidget;

namespace tq {

// True when the user answered Yes.
bool AskSkinQuestion(const std::string& text, QWidget* parent = nullptr);

}  // namespace tq
