/*
 * Fills the "{}" placeholders of a pattern, or of a picked TriText row, in one left-to-right pass.
 */
#include "misc/tri_text.h"

namespace tq {

std::string FillPattern(std::string_view pattern, std::initializer_list<std::string_view> args) {
    std::string out;
    out.reserve(pattern.size() + 32);
    auto next = args.begin();
    for (size_t i = 0; i < pattern.size(); ++i) {
        // A "{}" past the last argument is copied as it is: ("{} of {}", {"3"}) gives "3 of {}".
        if (pattern[i] == '{' && i + 1 < pattern.size() && pattern[i + 1] == '}' && next != args.end()) {
            out += *next++;
            ++i;
        } else {
            out += pattern[i];
        }
    }
    return out;
}

std::string PickFilled(const TriText& text, std::initializer_list<std::string_view> args, int language) {
    return FillPattern(Pick(text, language), args);
}

}  // namespace tq
