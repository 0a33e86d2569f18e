#pragma once
// The two bitmap fonts of the interval labels, as data, and the pixels they set.
//
// TextFont6x8: character codes 32..127, six columns of one byte each, bit 0 the top row of eight;
// the pen advances 6 pixels; codes below 32 advance 6 without drawing; the full stop is the single
// pixel (x, y + 7) and advances 2.
// DigitFont5x6: ten digits, six rows of one byte each, bit 0 the leftmost of five columns; a
// character selects glyph (code & 15) and the pen advances 5 pixels.
#include <array>
#include <cstdint>
#include <string_view>

namespace tq {

using TextGlyph6x8 = std::array<uint8_t, 6>;
using DigitGlyph5x6 = std::array<uint8_t, 6>;

extern const std::array<TextGlyph6x8, 96> TextFont6x8;  // index = code - 32
extern const std::array<DigitGlyph5x6, 10> DigitFont5x6;

// Calls plot(x, y) for every pixel of text written with TextFont6x8 at (x, y); returns the pen's
// column after the text. Codes above 127 advance like codes below 32.
template <class Plot>
int64_t DrawText6x8(std::string_view text, int64_t x, int64_t y, Plot&& plot) {
    for (unsigned char c : text) {
        if (c == '.') {
            plot(x, y + 7);
            x += 2;
            continue;
        }
        if (c >= 32 && c <= 127) {
            const TextGlyph6x8& glyph = TextFont6x8[c - 32];
            for (int column = 0; column < 6; ++column) {
                for (int row = 0; row < 8; ++row) {
                    if (glyph[column] >> row & 1) plot(x + column, y + row);
                }
            }
        }
        x += 6;
    }
    return x;
}

// Calls plot(x, y) for every pixel of text written with DigitFont5x6 at (x, y); returns the pen's
// column after the text. A character whose code & 15 is not a digit advances without drawing.
template <class Plot>
int64_t DrawDigits5x6(std::string_view text, int64_t x, int64_t y, Plot&& plot) {
    for (unsigned char c : text) {
        unsigned index = c & 15;
        if (index < DigitFont5x6.size()) {
            const DigitGlyph5x6& glyph = DigitFont5x6[index];
            for (int row = 0; row < 6; ++row) {
                for (int column = 0; column < 5; ++column) {
                    if (glyph[row] >> column & 1) plot(x + column, y + row);
                }
            }
        }
        x += 5;
    }
    return x;
}

}  // namespace tq
