#pragma once
// A profile (INI) file as Windows reads and writes it: "[section]" lines, "key=value" lines below
// them, names compared without regard to case, the first matching section and key winning, blanks
// around names and values ignored and one pair of enclosing quotes taken off a value. Writing a key
// changes only its own line (or adds one), so lines the program does not know survive a save.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tq {

class IniFile {
public:
    IniFile() = default;
    // Any bytes are accepted: lines end at LF, CRLF or CR; leading UTF-8 byte-order marks are skipped.
    static IniFile Parse(std::string_view text);

    // The value of the key, or nothing when the section or the key is missing.
    std::optional<std::string> Read(std::string_view section, std::string_view key) const;
    // Sets the key's value: its line is replaced (keeping the key's spelling), or a line is added
    // at the end of the section, or the section is added at the end of the file. Line breaks in
    // the value become blanks, so a value never makes a line of its own.
    void Write(std::string_view section, std::string_view key, std::string_view value);

    // The file's text, every line ended by CR LF.
    std::string Text() const;

private:
    // The line of the first section of that name, or -1.
    int FindSection(std::string_view section) const;
    // One past the last line belonging to the section starting at `header`.
    size_t SectionEnd(size_t header) const;

    std::vector<std::string> lines_;
};

// Reads a whole decimal number (an optional sign, digits, blanks around) or "0x" followed by hex
// digits, as a signed 32-bit value; a hex value above 0x7FFFFFFF wraps as a colour value does.
// Nothing for any other text or a number out of range.
std::optional<int32_t> ParseProfileInteger(std::string_view text);

}  // namespace tq
