// Pixels of WaveBitmap where the view's geometry fixes them: band rows, ruler and its labels, the
// two bitmap fonts of the interval labels, levels and edges of both wave styles, decode-row label
// fitting, the VBUS curve and the measurement lines.
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QPainter>
#include <QStaticText>

#include <climits>
#include <cstring>
#include <set>
#include <utility>
#include <vector>

#include "capture/capture_slots.h"
#include "capture/ui/wave_bitmap.h"
#include "capture/ui/wave_raster.h"
#include "capture/waveform_fonts.h"
#include "capture/waveform_geometry.h"

namespace tq {
namespace {

using Pixel = std::pair<int, int>;

class WaveBitmapTest : public ::testing::Test {
protected:
    static constexpr int kWidth = 800;
    static constexpr int kHeight = 591;

    WaveBitmapTest() { bitmap.Resize(QSize(kWidth, kHeight)); }

    void Render() { bitmap.Render(captureSlots, view, settings); }
    uint32_t At(int x, int y) const { return bitmap.Image().pixel(x, y); }
    bool Is(int x, int y, TColour c) const { return At(x, y) == ToRgb32(c); }
    int Top(int band) const { return BandTop(kHeight, band); }

    // Pixels of colour c inside [x0, x1) x [y0, y1).
    std::set<Pixel> PixelsOf(TColour c, int x0, int y0, int x1, int y1) const {
        std::set<Pixel> found;
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
                if (Is(x, y, c)) found.insert({x, y});
            }
        }
        return found;
    }

    // Whether the rectangle holds exactly what `draw` paints onto the same background.
    template <class Draw>
    bool RegionMatches(QRect region, Draw draw) const {
        QImage reference(bitmap.Image().size(), QImage::Format_RGB32);
        reference.fill(QColor(ToRgb32(settings.Background)));
        {
            QPainter painter(&reference);
            draw(painter);
        }
        for (int y = region.top(); y <= region.bottom(); ++y) {
            for (int x = region.left(); x <= region.right(); ++x) {
                if (reference.pixel(x, y) != bitmap.Image().pixel(x, y)) {
                    ADD_FAILURE() << "differs at " << x << "," << y;
                    return false;
                }
            }
        }
        return true;
    }

    // A slot holding the given edge times (RawData one byte, so the slot is not empty).
    void SetEdges(int slot, std::vector<int32_t> edges, uint8_t startLevel = 0) {
        captureSlots[slot].EdgeTimes = std::move(edges);
        captureSlots[slot].Header.StartLevel = startLevel;
        captureSlots[slot].RawData = {1};
    }

    CaptureSlots captureSlots;
    WaveViewState view;
    WaveDisplaySettings settings;  // black, yellow wave, aqua text, teal ruler, red markers
    WaveBitmap bitmap;
};

TEST_F(WaveBitmapTest, EmptySlotsDrawOnlyTheRulerAndVbusScaleOfTheVisibleBands) {
    Render();
    ASSERT_EQ(VisibleBandCount(kHeight), 4);  // band 3 runs from row -51 to row 107
    for (int band = 0; band < 3; ++band) {
        const int t = Top(band);
        for (int x : {0, 399, kWidth - 1}) {
            EXPECT_TRUE(Is(x, t + 11, settings.Ruler) && Is(x, t + 12, settings.Ruler))
                << band << " ruler " << x;
            EXPECT_TRUE(Is(x, t + 150, settings.Ruler)) << band << " 0 V line " << x;
        }
        EXPECT_FALSE(Is(3, t + 13, settings.Ruler));
        // Dotted rows at 5, 10, 15 and 20 V: one pixel every 5 columns from column 0.
        for (int k = 1; k <= 4; ++k) {
            const int row = t + 150 - 10 * k;
            EXPECT_TRUE(Is(400, row, settings.Ruler)) << band << " " << k;
            EXPECT_FALSE(Is(401, row, settings.Ruler)) << band << " " << k;
            EXPECT_EQ(PixelsOf(settings.Ruler, 30, row, 60, row + 1).size(), 6u);
        }
        // Nothing of the wave, decode rows or curve.
        EXPECT_TRUE(PixelsOf(settings.Wave, 0, t, kWidth, t + 158).empty()) << band;
    }
    EXPECT_TRUE(Is(200, Top(3) + 150, settings.Ruler));  // what is on the bitmap of band 3

    settings.ShowRuler = false;
    Render();
    EXPECT_EQ(PixelsOf(settings.Background, 0, 0, kWidth, kHeight).size(), size_t(kWidth) * kHeight);
}

