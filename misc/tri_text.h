#pragma once
// A text the user reads, in the program's three languages: one row of a text table. Windows keep
// their texts in such tables (never in code that picks a language itself), so that a test can go
// through every row and the Traditional and English builds get their own texts.
#include <initializer_list>
#include <string>
#include <string_view>

#include "misc/text.h"

namespace tq {

struct TriText {
    std::string_view Simplified;
    std::string_view Traditional;
    std::string_view English;
};

// The row's text in the language (the build's by default).
inline std::string Pick(const TriText& text, int language = CurrentLanguage) {
    return PickText(text.Simplified, text.Traditional, text.English, language);
}

// pattern with each "{}" replaced by the next of args, in order (a "{}" past the last arg stays).
std::string FillPattern(std::string_view pattern, std::initializer_list<std::string_view> args);

// The row's text with each "{}" replaced by the next of args, in order: the numbers of a composed
// text sit where each language puts them.
std::string PickFilled(const TriText& text, std::initializer_list<std::string_view> args,
                       int language = CurrentLanguage);

}  // namespace tq
