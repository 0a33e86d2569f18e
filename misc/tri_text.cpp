#include "misc/tri_text.h"

namespace tq {

std::string PickFilled(const TriText& text, std::initializer_list<std::string_view> args, int language) {
    const std::string pattern = Pick(text, language);
    std::string out;
    out.reserve(pattern.size() + 16);
    auto next = args.begin();
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '{' && i + 1 < pattern.size() && pattern[i + 1] == '}' && next != args.end()) {
            out += *next++;
            ++i;
        } else {
            out += pattern[i];
        }
    }
    return out;
}

}  // namespace tq