TEST_F(WaveBitmapTest, OnlyBandsWhoseBottomRowIsOnTheBitmapAreDrawn) {
    struct Case {
        int height;
        int rulerRow;  // row of band 0's ruler line, -1 when nothing is drawn
    };
    // 10 rows hold band 0's bottom row, but everything it draws lies above the bitmap.
    for (Case c : {Case{9, -1}, Case{10, -1}, Case{168, 12}, Case{200, 44}}) {
        bitmap.Resize(QSize(100, c.height));
        Render();
        std::set<Pixel> ruler = PixelsOf(settings.Ruler, 0, 0, 100, c.height);
        if (c.rulerRow < 0) {
            EXPECT_TRUE(ruler.empty()) << c.height;
        } else {
            EXPECT_TRUE(Is(50, c.rulerRow, settings.Ruler)) << c.height;
        }
    }
    bitmap.Resize(QSize(100, 168 + 158));
    Render();
    EXPECT_TRUE(Is(50, 12, settings.Ruler));        // band 1
    EXPECT_TRUE(Is(50, 158 + 12, settings.Ruler));  // band 0
}

TEST_F(WaveBitmapTest, RulerTicksAndLabelsAtTwentyTicksPerPixel) {
    view.ZoomItem = 7;  // 20 ticks per pixel: 100us every 50 pixels
    view.Position = 0;
    Render();
    const int t = Top(0);
    // Minor ticks: 1 pixel, rows top+9 .. top+12; major ticks 2 pixels wide.
    for (int x : {20, 30, 40}) {
        EXPECT_TRUE(Is(x, t + 9, settings.Ruler)) << x;
        EXPECT_FALSE(Is(x, t + 8, settings.Ruler)) << x;
        EXPECT_FALSE(Is(x - 1, t + 9, settings.Ruler)) << x;
    }
    for (int x : {60, 110, 510}) {
        EXPECT_TRUE(Is(x, t + 9, settings.Ruler) && Is(x - 1, t + 9, settings.Ruler)) << x;
        EXPECT_FALSE(Is(x + 1, t + 9, settings.Ruler)) << x;
    }
    // Labels 0, 100us and 1ms, centred on their ticks at 6 pixels a character, in the text colour.
    const QFont font = WaveCanvasFont();
    const int ascent = QFontMetrics(font).ascent();
    for (auto [x, text] : {std::pair{10, "0"}, std::pair{60, "100us"}, std::pair{510, "1ms"}}) {
        const int left = x - 3 * static_cast<int>(std::strlen(text));
        const int width = QFontMetrics(font).horizontalAdvance(QString::fromLatin1(text));
        EXPECT_FALSE(PixelsOf(settings.Text, left, t - 2, left + width, t + 8).empty()) << text;
        EXPECT_TRUE(RegionMatches(QRect(left - 4, t - 1, width + 8, 9), [&](QPainter& p) {
            p.setFont(font);
            p.setPen(QColor(ToRgb32(settings.Text)));
            p.drawText(QPoint(left, t - 2 + ascent), QString::fromLatin1(text));
        })) << text;
    }
}

