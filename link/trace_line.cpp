/*
 * Formats and parses the lines of a link trace. The writers append each line in place to the end
 * of the caller's string: the time as milliseconds with three decimals, a keyword with its fields,
 * and a line feed. ParseTraceLine reverses this. It splits the line on blanks with NextWord, reads
 * the time back with ParseTime, then reads the fields that follow the keyword. Blank and '#' lines
 * come back as comments, and any other line that does not fit gives nothing. Writer and parser use
 * the same time text, so a micros value that is written and then read back comes out unchanged.
 */
#include "link/trace_line.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>

namespace tq {

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

// The longest time text: 20 digits of milliseconds, the point and three decimals.
constexpr size_t kMaxTimeChars = 24;

// Writes the time text at `at` (room for kMaxTimeChars); returns its end.
char* AppendTime(char* at, uint64_t micros) {
    // Whole milliseconds first, e.g. 1234567 µs gives "1234". The three fraction digits are
    // written one by one so that leading zeros stay: 1000005 µs gives "1000.005".
    char* end = std::to_chars(at, at + kMaxTimeChars, micros / 1000).ptr;
    *end++ = '.';
    const uint64_t fraction = micros % 1000;
    *end++ = static_cast<char>('0' + fraction / 100);
    *end++ = static_cast<char>('0' + fraction / 10 % 10);
    *end++ = static_cast<char>('0' + fraction % 10);
    return end;
}

// For callers that have no room made in advance: the text goes into a stack buffer of the longest
// size and is appended from there.
void AppendTime(std::string& out, uint64_t micros) {
    char text[kMaxTimeChars];
    out.append(text, AppendTime(text, micros));
}

// Only ' ' separates words, so a tab stays inside a word. The rest of the line is left starting at
// the blank after the word. An empty word means only blanks remained, and that ends the byte loop
// in ParseTraceLine.
std::string_view NextWord(std::string_view& rest) {
    const size_t start = rest.find_first_not_of(' ');
    if (start == std::string_view::npos) {
        rest = {};
        return {};
    }
    rest.remove_prefix(start);
    const size_t end = std::min(rest.find(' '), rest.size());
    std::string_view word = rest.substr(0, end);
    rest.remove_prefix(end);
    return word;
}

// Exactly three digits must follow the point, and there must be at least one before it: "12.500"
// gives 12500, while "12.5" and ".500" give nothing.
std::optional<uint64_t> ParseTime(std::string_view word) {
    const size_t point = word.find('.');
    if (point == std::string_view::npos || word.size() - point != 4) return std::nullopt;
    uint64_t whole = 0;
    uint64_t fraction = 0;
    const char* begin = word.data();
    auto [end, error] = std::from_chars(begin, begin + point, whole);
    if (error != std::errc() || end != begin + point) return std::nullopt;
    auto [fend, ferror] = std::from_chars(begin + point + 1, begin + word.size(), fraction);
    if (ferror != std::errc() || fend != begin + word.size()) return std::nullopt;
    return whole * 1000 + fraction;
}

// Accepts either case, although the writer only writes upper case. -1 marks a character that is
// not a hex digit.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

}  // namespace

void AppendTraceBytesLine(std::string& out, uint64_t micros, TraceDirection direction,
                          std::span<const uint8_t> bytes) {
    // The writer formats every report of the link: the whole line goes straight into room made for
    // it once, each byte as one four-byte copy of " XX" from a table (the fourth byte is overwritten
    // by the next byte or the line feed).
    static constexpr auto kByteTexts = [] {
        // Built once at compile time. Entry 0xAB holds " AB ".
        std::array<std::array<char, 4>, 256> texts{};
        for (size_t b = 0; b < texts.size(); ++b)
            texts[b] = {' ', kHexDigits[b >> 4], kHexDigits[b & 15], ' '};
        return texts;
    }();
    const std::string_view kind = direction == TraceDirection::Out ? " OUT" : " IN";
    const size_t at = out.size();
    // Room for the longest time, the keyword, three characters per byte and the line end. A
    // 65-byte OUT line gets 24 + 4 + 195 + 2 = 225 characters. The resize below trims this to what
    // was written.
    out.resize(at + kMaxTimeChars + kind.size() + 3 * bytes.size() + 2);
    char* p = AppendTime(out.data() + at, micros);
    p = std::copy(kind.begin(), kind.end(), p);
    for (uint8_t b : bytes) {
        std::memcpy(p, kByteTexts[b].data(), 4);
        p += 3;
    }
    *p++ = '\n';
    out.resize(static_cast<size_t>(p - out.data()));
}

void AppendTraceLostLine(std::string& out, uint64_t micros, uint64_t count) {
    AppendTime(out, micros);
    out += " LOST " + std::to_string(count) + '\n';
}

void AppendTraceEndLine(std::string& out, uint64_t micros, uint64_t boundBytes) {
    AppendTime(out, micros);
    out += " END size bound of " + std::to_string(boundBytes) +
           " bytes reached; nothing after this is recorded\n";
}

std::string TraceFileHeader() {
    return "# TQ-740 link trace: ms since start, OUT (output report, 65 bytes) or IN (input report body, "
           "64 bytes), bytes in hex\n";
}

std::string TraceTimeText(uint64_t micros) {
    std::string text;
    AppendTime(text, micros);
    return text;
}

std::optional<TraceLine> ParseTraceLine(std::string_view line) {
    // A carriage return left by a CRLF file would otherwise make the last byte word three
    // characters long and reject the line.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    TraceLine parsed;
    const size_t first = line.find_first_not_of(' ');
    // The comment text is whatever follows the first non-blank character, so for "# x" it is " x".
    // A blank line gives an empty comment.
    if (first == std::string_view::npos || line[first] == '#') {
        parsed.Text = first == std::string_view::npos ? std::string() : std::string(line.substr(first + 1));
        return parsed;
    }
    std::string_view rest = line;
    const std::optional<uint64_t> micros = ParseTime(NextWord(rest));
    if (!micros) return std::nullopt;
    parsed.Micros = *micros;
    const std::string_view kind = NextWord(rest);
    if (kind == "OUT" || kind == "IN") {
        parsed.What = kind == "OUT" ? TraceLine::Kind::Out : TraceLine::Kind::In;
        // Each word must be exactly two hex digits. The number of bytes (65 or 64) is not checked
        // here: Bytes holds however many the line has, including none.
        for (std::string_view word = NextWord(rest); !word.empty(); word = NextWord(rest)) {
            if (word.size() != 2 || HexValue(word[0]) < 0 || HexValue(word[1]) < 0) return std::nullopt;
            parsed.Bytes.push_back(static_cast<uint8_t>(HexValue(word[0]) << 4 | HexValue(word[1])));
        }
        return parsed;
    }
    if (kind == "LOST") {
        parsed.What = TraceLine::Kind::Lost;
        const std::string_view count = NextWord(rest);
        auto [end, error] = std::from_chars(count.data(), count.data() + count.size(), parsed.Count);
        // The count must be digits only. Any words after it are not looked at.
        if (count.empty() || error != std::errc() || end != count.data() + count.size()) return std::nullopt;
        return parsed;
    }
    if (kind == "END") {
        parsed.What = TraceLine::Kind::End;
        const size_t start = rest.find_first_not_of(' ');
        parsed.Text = start == std::string_view::npos ? std::string() : std::string(rest.substr(start));
        return parsed;
    }
    // An unknown keyword, or no keyword after the time, makes the line unreadable.
    return std::nullopt;
}

}  // namespace tq
