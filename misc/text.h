#pragma once
// Text helpers shared by every subsystem: the built-in language, the tri-lingual pick and the
// conversions between the program's UTF-8 strings and the GBK bytes kept in files.
#include <string>
#include <string_view>

namespace tq {

// 0 Simplified Chinese, 1 Traditional Chinese, 2 English; fixed when the program is linked. It is the
// one constant of misc/language/current_language.cpp, so every other object is the same in each
// language's program and the English program is the same libraries linked with another constant.
extern const int CurrentLanguage;

// Returns the text for CurrentLanguage; an empty text for any other language value.
std::string PickText(std::string_view simplified, std::string_view traditional, std::string_view english,
                     int language = CurrentLanguage);

// True when the texts are equal with ASCII letters compared without regard to case (keys, section
// and channel names).
bool EqualsNoCase(std::string_view a, std::string_view b);

// GBK bytes (as stored in capture names) to UTF-8. Bytes that do not convert become U+FFFD.
std::string GbkToUtf8(std::string_view gbk);
// UTF-8 to GBK bytes. Characters GBK lacks become '?'.
std::string Utf8ToGbk(std::string_view utf8);
// The same between Big5 (the Traditional Chinese build's texts) and UTF-8; what does not convert becomes '?'.
std::string Big5ToUtf8(std::string_view big5);
std::string Utf8ToBig5(std::string_view utf8);

}  // namespace tq