TEST_F(WaveBitmapTest, IntervalLabelsInBothBitmapFonts) {
    view.ZoomItem = 9;                    // 50 ticks per pixel
    SetEdges(0, {0, 100, 10100, 10200});  // an interval of 10,000 ticks from column 12 to 212
    SetEdges(1, {0, 100, 10099, 10200});  // one of 9,999 ticks from column 12 to 211
    Render();

    std::set<Pixel> expected;
    auto plot = [&](int64_t x, int64_t y) { expected.insert({static_cast<int>(x), static_cast<int>(y)}); };
    const int t0 = Top(0);
    DrawText6x8("1.00ms", 112 - 16, t0 + 16, plot);
    EXPECT_EQ(PixelsOf(settings.Text, 13, t0 + 13, 211, t0 + 26), expected);

    expected.clear();
    const int t1 = Top(1);
    const int left = 111 - 23 / 2 + 2;
    DrawDigits5x6("999", left, t1 + 17, plot);
    DrawDigits5x6("9", left + 18, t1 + 17, plot);
    plot(left + 15, t1 + 22);
    EXPECT_EQ(PixelsOf(settings.Text, 13, t1 + 13, 210, t1 + 26), expected);
    // The short intervals beside them (2 pixels) have no room for a label.
    EXPECT_TRUE(PixelsOf(settings.Text, 0, t1 + 13, 12, t1 + 26).empty());
}

TEST_F(WaveBitmapTest, LevelsAndEdgesOfBothWaveStyles) {
    view.ZoomItem = 9;                      // 50 ticks per pixel
    SetEdges(0, {0, 1000, 2000, 3000}, 0);  // low 10..30, high 30..50, low 50..70
    const int t = Top(0);
    struct Style {
        int style;
        TColour edge;
        bool wide;
    };
    for (Style s : {Style{kWaveStyleScope, DimmedEdgeColour(settings.Background, settings.Wave), true},
                    Style{kWaveStylePlain, settings.Wave, false}}) {
        settings.WaveStyle = s.style;
        Render();
        // Level 0 at row top+26 (and 25 when wide) from x0 up to x1, which is excluded.
        EXPECT_TRUE(Is(11, t + 26, settings.Wave));
        EXPECT_EQ(Is(11, t + 25, settings.Wave), s.wide);
        EXPECT_TRUE(Is(29, t + 26, settings.Wave));
        // Rising edge at column 30 from row top+26 up to top+15; then level 1 at top+14 (and 13).
        EXPECT_TRUE(Is(30, t + 26, s.edge) || Is(30, t + 26, settings.Wave));
        for (int y = t + 15; y < t + 26; ++y) EXPECT_TRUE(Is(30, y, s.edge)) << s.style << " " << y;
        EXPECT_TRUE(Is(30, t + 14, settings.Wave));
        EXPECT_EQ(Is(45, t + 13, settings.Wave), s.wide);
        EXPECT_FALSE(Is(45, t + 12, settings.Wave));
        // Falling edge at column 50 from top+14 down to top+25, whose last row the wide level covers.
        for (int y = t + 15; y < t + 25; ++y) EXPECT_TRUE(Is(50, y, s.edge)) << s.style << " " << y;
        EXPECT_TRUE(Is(50, t + 25, s.wide ? settings.Wave : s.edge));
        EXPECT_TRUE(Is(50, t + 26, settings.Wave));
        EXPECT_FALSE(Is(70, t + 26, settings.Wave));  // the capture ends at column 70
    }
}

TEST_F(WaveBitmapTest, TimesThatGoBackAreDrawnOneByOne) {
    view.ZoomItem = 9;  // 50 ticks per pixel
    // A damaged capture: time runs back from column 30 to 20, and wraps past 2^31 in band 1.
    SetEdges(0, {0, 1000, 500, 2000}, 0);
    SetEdges(1, {0, 1000, INT32_MAX - 5, INT32_MIN + 5, 3000}, 0);
    Render();
    const int t = Top(0);
    EXPECT_TRUE(Is(15, t + 26, settings.Wave));  // interval 0: low, columns 10..29
    EXPECT_TRUE(Is(25, t + 14, settings.Wave));  // interval 1: high, from 30 back to 21
    EXPECT_TRUE(Is(40, t + 26, settings.Wave));  // interval 2: low, columns 20..49
    EXPECT_TRUE(Is(15, Top(1) + 26, settings.Wave));
}

