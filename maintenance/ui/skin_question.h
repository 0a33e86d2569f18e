#pragma once
// The program's Yes/No question box (information icon, buttons Yes and No).
#include <string>

class QWidget;

namespace tq {

enum class QuestionDefault { Yes, No };

// True when the user answered Yes. defaultAnswer: the button Enter presses.
bool AskSkinQuestion(const std::string& text, QWidget* parent = nullptr,
                     QuestionDefault defaultAnswer = QuestionDefault::Yes);

}  // namespace tq
