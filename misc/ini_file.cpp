/*
 * Keeps a profile file as its list of lines, so every line Write does not touch comes back
 * unchanged from Text. Parse splits the text into lines_. Read and Write both find the first
 * section whose header matches (FindSection), take its lines up to the next header (SectionEnd)
 * and look for the first key line that matches, comparing names with EqualsNoCase. Write rewrites
 * that one line, or inserts or appends lines, and it quotes a value whose outer blanks or quotes
 * reading would strip, so Read gives back what was written. ParseProfileInteger turns a value that
 * has been read into a number.
 */
#include "misc/ini_file.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "misc/text.h"

namespace tq {

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

// The section name of a header line, or nothing when the line is not one.
std::optional<std::string_view> SectionName(std::string_view line) {
    line = Trim(line);
    if (line.empty() || line.front() != '[') return std::nullopt;
    size_t close = line.find(']');
    // A header with no closing bracket still counts as a header, and its name is the rest of the
    // line, trimmed.
    if (close == std::string_view::npos) return Trim(line.substr(1));
    return Trim(line.substr(1, close - 1));
}

struct KeyLine {
    std::string_view Key;
    std::string_view Value;
};

// Key and value of a "key=value" line; nothing for blank, comment and header lines.
std::optional<KeyLine> SplitKeyLine(std::string_view line) {
    std::string_view trimmed = Trim(line);
    // A line starting with ';' is a comment and one starting with '[' is a header, so neither is
    // taken as a key.
    if (trimmed.empty() || trimmed.front() == ';' || trimmed.front() == '[') return std::nullopt;
    size_t equals = trimmed.find('=');
    // A line without '=' is a key with an empty value, so Read gives "" for it rather than
    // nothing.
    if (equals == std::string_view::npos) return KeyLine{Trim(trimmed), {}};
    return KeyLine{Trim(trimmed.substr(0, equals)), Trim(trimmed.substr(equals + 1))};
}

std::string_view Unquote(std::string_view value) {
    // Only a matching pair comes off: "'a'" gives "a", but "'a"" and a lone '"' stay as they are.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
        return value.substr(1, value.size() - 2);
    }
    return value;
}

std::string OneLine(std::string_view text) {
    std::string line(text);
    std::replace_if(
        line.begin(), line.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
    return line;
}

// A value as written: quoted when reading would otherwise lose its outer blanks or quotes.
std::string ValueText(std::string_view value) {
    std::string line = OneLine(value);
    // Example: "  x" would read back trimmed to "x", and "'x'" would lose its quotes, so both are
    // written inside double quotes, which Read's Unquote takes off again.
    if (Trim(line) != line || Unquote(line) != line) return '"' + line + '"';
    return line;
}

}  // namespace

IniFile IniFile::Parse(std::string_view text) {
    // Some editors add a mark to a file that has one already; all of them go, or the first
    // section header would not read as one (and a save would add a second).
    while (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    IniFile file;
    size_t start = 0;
    // Text that ends in a line break yields no empty last line, and empty text yields no lines, so
    // Parse of Text gives back the same lines.
    while (start < text.size()) {
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) end = text.size();
        file.lines_.emplace_back(text.substr(start, end - start));
        start = end;
        // A CR, an LF or a CR LF each ends exactly one line, and CR LF is consumed as a single
        // break.
        if (start < text.size() && text[start] == '\r') ++start;
        if (start < text.size() && text[start] == '\n') ++start;
    }
    return file;
}

int IniFile::FindSection(std::string_view section) const {
    section = Trim(section);
    for (size_t i = 0; i < lines_.size(); ++i) {
        std::optional<std::string_view> name = SectionName(lines_[i]);
        if (name && EqualsNoCase(*name, section)) return static_cast<int>(i);
    }
    return -1;
}

size_t IniFile::SectionEnd(size_t header) const {
    size_t end = header + 1;
    while (end < lines_.size() && !SectionName(lines_[end])) ++end;
    return end;
}

std::optional<std::string> IniFile::Read(std::string_view section, std::string_view key) const {
    int header = FindSection(section);
    if (header < 0) return std::nullopt;
    key = Trim(key);
    const size_t end = SectionEnd(header);
    for (size_t i = header + 1; i < end; ++i) {
        std::optional<KeyLine> line = SplitKeyLine(lines_[i]);
        // The first matching key in the first matching section wins, and later duplicates are
        // ignored.
        if (line && EqualsNoCase(line->Key, key)) return std::string(Unquote(line->Value));
    }
    return std::nullopt;
}

void IniFile::Write(std::string_view section, std::string_view key, std::string_view value) {
    section = Trim(section);
    key = Trim(key);
    const std::string text = ValueText(value);
    int header = FindSection(section);
    if (header < 0) {
        // A new section is set off by a blank line, unless the file is empty or already ends with
        // a blank line.
        if (!lines_.empty() && !Trim(lines_.back()).empty()) lines_.emplace_back();
        lines_.push_back("[" + OneLine(section) + "]");
        lines_.push_back(OneLine(key) + "=" + text);
        return;
    }
    const size_t end = SectionEnd(header);
    // The new key goes after the section's last non-blank line, so blank lines that separate it
    // from the next section stay below the key.
    size_t lastContent = header;
    for (size_t i = header + 1; i < end; ++i) {
        if (!Trim(lines_[i]).empty()) lastContent = i;
        std::optional<KeyLine> line = SplitKeyLine(lines_[i]);
        if (line && EqualsNoCase(line->Key, key)) {
            // The key keeps the spelling found in the file, but the blanks around it and around
            // '=' are dropped.
            lines_[i] = std::string(line->Key) + "=" + text;
            return;
        }
    }
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(lastContent + 1), OneLine(key) + "=" + text);
}

std::string IniFile::Text() const {
    std::string text;
    for (const std::string& line : lines_) {
        text += line;
        text += "\r\n";
    }
    return text;
}

std::optional<int32_t> ParseProfileInteger(std::string_view text) {
    text = Trim(text);
    // Hex needs at least one digit after "0x". "0x" alone falls through to the decimal parse and
    // fails there.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        uint32_t value = 0;
        std::string_view digits = text.substr(2);
        auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value, 16);
        if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
        // Values from 0x80000000 to 0xFFFFFFFF wrap to negative numbers, so 0xFFFFFFFF gives -1.
        // More digits than fit in 32 bits fail as out of range.
        return static_cast<int32_t>(value);
    }
    // from_chars takes a '-' but not a '+', so a leading '+' is removed here. "+-5" and a lone "+"
    // are refused.
    if (text.starts_with('+')) {
        text.remove_prefix(1);
        if (text.empty() || !std::isdigit(static_cast<unsigned char>(text.front()))) return std::nullopt;
    }
    int32_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 10);
    // Trailing text after the digits, or a value outside int32_t, gives nothing.
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace tq
