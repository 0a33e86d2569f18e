/*
 * Converts between UTF-8 and the encodings of languages 0 and 1, and loads key=value text tables.
 * It builds the window title from a scrambled title text plus a date read from a build-date
 * string. The scrambler and descrambler share a running state updated from the scrambled byte and
 * the cycling key, so both sides advance it the same way without needing the plain byte. Two
 * helpers turn "description|patterns" lists into dialog filters and merge a program's own filters
 * into a table's.
 */
#include "app/language.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "misc/text.h"

namespace tq {

namespace {

// Constants of the title scrambling: the initial state, the 45-character key and the table.
constexpr uint8_t kScrambleStart = 0xA7;
constexpr std::string_view kScrambleKey = "Every edge on the CC line tells its tale, 0.1";
static_assert(kScrambleKey.size() == 45);
constexpr std::array<uint8_t, 256> MakeScrambleTable() {
    std::array<uint8_t, 256> t{};
    for (int i = 0; i < 256; ++i) t[i] = static_cast<uint8_t>((i * 167 + 89) ^ (i >> 3));
    return t;
}
constexpr std::array<uint8_t, 256> kScrambleTable = MakeScrambleTable();

}  // namespace

std::string LanguageToUtf8(std::string_view bytes, int language) {
    // Language 0 is GBK and 1 is Big5; any other number passes the bytes through unchanged.
    switch (language) {
        case 0:
            return GbkToUtf8(bytes);
        case 1:
            return Big5ToUtf8(bytes);
        default:
            return std::string(bytes);
    }
}

std::string Utf8ToLanguage(std::string_view utf8, int language) {
    switch (language) {
        case 0:
            return Utf8ToGbk(utf8);
        case 1:
            return Utf8ToBig5(utf8);
        default:
            return std::string(utf8);
    }
}

TextTable TextTable::FromUtf8(std::string_view text) {
    TextTable table;
    while (!text.empty()) {
        size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        size_t equals = line.find('=');
        // Lines without '=' are skipped. The key ends at the first '=', so a value may itself
        // contain '='.
        if (equals == std::string_view::npos) continue;
        table.lines_.push_back({std::string(line.substr(0, equals)), std::string(line.substr(equals + 1))});
    }
    return table;
}

TextTable TextTable::FromLanguageBytes(std::span<const uint8_t> bytes, int language) {
    std::string_view raw(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return FromUtf8(LanguageToUtf8(raw, language));
}

std::string TextTable::Value(std::string_view key) const {
    for (const Line& line : lines_) {
        // Keys match regardless of case, the first of duplicate keys wins, and an unknown key
        // gives an empty text.
        if (EqualsNoCase(line.Key, key)) return line.Value;
    }
    return {};
}

std::string BuildDateText(std::string_view buildDate) {
    std::string text = "2011.01.01";
    // Reads the layout of the standard __DATE__ macro: month name at 0–2, day at 4–5 with a space
    // for a leading zero, year at 7–10. Anything shorter keeps the fixed default.
    if (buildDate.size() < 11) return text;
    std::copy_n(buildDate.begin() + 7, 4, text.begin());
    text[8] = buildDate[4] == ' ' ? '0' : buildDate[4];
    text[9] = buildDate[5];
    static constexpr std::array<std::string_view, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    int month = 13;
    for (int i = 0; i < 12; ++i) {
        if (buildDate.substr(0, 3) == kMonths[i]) {
            month = i + 1;
            break;
        }
    }
    text[5] = static_cast<char>('0' + month / 10);
    text[6] = static_cast<char>('0' + month % 10);
    return text;
}

std::string DescrambleText(std::span<const uint8_t> bytes) {
    std::string out;
    uint8_t s = kScrambleStart;
    for (size_t i = 0; i < bytes.size(); ++i) {
        const uint8_t k = static_cast<uint8_t>(kScrambleKey[i % kScrambleKey.size()]);
        const uint8_t plain = s ^ bytes[i] ^ k;
        // A zero plain byte ends the text, so the filler ScrambleText writes after it never
        // becomes characters.
        if (plain == 0) break;
        out.push_back(static_cast<char>(plain));
        // The next state comes from the scrambled byte, matching the state ScrambleText computed
        // for the same position.
        s = kScrambleTable[bytes[i] ^ k];
    }
    return out;
}

std::vector<uint8_t> ScrambleText(std::string_view plain, size_t count) {
    std::vector<uint8_t> out;
    uint8_t s = kScrambleStart;
    // At least plain.size()+1 bytes are written, so the terminating zero is kept even when count
    // is smaller.
    for (size_t i = 0; i < std::max(count, plain.size() + 1); ++i) {
        // After the text a zero ends it; the filler after that is never read.
        const uint8_t p = i < plain.size()    ? static_cast<uint8_t>(plain[i])
                          : i == plain.size() ? 0
                                              : static_cast<uint8_t>(i * 73 + 41);
        const uint8_t k = static_cast<uint8_t>(kScrambleKey[i % kScrambleKey.size()]);
        const uint8_t d = p ^ s ^ k;
        out.push_back(d);
        s = kScrambleTable[d ^ k];
    }
    return out;
}

std::string WindowTitle(int language, std::string_view buildDate) {
    // The descrambled bytes are in the language's own encoding and are converted to UTF-8
    // afterwards.
    std::string title = LanguageToUtf8(DescrambleText(TitleText(language)), language);
    return title + "(" + BuildDateText(buildDate) + ")";
}

namespace {

// The patterns of a name filter, as written between its parentheses: "*.sr *.vcd".
std::string FilterPatterns(const std::string& filter) {
    const size_t open = filter.rfind('(');
    const size_t close = filter.rfind(')');
    // The last pair of parentheses is used; a filter without them is compared as a whole.
    if (open == std::string::npos || close == std::string::npos || close < open) return filter;
    return filter.substr(open + 1, close - open - 1);
}

}  // namespace

std::vector<std::string> MergedNameFilters(const std::vector<std::string>& table,
                                           const std::vector<std::string>& program) {
    std::vector<std::string> merged = table;
    for (const std::string& own : program) {
        const std::string patterns = FilterPatterns(own);
        // A catch-all ("All Files (*)", a dialog's own default) gives way to the table's filters.
        if (patterns == "*") continue;
        // For example, table {"Captures (*.pdw)"} and program {"PDW (*.pdw)", "Sessions (*.sr)",
        // "All Files (*)"} give the table entry plus "Sessions (*.sr)".
        const bool named = std::any_of(table.begin(), table.end(),
                                       [&](const std::string& t) { return FilterPatterns(t) == patterns; });
        if (!named) merged.push_back(own);
    }
    return merged;
}

std::vector<std::string> DialogNameFilters(std::string_view filter) {
    std::vector<std::string> parts;
    while (true) {
        size_t bar = filter.find('|');
        parts.emplace_back(filter.substr(0, bar));
        if (bar == std::string_view::npos) break;
        filter.remove_prefix(bar + 1);
    }
    std::vector<std::string> filters;
    // Parts are taken in description/pattern pairs. A lone part is kept only when it is the whole
    // string, and an unpaired last part of a longer list is dropped. "Captures|*.pdw;*.gir|All|*"
    // gives "Captures (*.pdw *.gir)" and "All (*)".
    for (size_t i = 0; i + 1 < parts.size() || (i < parts.size() && parts.size() == 1); i += 2) {
        std::string description = parts[i];
        // An empty description drops its pair.
        if (description.empty()) continue;
        // A description that already shows its patterns in parentheses is kept as it is.
        if (i + 1 < parts.size() && description.find('(') == std::string::npos) {
            std::string patterns = parts[i + 1];
            std::replace(patterns.begin(), patterns.end(), ';', ' ');
            description += " (" + patterns + ")";
        }
        filters.push_back(description);
    }
    return filters;
}

}  // namespace tq
