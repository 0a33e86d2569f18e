/*
 * Pure geometry and text formatting for the waveform view, with no shared state. Ticks and columns
 * convert through the zoom in force. The number texts share HundredthsText, which rounds
 * ten-thousandths to hundredths. ZoomAboutColumn yields a tick offset that ComputeScrollRange
 * turns back into a clamped scroll position.
 */
#include "capture/waveform_geometry.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

#include "capture/capture_slots.h"

namespace tq {

// TicksPerPixel grows with the item, so stepping towards item 0 magnifies.
const std::array<ZoomItem, kZoomItemCount> ZoomTable = {{
    {"20倍", 1},        {"10倍", 2},         {"6.6倍", 3},        {"4.0倍", 5},         {"2.5倍", 8},
    {"1.66倍", 12},     {"1.33倍", 15},      {"1倍", 20},         {"0.66倍", 30},       {"0.4倍", 50},
    {"0.26倍", 75},     {"0.2倍", 100},      {"0.13倍", 150},     {"0.1倍", 200},       {"0.06倍", 300},
    {"0.04倍", 500},    {"0.026倍", 750},    {"0.02倍", 1000},    {"0.013倍", 1500},    {"0.01倍", 2000},
    {"0.006倍", 3000},  {"0.004倍", 5000},   {"0.0026倍", 7500},  {"0.002倍", 10000},   {"0.0013倍", 15000},
    {"0,001倍", 20000}, {"0.0006倍", 30000}, {"0.0004倍", 50000}, {"0.00026倍", 75000}, {"0.0002倍", 100000},
}};

int32_t ZoomOfItem(int item) {
    // Items out of range clamp: -3 gives 1 tick per pixel, 99 gives 100000.
    return ZoomTable[std::clamp(item, 0, kZoomItemCount - 1)].TicksPerPixel;
}
int ZoomItemIn(int item) {
    return item > 0 ? item - 1 : item;
}
int ZoomItemOut(int item) {
    return item < kZoomItemCount - 1 ? item + 1 : item;
}

int32_t SaturateTick(int64_t tick) {
    return static_cast<int32_t>(
        std::clamp<int64_t>(tick, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

int VisibleBandCount(int height) {
    int n = 0;
    while (n < kBandCount && BandBottom(height, n) >= 0) ++n;
    return n;
}

bool BandOnBitmap(int height, int band) {
    return band >= 0 && band < kBandCount && BandBottom(height, band) >= 0;
}

bool InModeHotSpot(int height, int band, int x, int y) {
    int top = BandTop(height, band);
    return x >= 2 && x <= 17 && y >= top + 1 && y <= top + 16;
}

std::vector<RulerMark> RulerMarks(int width, int64_t position, int32_t zoom) {
    std::vector<RulerMark> marks;
    // Starting at -(position % 50) makes p + position a multiple of 10: position 73 gives p = -23,
    // X = -13, a major mark for 50 * zoom; the next major is p = 27.
    for (int64_t p = -(position % 50); p < width; p += 10) {
        RulerMark m;
        m.X = static_cast<int>(p + kViewLeftMargin);
        m.Major = (p + position) % 50 == 0;
        m.Tick = (p + position) * zoom;
        marks.push_back(m);
    }
    return marks;
}

// A count of ten-thousandths (ticks are ten-thousandths of a millisecond) as a number with two
// decimals ("0.00") or with at most two and no trailing zeros ("#.##"). The hundredths are rounded
// half up in decimal, so 11,250 ticks give 1.13.
static std::string HundredthsText(int64_t tenThousandths, bool keepTwoDecimals) {
    bool negative = tenThousandths < 0;
    // Rounds the magnitude and adds the sign back; 12,000 gives 120 hundredths, written 1.20 or
    // 1.2.
    int64_t hundredths = (std::llabs(tenThousandths) + 50) / 100;
    std::string text = std::to_string(hundredths / 100);
    int64_t fraction = hundredths % 100;
    if (keepTwoDecimals) {
        text += '.';
        text += static_cast<char>('0' + fraction / 10);
        text += static_cast<char>('0' + fraction % 10);
    } else if (fraction != 0) {
        text += '.';
        text += static_cast<char>('0' + fraction / 10);
        if (fraction % 10 != 0) text += static_cast<char>('0' + fraction % 10);
    }
    return negative ? "-" + text : text;
}

std::string RulerLabel(int64_t tick) {
    if (tick == 0) return "0";
    // Whole microseconds, truncated: 2,500 gives 250us, and negative ticks also land here; 12,500
    // gives 1.25ms.
    if (tick < 10000) return std::to_string(tick / 10) + "us";
    return HundredthsText(tick, false) + "ms";
}

IntervalLabel IntervalDurationLabel(int32_t duration, int64_t x0, int64_t x1) {
    IntervalLabel label;
    const int64_t room = x1 - x0 - 2;
    const int64_t middle = (x0 + x1) / 2;
    if (duration >= 10000) {
        std::string text = HundredthsText(duration, true) + "ms";
        // Six pixels per character less four: 1.00ms is 32 wide and needs room over 32.
        int64_t width = 6 * static_cast<int64_t>(text.size()) - 4;
        if (width < room) {
            label.Font = IntervalLabelFont::Text6x8;
            label.X = middle - width / 2;
            label.Row = 16;
            label.Text = std::move(text);
        }
        return label;
    }
    std::string text = std::to_string(duration / 10);
    // Five pixels per digit plus 8 for point and tenths: 1234 gives 123, v = 23, left = middle -
    // 9, point at left + 15, tenths 4 at left + 18.
    int64_t v = 5 * static_cast<int64_t>(text.size()) + 8;
    if (v < room) {
        int64_t left = middle - v / 2 + 2;
        label.Font = IntervalLabelFont::Digits5x6;
        label.Text = std::move(text);
        label.X = left;
        label.Row = 17;
        // abs keeps the tenths digit in 0..9 when a negative duration leaves a negative remainder.
        label.TenthsDigit = std::abs(duration % 10);
        label.TenthsX = left + v - 5;
        label.PointX = left + v - 8;
        label.PointRow = 22;
    }
    return label;
}

std::string PacketShortLabel(int number, const TPdPacket& packet) {
    return std::to_string(number) + "-" + packet.TypeName;
}

std::string PacketLabel(int number, const TPdPacket& packet) {
    std::string text = PacketShortLabel(number, packet);
    const bool controlTypeOne = packet.Is(TPdMessageType::GoodCrc);
    if (!controlTypeOne) text += "-" + packet.Description;
    return text;
}

std::string MarkerDistanceText(int32_t markerA, int32_t markerB) {
    // Taken in 64 bits because two int32 markers can lie up to 2^32 - 1 apart; 125 ticks give
    // 12.5us.
    int64_t distance = std::llabs(static_cast<int64_t>(markerA) - markerB);
    return std::to_string(distance / 10) + "." + std::to_string(distance % 10) + "us";
}

std::string BandHintText(const TCaptureRecord& slot, int64_t tick, int32_t markerA, int32_t markerB) {
    std::string hint = "CC" + std::to_string(static_cast<int64_t>(slot.Header.CcLine) + 1);
    // The VBUS line appears only for a non-negative tick with a sample at tick /
    // kTicksPerVbusSample.
    if (tick >= 0 && tick / kTicksPerVbusSample < slot.VbusCount()) {
        int64_t millivolts = slot.VbusSamples[tick / kTicksPerVbusSample];
        // Millivolts times ten are ten-thousandths of a volt: 5,000 mV gives 5.00V.
        hint += "\nVbus: " + HundredthsText(millivolts * 10, true) + "V";
    }
    hint += "\nA-B: " + MarkerDistanceText(markerA, markerB);
    hint += "\n" + Pick(kEdgeCountText) + std::to_string(slot.EdgeCount());
    return hint;
}

int32_t LongestCaptureDuration(const CaptureSlots& slots) {
    int32_t longest = 0;
    for (int i = 0; i < kSlotCount; ++i) longest = std::max(longest, slots[i].Duration());
    return longest;
}

ScrollRange ComputeScrollRange(int32_t longestDuration, int width, int32_t zoom, int64_t tickOffset) {
    ScrollRange r;
    r.LargeChange = width / 2;
    r.SmallChange = width / 20;
    r.Tag = zoom;
    r.PageSize = width;
    // One page is added so the last edge can reach the left margin: 1,000,000 ticks at zoom 15 on
    // 800 columns give Max 67,466 and positions up to 66,666.
    int64_t content = static_cast<int64_t>(longestDuration) / zoom + width;
    r.Max = content > width ? content : width;
    r.Position = std::clamp<int64_t>(tickOffset / zoom, 0, std::max<int64_t>(0, r.Max - r.PageSize));
    return r;
}

WheelZoom ZoomAboutColumn(int item, bool towardsUser, int x, int64_t position) {
    WheelZoom w;
    w.Item = towardsUser ? ZoomItemOut(item) : ZoomItemIn(item);
    w.Changed = w.Item != item;
    if (!w.Changed) return w;
    int64_t tick = TickAtX(x, ZoomOfItem(item), position);
    int32_t newZoom = ZoomOfItem(w.Item);
    // Solves TickToX(tick, newZoom, p) = x for p: zoom 15 to 20 at x = 110, position 1000 gives
    // tick 16,500, position 725 and offset 14,500, which ComputeScrollRange divides back exactly.
    int64_t newPosition = tick / newZoom - x + kViewLeftMargin;
    w.TickOffset = newPosition * newZoom;
    return w;
}

TColour DimmedEdgeColour(TColour background, TColour wave) {
    TColour result = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        int bg = (background >> shift) & 0xFF;
        int fg = (wave >> shift) & 0xFF;
        // Each low byte is mixed on its own and the top byte dropped: background 0 with wave
        // 0x00FFFF gives 0x003F3F.
        result |= (3 * bg / 4 + fg / 4) << shift;
    }
    return result;
}

}  // namespace tq
