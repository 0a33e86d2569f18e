/*
 * Picks one of three texts by language number and converts between UTF-8 and GBK or Big5 through
 * iconv. Every conversion goes through one helper, which puts a replacement in place of each byte
 * it cannot convert.
 */
#include "misc/text.h"

#include <iconv.h>

#include <algorithm>

#include <cerrno>

namespace tq {

std::string PickText(std::string_view simplified, std::string_view traditional, std::string_view english,
                     int language) {
    switch (language) {
        case 0:
            return std::string(simplified);
        case 1:
            return std::string(traditional);
        case 2:
            return std::string(english);
        default:
            return {};
    }
}

namespace {

// Converts with iconv; an unconvertible input sequence is replaced and skipped (one byte at a time),
// so a damaged name never loses the rest of its text.
std::string Convert(const char* to, const char* from, std::string_view in, std::string_view replacement) {
    // When iconv has no such conversion, the input is returned unchanged.
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return std::string(in);
    std::string out;
    out.reserve(in.size() * 2 + 4);
    char* src = const_cast<char*>(in.data());
    size_t srcLeft = in.size();
    char buffer[256];
    while (srcLeft > 0) {
        char* dst = buffer;
        size_t dstLeft = sizeof buffer;
        size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
        // Whatever was converted before iconv stopped is kept, whether the buffer filled up or a
        // bad sequence was met.
        out.append(buffer, dst - buffer);
        if (r == static_cast<size_t>(-1)) {
            // E2BIG only means the 256-byte buffer is full, so the loop drains it and carries on.
            if (errno == E2BIG) continue;
            out.append(replacement);
            ++src;
            --srcLeft;
            // Resets the conversion state before carrying on after the skipped byte.
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    iconv_close(cd);
    return out;
}

}  // namespace

bool EqualsNoCase(std::string_view a, std::string_view b) {
    // Only ASCII letters are folded; every other byte, including the bytes of multi-byte
    // characters, must match exactly.
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

std::string GbkToUtf8(std::string_view gbk) {
    return Convert("UTF-8", "GBK", gbk, "\xEF\xBF\xBD");
}

std::string Utf8ToGbk(std::string_view utf8) {
    return Convert("GBK", "UTF-8", utf8, "?");
}

std::string Big5ToUtf8(std::string_view big5) {
    return Convert("UTF-8", "BIG5", big5, "?");
}

std::string Utf8ToBig5(std::string_view utf8) {
    return Convert("BIG5", "UTF-8", utf8, "?");
}

}  // namespace tq