TEST_F(WaveBitmapTest, DecodeRowBoxesAndLabelFitting) {
    view.ZoomItem = 0;  // one tick per pixel: ticks are columns - 10
    const QFont rowFont = LabelRowFont();
    const std::string text = "SYNC1";
    const int w = QFontMetrics(rowFont).horizontalAdvance(QString::fromStdString(text));
    // Two symbols: the first has one pixel more room than the label needs, the second none.
    TDecodeLists& lists = captureSlots[0].DecodeLists;
    lists.Symbols.push_back({0, w + 2, 0x43DC4D, text, -24});
    lists.Symbols.push_back({200, 200 + w + 1, 0x43DC4D, text, -24});
    lists.Bits.push_back({400, 408, 1});  // 8 columns: its 1 is written
    lists.Bits.push_back({0, 0, -1});     // invalid: never painted
    lists.Bits.push_back({420, 427, 0});  // 7 columns: no room
    Render();

    const int rowsTop = Top(0) + kDecodeRowsTop;
    const int symbolTop = rowsTop + 13;
    // Box from (x0, top) to (x1 + 1, bottom): outline in the ruler colour, filled with the item's.
    EXPECT_TRUE(Is(10, symbolTop, settings.Ruler));
    EXPECT_TRUE(Is(10 + w + 2, symbolTop + 15, settings.Ruler));
    EXPECT_FALSE(Is(10 + w + 3, symbolTop + 5, settings.Ruler));
    EXPECT_TRUE(Is(11, symbolTop + 14, 0x43DC4D));
    EXPECT_TRUE(Is(11, symbolTop + 15, settings.Ruler));

    auto textInside = [&](int x0, int x1, int top, int bottom) {
        int n = 0;
        for (int y = top + 1; y < bottom - 1; ++y) {
            for (int x = x0 + 1; x < x1; ++x) n += !Is(x, y, 0x43DC4D) && !Is(x, y, settings.AnalysisBar);
        }
        return n;
    };
    EXPECT_GT(textInside(10, 10 + w + 2, symbolTop, symbolTop + 16), 0);
    EXPECT_EQ(textInside(210, 210 + w + 1, symbolTop, symbolTop + 16), 0);
    const int x0 = 10, x1 = 10 + w + 2;
    EXPECT_TRUE(RegionMatches(QRect(x0 + 1, symbolTop + 1, x1 - x0 - 1, 14), [&](QPainter& p) {
        p.fillRect(QRect(x0 + 1, symbolTop + 1, x1 - x0 - 1, 14), QColor(ToRgb32(0x43DC4D)));
        p.setFont(rowFont);
        p.setPen(QColor(ToRgb32(settings.Text)));
        p.drawStaticText(QPointF(CentredLabelX(x0, x1, w), symbolTop + 1),
                         QStaticText(QString::fromStdString(text)));
    }));

    EXPECT_GT(textInside(410, 418, rowsTop, rowsTop + 14), 0);
    EXPECT_EQ(textInside(430, 437, rowsTop, rowsTop + 14), 0);
    EXPECT_TRUE(Is(410, rowsTop, settings.Ruler));
    EXPECT_TRUE(Is(417, rowsTop + 12, settings.AnalysisBar));
}

