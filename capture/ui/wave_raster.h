#pragma once
// Pixel drawing on the waveform bitmap (a 32-bit RGB QImage) with the conventions of the view:
// a line from (x0, y0) to (x1, y1) sets its first pixel and stops before its last one; a 2-pixel
// line at row y covers rows y - 1 and y (at column x, columns x - 1 and x); a rectangle from
// (left, top) to (right, bottom) covers the columns left .. right - 1 and rows top .. bottom - 1,
// its outline on the outermost of them. Everything is clipped to the bitmap.
#include <QImage>

#include <cstdint>

#include "misc/colour.h"

namespace tq {

// 0x00BBGGRR to the bitmap's 0xFFRRGGBB.
inline uint32_t ToRgb32(TColour c) {
    return 0xFF000000u | (uint32_t(c) & 0xFF) << 16 | (uint32_t(c) & 0xFF00) | (uint32_t(c) >> 16 & 0xFF);
}

class WaveRaster {
public:
    explicit WaveRaster(QImage& image);  // Format_RGB32

    int Width() const { return width_; }
    int Height() const { return height_; }

    void Fill(uint32_t colour);
    void Plot(int64_t x, int64_t y, uint32_t colour) {
        if (x >= 0 && y >= 0 && x < width_ && y < height_) row(static_cast<int>(y))[x] = colour;
    }
    // Columns from x0 towards x1 (x1 itself excluded) on row y.
    void HorizontalLine(int64_t x0, int64_t x1, int64_t y, uint32_t colour);
    // Rows from y0 towards y1 (y1 itself excluded) in column x.
    void VerticalLine(int64_t x, int64_t y0, int64_t y1, uint32_t colour);
    // Any line, its last pixel excluded.
    void Line(int64_t x0, int64_t y0, int64_t x1, int64_t y1, uint32_t colour);
    // Columns left .. right - 1, rows top .. bottom - 1.
    void FillRect(int64_t left, int64_t top, int64_t right, int64_t bottom, uint32_t colour);
    // Outline on the border of [left, right) x [top, bottom), filled inside.
    void Rectangle(int64_t left, int64_t top, int64_t right, int64_t bottom, uint32_t outline, uint32_t fill);
    // A dotted column from y0 towards y1 (excluded): three pixels set, three left alone.
    void DottedVerticalLine(int64_t x, int64_t y0, int64_t y1, uint32_t colour);

private:
    uint32_t* row(int y) { return reinterpret_cast<uint32_t*>(bits_ + static_cast<qsizetype>(y) * stride_); }

    uchar* bits_;
    qsizetype stride_;
    int width_;
    int height_;
};

}  // namespace tq
