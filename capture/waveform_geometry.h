#pragma once
// Geometry of the waveform view: the zoom table, the mapping between ticks and pixel columns, the
// rows of the ten bands (band 0 at the bottom), the ruler and its labels, the labels written over
// intervals and decode rows, the mode hot spots, the scroll range, the wheel zoom and the hint.
// Pure functions: the window draws and reacts with them and decides none of these rules itself.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "misc/tri_text.h"
#include "pd/decode_lists.h"

namespace tq {

class CaptureSlots;
struct TCaptureRecord;

// ---- Zoom ----------------------------------------------------------------------------------------

struct ZoomItem {
    std::string_view Text;  // the item text of the zoom box
    int32_t TicksPerPixel;
};
inline constexpr int kZoomItemCount = 30;
inline constexpr int kDefaultZoomItem = 6;  // selected at start-up and by "原始大小"
extern const std::array<ZoomItem, kZoomItemCount> ZoomTable;

// Ticks per pixel of a zoom item; an item outside the table is taken as the nearest one.
int32_t ZoomOfItem(int item);
// The item after one step in (towards item 0) or out (towards the last item); the same item at the end.
int ZoomItemIn(int item);
int ZoomItemOut(int item);

// ---- Ticks and columns ---------------------------------------------------------------------------

inline constexpr int kViewLeftMargin = 10;  // column of tick 0 at scroll position 0
inline constexpr int32_t kMarkerStartTick = -5;

// Column of a tick: tick / zoom - position + 10, the division truncating toward zero.
inline int64_t TickToX(int64_t tick, int32_t zoom, int64_t position) {
    return tick / zoom - position + kViewLeftMargin;
}
// Tick under a column: zoom * (x + position - 10).
inline int64_t TickAtX(int64_t x, int32_t zoom, int64_t position) {
    return static_cast<int64_t>(zoom) * (x + position - kViewLeftMargin);
}
// A tick clamped into the int32 range the markers and the cut keep.
int32_t SaturateTick(int64_t tick);

// ---- Bands ---------------------------------------------------------------------------------------

inline constexpr int kBandHeight = 158;
inline constexpr int kBandBottomMargin = 10;  // rows below band 0
inline constexpr int kBandCount = 10;

// First and last row of band b in a bitmap of the given height.
inline int BandTop(int height, int band) {
    return height - 168 - kBandHeight * band;
}
inline int BandBottom(int height, int band) {
    return height - kBandBottomMargin - kBandHeight * band;
}
// Bands 0 .. n-1 have their bottom row on the bitmap (at most ten).
int VisibleBandCount(int height);
// Whether band b is one of the ten and its bottom row lies on the bitmap.
bool BandOnBitmap(int height, int band);
// Band under a row: (height - 10 - y) / 158 truncated toward zero, so the strip below band 0 is band 0.
inline int HitBand(int height, int y) {
    return (height - kBandBottomMargin - y) / kBandHeight;
}

// Rows inside a band, relative to its top row.
inline constexpr int kRulerLabelRow = -2;
inline constexpr int kRulerTickTopRow = 8;
inline constexpr int kRulerLineRow = 12;
inline constexpr int kLevelHighRow = 14;
inline constexpr int kLevelLowRow = 26;
inline constexpr int kDecodeRowsTop = 28;
inline constexpr int kVbusZeroRow = 150;
inline constexpr int kVbusScaleLabelRow = 145;
inline constexpr int kVbusScaleLabelColumn = 2;
// Row of a VBUS value in mV, relative to the band top: 0 V at 150, 2 pixels per volt.
inline int VbusRow(int32_t millivolts) {
    return kVbusZeroRow - millivolts * 40 / 20000;
}
// The VBUS scale: label k (0..4) at rows 145 - 10 k; lines at 150 - 10 k (k = 0 solid, else dotted).
inline constexpr std::array<std::string_view, 5> VbusScaleLabels = {" 0", " 5", "10", "15", "20"};
inline constexpr int kVbusScaleStep = 10;
inline constexpr int kVbusScaleDotPitch = 5;

// Mode hot spot of a band: columns 2..17, rows top+1 .. top+16.
bool InModeHotSpot(int height, int band, int x, int y);

// ---- Ruler ---------------------------------------------------------------------------------------

struct RulerMark {
    int X = 0;           // column of the tick
    bool Major = false;  // every 50 pixels of content: 2 pixels wide and labelled
    int64_t Tick = 0;    // time at the tick (meaningful for major ticks)
};
// Ticks every 10 pixels across the width: p = -(position mod 50), p + 10, ... while p < width,
// drawn at column p + 10; major when p + position is a multiple of 50.
std::vector<RulerMark> RulerMarks(int width, int64_t position, int32_t zoom);
// "0" at tick 0, whole tenths of a microsecond / 10 + "us" below 1 ms, else milliseconds "#.##" + "ms".
std::string RulerLabel(int64_t tick);
// Left column of a ruler label centred on its tick at 6 pixels per character.
inline int64_t RulerLabelX(int tickX, std::string_view label) {
    return tickX - (6 * static_cast<int64_t>(label.size())) / 2;
}

// ---- Interval duration labels --------------------------------------------------------------------

enum class IntervalLabelFont { None, Text6x8, Digits5x6 };
struct IntervalLabel {
    IntervalLabelFont Font = IntervalLabelFont::None;
    std::string Text;     // "1.00ms" (6 x 8 font) or the whole microseconds "999" (5 x 6 digits)
    int64_t X = 0;        // left column of Text
    int Row = 0;          // top row of Text, relative to the band top
    int TenthsDigit = 0;  // digit fonts only: the tenths digit, drawn at TenthsX
    int64_t TenthsX = 0;
    int64_t PointX = 0;  // digit fonts only: the decimal point, one pixel at (PointX, band top + PointRow)
    int PointRow = 0;
};
// The label of an interval of `duration` ticks between the (clamped) columns x0 and x1; Font is None
// when it does not fit between them.
IntervalLabel IntervalDurationLabel(int32_t duration, int64_t x0, int64_t x1);

// ---- Decode rows ---------------------------------------------------------------------------------

inline constexpr int kDecodeRowCount = 5;
// Top and bottom of the five rows relative to the decode rows' top (the rectangle's bottom edge
// row is exclusive, as a rectangle's right and bottom edges are).
inline constexpr std::array<int, kDecodeRowCount> DecodeRowTop = {0, 13, 28, 43, 58};
inline constexpr std::array<int, kDecodeRowCount> DecodeRowBottom = {14, 29, 44, 59, 74};

// A bit cell's 0 or 1 is written when the cell is wider than 7 pixels inside its outline.
inline bool BitLabelFits(int64_t x0, int64_t x1) {
    return x1 - x0 - 1 > 6;
}
inline int64_t BitLabelX(int64_t x0, int64_t x1) {
    return (x0 + x1) / 2 - 3;
}
// A label of rows 2 to 5 is written when its text is narrower than the box inside its outline.
inline bool SegmentLabelFits(int textWidth, int64_t x0, int64_t x1) {
    return textWidth < x1 - x0 - 1;
}
inline int64_t CentredLabelX(int64_t x0, int64_t x1, int textWidth) {
    return (x0 + x1) / 2 - textWidth / 2;
}
// Packet labels: number "-" TypeName "-" Description, without the description for a message without
// data objects whose header type is 1; the short form is number "-" TypeName.
std::string PacketLabel(int number, const TPdPacket& packet);
std::string PacketShortLabel(int number, const TPdPacket& packet);

// ---- Measurement and hint ------------------------------------------------------------------------

// The hint's last line: the number of levels in the band, after this caption.
inline constexpr TriText kEdgeCountText = {"电平数量:", "電平數量:", "Edges: "};
// |a - b| ticks as microseconds with one decimal: "12.5us".
std::string MarkerDistanceText(int32_t markerA, int32_t markerB);
// The hint of a band at a tick: "CC1", the VBUS sample there ("\nVbus: 5.00V") when there is one,
// "\nA-B: " with the marker distance, and "\n电平数量:" with the slot's edge count.
std::string BandHintText(const TCaptureRecord& slot, int64_t tick, int32_t markerA, int32_t markerB);

// ---- Scroll range and zoom about a point ---------------------------------------------------------

struct ScrollRange {
    int64_t Max = 0;       // content width in pixels (at least the page)
    int PageSize = 0;      // the bitmap width
    int LargeChange = 0;   // half a page
    int SmallChange = 0;   // a twentieth of a page
    int64_t Position = 0;  // left edge, pixels of content, within 0 .. Max - PageSize
    int32_t Tag = 1;       // the zoom in force; Position * Tag is the tick at the left edge
};
// The last edge time of the longest capture in the slots (0 when all are empty).
int32_t LongestCaptureDuration(const CaptureSlots& slots);
// The scroll bar for a zoom and a bitmap width, put at the tick offset.
ScrollRange ComputeScrollRange(int32_t longestDuration, int width, int32_t zoom, int64_t tickOffset);

struct WheelZoom {
    bool Changed = false;
    int Item = 0;            // the new zoom item
    int64_t TickOffset = 0;  // to hand to the scroll range: the tick under the point stays under it
};
// A wheel step at column x: towards the user zooms out, away zooms in; nothing at the table's ends.
WheelZoom ZoomAboutColumn(int item, bool towardsUser, int x, int64_t position);

// ---- Colours -------------------------------------------------------------------------------------

// The edge colour of the oscilloscope style: per channel 3/4 of the background plus 1/4 of the wave.
TColour DimmedEdgeColour(TColour background, TColour wave);

}  // namespace tq
