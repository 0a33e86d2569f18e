#pragma once
// A text read from a file, fit for a message on a terminal or in a box: control characters (C0,
// DEL and the C1 range of UTF-8) are shown as \xNN and at most maxBytes of the text are kept (cut
// at a character's start), "..." marking a cut. A name in a file can neither move the cursor nor
// fill the screen.
#include <cstddef>
#include <string>
#include <string_view>

namespace tq {

inline constexpr size_t kShownTextBytes = 80;
std::string ShownText(std::string_view text, size_t maxBytes = kShownTextBytes);

}  // namespace tq
