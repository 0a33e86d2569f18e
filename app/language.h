#pragma once
// The language of the program's windows: the text table of the build's language (lines of
// key=value from the appended store), the window title made of a scrambled product title and the
// build date, and the scrambling of that title.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tq {

// Key/value lines; a lookup takes the first line whose key equals the given one without regard to
// letter case. Values are UTF-8 (converted from the language's code page when loaded).
class TextTable {
public:
    TextTable() = default;
    // Lines of utf8 text, "\r\n" or "\n" apart.
    static TextTable FromUtf8(std::string_view text);
    // The decoded store entry of a language: its code page converted to UTF-8 line by line.
    static TextTable FromLanguageBytes(std::span<const uint8_t> bytes, int language);

    // Empty for a missing key.
    std::string Value(std::string_view key) const;
    bool Empty() const { return lines_.empty(); }
    size_t Size() const { return lines_.size(); }

private:
    struct Line {
        std::string Key;
        std::string Value;
    };
    std::vector<Line> lines_;
};

// Text of language `language` (0 GBK, 1 Big5, 2 ASCII) to UTF-8 and back.
std::string LanguageToUtf8(std::string_view bytes, int language);
std::string Utf8ToLanguage(std::string_view utf8, int language);

// The build date as the compiler writes it ("Feb 28 2019", "Mar  5 2019") to "2019.02.28". An
// unknown month name gives month 13.
std::string BuildDateText(std::string_view buildDate);
// The build date of this program, in the compiler's form.
const char* ProgramBuildDate();

// The byte-chained substitution of the stored titles: output up to the first zero byte.
std::string DescrambleText(std::span<const uint8_t> bytes);
// Its inverse for the build tool: `plain`, a zero byte, and filler up to `count` bytes.
std::vector<uint8_t> ScrambleText(std::string_view plain, size_t count);

// The stored, scrambled product title of a language (empty for another value).
std::span<const uint8_t> TitleText(int language);
// The main window's title in UTF-8: the product title, then "(" + BuildDateText + ")".
std::string WindowTitle(int language, std::string_view buildDate);

// A dialog filter as the table holds it ("Wave files(*.pdw)|*.pdw|Text files(*.txt)|*.txt") as
// one name filter per description, each naming its patterns ("Wave files(*.pdw)").
std::vector<std::string> DialogNameFilters(std::string_view filter);

// The table's name filters first, in its words, then those of the program's own filters whose
// patterns the table does not name: a table that knows only "*.pdw" keeps the dialog's ".sr" and
// ".vcd" entries.
std::vector<std::string> MergedNameFilters(const std::vector<std::string>& table,
                                           const std::vector<std::string>& program);

}  // namespace tq
