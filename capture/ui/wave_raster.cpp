/*
 * Draws pixels, lines and rectangles straight into a QImage's memory, finding each row through the
 * image's bytes-per-line stride. Every primitive ends in Plot or FillRect, and both clip to the
 * bitmap, so callers may pass coordinates far outside it. Horizontal and vertical lines become
 * one-pixel-thick rectangles. Line draws a sloped line by stepping one pixel at a time along its
 * longer axis.
 */
#include "capture/ui/wave_raster.h"

#include <algorithm>
#include <cstdlib>

namespace tq {

// The bits pointer and sizes are read once here, so drawing after the image is resized or
// reallocated would use stale values.
WaveRaster::WaveRaster(QImage& image)
    : bits_(image.bits()), stride_(image.bytesPerLine()), width_(image.width()), height_(image.height()) {}

void WaveRaster::Fill(uint32_t colour) {
    for (int y = 0; y < height_; ++y) std::fill_n(row(y), width_, colour);
}

void WaveRaster::HorizontalLine(int64_t x0, int64_t x1, int64_t y, uint32_t colour) {
    if (x0 == x1) return;
    // Towards x1 without it: [x0, x1) going right, (x1, x0] going left.
    int64_t left = x0 < x1 ? x0 : x1 + 1;
    int64_t right = x0 < x1 ? x1 : x0 + 1;
    FillRect(left, y, right, y + 1, colour);
}

void WaveRaster::VerticalLine(int64_t x, int64_t y0, int64_t y1, uint32_t colour) {
    if (y0 == y1) return;
    int64_t top = y0 < y1 ? y0 : y1 + 1;
    int64_t bottom = y0 < y1 ? y1 : y0 + 1;
    FillRect(x, top, x + 1, bottom, colour);
}

void WaveRaster::FillRect(int64_t left, int64_t top, int64_t right, int64_t bottom, uint32_t colour) {
    left = std::max<int64_t>(left, 0);
    top = std::max<int64_t>(top, 0);
    right = std::min<int64_t>(right, width_);
    bottom = std::min<int64_t>(bottom, height_);
    // A rectangle lying wholly off the bitmap, or one given inverted, is empty after clipping and
    // draws nothing.
    if (left >= right || top >= bottom) return;
    for (int64_t y = top; y < bottom; ++y) {
        std::fill(row(static_cast<int>(y)) + left, row(static_cast<int>(y)) + right, colour);
    }
}

void WaveRaster::Rectangle(int64_t left, int64_t top, int64_t right, int64_t bottom, uint32_t outline,
                           uint32_t fill) {
    // The fill is drawn first and the four outline strips then overwrite its edges. For a
    // rectangle one pixel wide or tall the fill is empty and only the outline shows.
    if (right <= left || bottom <= top) return;
    FillRect(left + 1, top + 1, right - 1, bottom - 1, fill);
    FillRect(left, top, right, top + 1, outline);
    FillRect(left, bottom - 1, right, bottom, outline);
    FillRect(left, top, left + 1, bottom, outline);
    FillRect(right - 1, top, right, bottom, outline);
}

void WaveRaster::DottedVerticalLine(int64_t x, int64_t y0, int64_t y1, uint32_t colour) {
    const int64_t step = y0 < y1 ? 1 : -1;
    int64_t i = 0;
    for (int64_t y = y0; y != y1; y += step, ++i) {
        // The counter i starts at y0, so the pattern is anchored there: steps 0–2 are set and 3–5
        // skipped. When y0 == y1 nothing is drawn.
        if (i % 6 < 3) Plot(x, y, colour);
    }
}

void WaveRaster::Line(int64_t x0, int64_t y0, int64_t x1, int64_t y1, uint32_t colour) {
    if (y0 == y1) return HorizontalLine(x0, x1, y0, colour);
    if (x0 == x1) return VerticalLine(x0, y0, y1, colour);
    const int64_t dx = x1 - x0, dy = y1 - y0;
    if (std::llabs(dx) >= std::llabs(dy)) {
        // One pixel per column; only the columns on the bitmap are visited.
        const int64_t step = dx > 0 ? 1 : -1;
        // Only x is clipped in advance, and Plot clips y. Going right, column x0 + i must lie in
        // [0, width), so i ≥ −x0 and i < width − x0. For x0 = −10, dx = 30 and width 15 the steps
        // run from 10 to 24.
        int64_t first = 0, last = std::llabs(dx);  // steps 0 .. last - 1
        if (step > 0) {
            first = std::max<int64_t>(first, -x0);
            last = std::min<int64_t>(last, width_ - x0);
        } else {
            first = std::max<int64_t>(first, x0 - (width_ - 1));
            last = std::min<int64_t>(last, x0 + 1);
        }
        for (int64_t i = first; i < last; ++i) {
            // The division truncates toward zero, and the ±|dx| term makes the result dy·i/|dx|
            // rounded half away from zero. For dx = 4 and dy = 1: at i = 1, 6/8 gives 0; at i = 2,
            // 8/8 gives 1.
            int64_t num = dy * i * 2 + std::llabs(dx) * (dy > 0 ? 1 : -1);  // rounded y offset
            Plot(x0 + step * i, y0 + num / (2 * std::llabs(dx)), colour);
        }
    } else {
        const int64_t step = dy > 0 ? 1 : -1;
        int64_t first = 0, last = std::llabs(dy);
        if (step > 0) {
            first = std::max<int64_t>(first, -y0);
            last = std::min<int64_t>(last, height_ - y0);
        } else {
            first = std::max<int64_t>(first, y0 - (height_ - 1));
            last = std::min<int64_t>(last, y0 + 1);
        }
        for (int64_t i = first; i < last; ++i) {
            int64_t num = dx * i * 2 + std::llabs(dy) * (dx > 0 ? 1 : -1);
            Plot(x0 + num / (2 * std::llabs(dy)), y0 + step * i, colour);
        }
    }
}

}  // namespace tq