TEST_F(WaveBitmapTest, PacketLabelFallsBackToTheShortForm) {
    view.ZoomItem = 0;
    const QFont rowFont = LabelRowFont();
    TPdPacket packet;
    packet.TypeName = "Accept";
    packet.Description = "a long description that cannot fit";
    packet.SetHeader(0x0043);
    const QString shortText = QStringLiteral("1-Accept");
    const int w = QFontMetrics(rowFont).horizontalAdvance(shortText);
    packet.StartTick = 0;
    packet.EndTick = w + 4;
    captureSlots[0].DecodeLists.Packets.push_back(packet);
    Render();
    const int top = Top(0) + kDecodeRowsTop + 58;
    const int x0 = 10, x1 = 10 + w + 4;
    EXPECT_TRUE(RegionMatches(QRect(x0 + 1, top + 1, x1 - x0 - 1, 14), [&](QPainter& p) {
        p.fillRect(QRect(x0 + 1, top + 1, x1 - x0 - 1, 14), QColor(ToRgb32(packet.Colour)));
        p.setFont(rowFont);
        p.setPen(QColor(ToRgb32(settings.Text)));
        p.drawStaticText(QPointF(CentredLabelX(x0, x1, w), top + 1), QStaticText(shortText));
    }));
}

TEST_F(WaveBitmapTest, VbusCurve) {
    view.ZoomItem = 23;  // 10,000 ticks per pixel: one sample per column
    captureSlots[0].EdgeTimes = {0};
    captureSlots[0].VbusSamples = {5000, 5000, 20000, 20000};
    Render();
    const int t = Top(0);
    EXPECT_TRUE(Is(10, t + 140, settings.Wave));  // 5 V: 10 rows above the 0 V line
    EXPECT_TRUE(Is(11, t + 140, settings.Wave));
    EXPECT_TRUE(Is(12, t + 110, settings.Wave) || Is(12, t + 111, settings.Wave));  // 20 V
    EXPECT_FALSE(Is(13, t + 110, settings.Wave));  // the last sample ends the curve
}

TEST_F(WaveBitmapTest, MarkerLinesOnlyInMeasurementMode) {
    view.ZoomItem = 7;    // 20 ticks per pixel
    view.MarkerA = 2000;  // column 110
    view.MarkerB = -5;    // column 10
    Render();
    EXPECT_TRUE(PixelsOf(settings.Markers, 0, 0, kWidth, kHeight).empty());

    view.MeasureMode = true;
    Render();
    for (int x : {110, 10}) {
        // Dotted from row 5 down to row H - 14: three pixels on, three off.
        EXPECT_TRUE(Is(x, 5, settings.Markers) && Is(x, 7, settings.Markers)) << x;
        EXPECT_FALSE(Is(x, 8, settings.Markers) || Is(x, 10, settings.Markers)) << x;
        EXPECT_TRUE(Is(x, 11, settings.Markers)) << x;
        EXPECT_FALSE(Is(x, 4, settings.Markers)) << x;
        EXPECT_FALSE(Is(x, kHeight - 13, settings.Markers)) << x;
        EXPECT_FALSE(Is(x + 1, 5, settings.Markers)) << x;
    }
    // The letters A and B at (x - 2, H - 12).
    const QFont font = WaveCanvasFont();
    const int ascent = QFontMetrics(font).ascent();
    EXPECT_LT(PixelsOf(settings.Background, 108, kHeight - 12, 120, kHeight).size(), 12u * 12u);
    EXPECT_TRUE(RegionMatches(QRect(104, kHeight - 12, 16, 12), [&](QPainter& p) {
        p.setFont(font);
        p.setPen(QColor(ToRgb32(settings.Markers)));
        p.drawText(QPoint(108, kHeight - 12 + ascent), QStringLiteral("A"));
    }));

    view.MarkerA = TickAtX(kWidth, 20, 0);  // column W: off the bitmap
    Render();
    EXPECT_TRUE(PixelsOf(settings.Markers, 100, 0, kWidth, kHeight - 13).empty());
}

}  // namespace
}  // namespace tq
