/*
 * Parses a JSON text into a tree of Json values by recursive descent. Parse calls Value, which
 * looks at the first non-blank character and hands off to String, to the array or object loops
 * (which call Value again for each item), or to a bare-word scan for literals and numbers. All
 * methods share one position into the viewed text and leave it just past what they consumed. Any
 * failure returns nothing all the way up. ParseJson builds a parser and runs it once.
 */
#pragma once
// A small JSON reader for the tests: enough to look into what the program and the tools it writes
// for print (objects keep their keys in order, duplicates included; numbers stay as their text).
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tq::testing {

struct Json {
    enum class Kind { Null, Bool, Number, String, Array, Object } Type = Kind::Null;
    std::string Text;  // a string's value, a number's or a literal's text
    std::vector<Json> Items;
    std::vector<std::pair<std::string, Json>> Members;

    // The first member named key, or nothing.
    const Json* Find(std::string_view key) const {
        for (const auto& [name, value] : Members)
            if (name == key) return &value;
        // The pointer points into Members, so it stays valid only while this Json is alive and
        // Members is not changed.
        return nullptr;
    }
};

class JsonParser {
public:
    explicit JsonParser(std::string_view text) : text_(text) {}

    std::optional<Json> Parse() {
        std::optional<Json> value = Value();
        Blank();
        // A second value or stray text after the first fails here: for "1 2" the number stops at
        // the blank, Blank moves to '2', and at_ is short of the end.
        if (!value || at_ != text_.size()) return std::nullopt;
        return value;
    }

private:
    void Blank() {
        while (at_ < text_.size() && std::string_view(" \t\r\n").find(text_[at_]) != std::string_view::npos)
            ++at_;
    }
    // Blanks are skipped before the check, so separators may have whitespace before them; on a
    // mismatch the position stays after those blanks.
    bool Take(char c) {
        Blank();
        if (at_ < text_.size() && text_[at_] == c) {
            ++at_;
            return true;
        }
        return false;
    }
    std::optional<std::string> String() {
        if (!Take('"')) return std::nullopt;
        std::string out;
        while (at_ < text_.size() && text_[at_] != '"') {
            char c = text_[at_++];
            if (c != '\\') {
                out += c;
                continue;
            }
            if (at_ >= text_.size()) return std::nullopt;
            char e = text_[at_++];
            switch (e) {
                case 'n':
                    out += '\n';
                    break;
                case 't':
                    out += '\t';
                    break;
                case 'r':
                    out += '\r';
                    break;
                case 'b':
                    out += '\b';
                    break;
                case 'f':
                    out += '\f';
                    break;
                case 'u': {
                    if (at_ + 4 > text_.size()) return std::nullopt;
                    unsigned code = static_cast<unsigned>(
                        std::strtoul(std::string(text_.substr(at_, 4)).c_str(), nullptr, 16));
                    at_ += 4;
                    if (code >= 0xD800 && code < 0xDC00 && text_.substr(at_, 2) == "\\u") {
                        unsigned low = static_cast<unsigned>(
                            std::strtoul(std::string(text_.substr(at_ + 2, 4)).c_str(), nullptr, 16));
                        at_ += 6;
                        code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                    }
                    Utf8(out, code);
                    break;
                }
                default:
                    out += e;
            }
        }
        // Text that ends before the closing quote makes the string, and so the whole parse, fail.
        if (at_ >= text_.size()) return std::nullopt;
        ++at_;
        return out;
    }
    // Writes the code point in one to four UTF-8 bytes according to its range; for example, 0xE9
    // gives 0xC3 0xA9.
    static void Utf8(std::string& out, unsigned code) {
        if (code < 0x80) {
            out += static_cast<char>(code);
        } else if (code < 0x800) {
            out += static_cast<char>(0xC0 | (code >> 6));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            out += static_cast<char>(0xE0 | (code >> 12));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (code >> 18));
            out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
    }
    std::optional<Json> Value() {
        Blank();
        if (at_ >= text_.size()) return std::nullopt;
        Json value;
        const char c = text_[at_];
        if (c == '"') {
            std::optional<std::string> text = String();
            if (!text) return std::nullopt;
            value.Type = Json::Kind::String;
            value.Text = std::move(*text);
        } else if (c == '[') {
            ++at_;
            value.Type = Json::Kind::Array;
            // An empty array returns at once. Otherwise items are read while commas follow, and a
            // closing bracket must come after the last one.
            if (Take(']')) return value;
            do {
                std::optional<Json> item = Value();
                if (!item) return std::nullopt;
                value.Items.push_back(std::move(*item));
            } while (Take(','));
            if (!Take(']')) return std::nullopt;
        } else if (c == '{') {
            ++at_;
            value.Type = Json::Kind::Object;
            if (Take('}')) return value;
            do {
                // Keys must be quoted strings, and each must be followed by a colon.
                std::optional<std::string> key = String();
                if (!key || !Take(':')) return std::nullopt;
                std::optional<Json> member = Value();
                if (!member) return std::nullopt;
                value.Members.emplace_back(std::move(*key), std::move(*member));
            } while (Take(','));
            if (!Take('}')) return std::nullopt;
        } else {
            // Anything else is read as a bare word up to a comma, a closing bracket or a blank.
            // Only null, true and false are recognised as literals; any other non-empty word
            // becomes a Number and keeps its text as written, so 1e3 stays "1e3".
            const size_t start = at_;
            while (at_ < text_.size() &&
                   std::string_view(",]} \t\r\n").find(text_[at_]) == std::string_view::npos)
                ++at_;
            value.Text = std::string(text_.substr(start, at_ - start));
            if (value.Text == "null") {
                value.Type = Json::Kind::Null;
            } else if (value.Text == "true" || value.Text == "false") {
                value.Type = Json::Kind::Bool;
            } else if (!value.Text.empty()) {
                value.Type = Json::Kind::Number;
            } else {
                // The word is empty when a value was expected but a delimiter came first, as in
                // "[1,]".
                return std::nullopt;
            }
        }
        return value;
    }

    // Only a view of the text is held, so the text must outlive the parser.
    std::string_view text_;
    size_t at_ = 0;
};

inline std::optional<Json> ParseJson(std::string_view text) {
    return JsonParser(text).Parse();
}

}  // namespace tq::testing
