/*
 * Pins the view helpers of the waveform display with exact numbers: zoom steps, tick↔column
 * mapping with a 10-pixel left margin, 158-row bands, ruler and interval labels, hint text, scroll
 * ranges, colours and bitmap glyphs. The walk tests run the same random edges through WalkLevels
 * and WalkRow with the ascending flag set and cleared, and demand identical spans. The cutting
 * tests build records from raw interval bytes through ExpandRawData and check what CutCaptureAfter
 * keeps. The animation tests check step counts and the copy and fill rectangles for one step.
 */
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "capture/capture_slots.h"
#include "capture/waveform_animation.h"
#include "capture/waveform_cut.h"
#include "capture/waveform_fonts.h"
#include "capture/waveform_geometry.h"
#include "capture/waveform_walk.h"

namespace tq {
namespace {

// The default item is 15 ticks per pixel. The table runs from 1 at index 0 to 100000 at index 29
// and rises strictly, so stepping in or out always changes the zoom except at the two clamped
// ends.
TEST(WaveformZoom, TableAndSteps) {
    EXPECT_EQ(ZoomTable[kDefaultZoomItem].TicksPerPixel, 15);
    EXPECT_EQ(ZoomTable[kDefaultZoomItem].Text, "1.33倍");
    EXPECT_EQ(ZoomTable[7].Text, "1倍");
    EXPECT_EQ(ZoomTable[0].TicksPerPixel, 1);
    EXPECT_EQ(ZoomTable[29].TicksPerPixel, 100000);
    for (size_t i = 1; i < ZoomTable.size(); ++i) {
        EXPECT_LT(ZoomTable[i - 1].TicksPerPixel, ZoomTable[i].TicksPerPixel) << i;
    }
    EXPECT_EQ(ZoomItemIn(0), 0);
    EXPECT_EQ(ZoomItemIn(6), 5);
    EXPECT_EQ(ZoomItemOut(29), 29);
    EXPECT_EQ(ZoomItemOut(6), 7);
}

// TickToX gives 10 + tick / zoom − position, with division truncated toward zero. For example,
// 1000 / 20 = 50 gives 60, and with position 50 it gives 10. −5 / 15 becomes 0, so it maps to 10,
// while −30 / 15 = −2 maps to 8.
TEST(WaveformMapping, TicksAndColumns) {
    struct Case {
        int64_t tick;
        int32_t zoom;
        int64_t position;
        int64_t x;
    };
    const Case cases[] = {
        {0, 15, 0, 10},    {14, 15, 0, 10},    {15, 15, 0, 11},
        {1000, 20, 0, 60}, {1000, 20, 50, 10}, {-5, 15, 0, 10},
        {-5, 15, 7, 3},    {-30, 15, 0, 8},    {2000000000, 1, 0, 2000000010},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TickToX(c.tick, c.zoom, c.position), c.x) << c.tick << " " << c.zoom << " " << c.position;
    }
    // TickAtX inverts the mapping as (x − 10 + position) × zoom. For example, (110 − 10 + 40) × 20
    // = 2800, and x 0 at zoom 100000 gives −1000000.
    EXPECT_EQ(TickAtX(10, 15, 0), 0);
    EXPECT_EQ(TickAtX(110, 20, 40), 20 * 140);
    EXPECT_EQ(TickAtX(0, 100000, 0), -1000000);
    EXPECT_EQ(SaturateTick(int64_t{1} << 40), INT32_MAX);
}

TEST(WaveformBands, RowsHitTestAndHotSpot) {
    // Band k's bottom is h − 10 − 158k and its top 158 rows higher. For 591: band 0 spans
    // 423..581, and band 3's top is −51.
    EXPECT_EQ(BandTop(591, 0), 423);
    EXPECT_EQ(BandBottom(591, 0), 581);
    EXPECT_EQ(BandTop(591, 3), 591 - 168 - 474);
    EXPECT_EQ(BandBottom(591, 1), BandTop(591, 0));  // neighbours share a row
    struct Visible {
        int height;
        int bands;
    };
    // A band counts once its bottom row is on screen: floor((h − 10) / 158) + 1, at most 10. So
    // 168 gives 1 + 1 = 2, 10 gives 1, and 2000 is capped to 10.
    for (Visible v : {Visible{591, 4}, Visible{9, 0}, Visible{10, 1}, Visible{168, 2}, Visible{2000, 10}}) {
        EXPECT_EQ(VisibleBandCount(v.height), v.bands) << v.height;
    }
    // Band 4 at height 591 has its bottom at 581 − 632 = −51.
    EXPECT_FALSE(BandOnBitmap(591, 4));
    EXPECT_TRUE(BandOnBitmap(591, 3));
    EXPECT_FALSE(BandOnBitmap(5000, 10));

    struct Hit {
        int y;
        int band;
    };
    // The 10-pixel strip below band 0 is band 0; band 1 starts at its bottom row.
    for (Hit h : {Hit{590, 0}, Hit{581, 0}, Hit{424, 0}, Hit{423, 1}, Hit{266, 1}, Hit{265, 2}, Hit{0, 3}}) {
        // Band k owns the rows above its bottom down to its top + 1, so row 423 belongs to band 1
        // and row 265 (band 1's top) to band 2.
        EXPECT_EQ(HitBand(591, h.y), h.band) << h.y;
    }

    struct Spot {
        int x, y;
        bool in;
    };
    // The hot spot is the 16 × 16 square x 2..17, y top+1..top+16.
    const int top = BandTop(591, 1);
    for (Spot s : {Spot{2, top + 1, true}, Spot{17, top + 16, true}, Spot{1, top + 5, false},
                   Spot{18, top + 5, false}, Spot{5, top, false}, Spot{5, top + 17, false}}) {
        EXPECT_EQ(InModeHotSpot(591, 1, s.x, s.y), s.in) << s.x << "," << s.y;
    }
}

TEST(WaveformRuler, MarksAtPositionZeroAndTwentyTicksPerPixel) {
    // 1260 pixels give a mark every 10 pixels (126 marks), and every fifth mark is major. At 20
    // ticks per pixel, 50 pixels is 1000 ticks, labelled 100us.
    std::vector<RulerMark> marks = RulerMarks(1260, 0, 20);
    ASSERT_EQ(marks.size(), 126u);
    std::vector<std::pair<int, std::string>> labels;
    for (const RulerMark& m : marks) {
        if (m.Major) labels.emplace_back(m.X, RulerLabel(m.Tick));
    }
    ASSERT_GE(labels.size(), 11u);
    EXPECT_EQ(labels[0], std::make_pair(10, std::string("0")));
    EXPECT_EQ(labels[1], std::make_pair(60, std::string("100us")));
    EXPECT_EQ(labels[2], std::make_pair(110, std::string("200us")));
    EXPECT_EQ(labels[10], std::make_pair(510, std::string("1ms")));
    EXPECT_EQ(labels[11], std::make_pair(560, std::string("1.1ms")));
    EXPECT_FALSE(marks[1].Major);

    // Scrolled by 37 pixels: the first tick sits 37 mod 50 pixels left of the margin.
    std::vector<RulerMark> scrolled = RulerMarks(200, 37, 20);
    // The marks keep their spacing, so marks[5] sits at −27 + 5 × 10 = 23 with tick 5 × 10 × 20 =
    // 1000.
    EXPECT_EQ(scrolled[0].X, 10 - 37);
    EXPECT_TRUE(scrolled[0].Major);
    EXPECT_EQ(scrolled[0].Tick, 0);
    EXPECT_EQ(scrolled[5].X, 10 + 13);
    EXPECT_EQ(scrolled[5].Tick, 50 * 20);
}

TEST(WaveformRuler, LabelTexts) {
    // Under 10000 ticks the label is whole µs (tick / 10, so 9990 → 999us). From 10000 on it is ms
    // with at most two decimals, rounded and with trailing zeros dropped: 11250 → 1.125 → 1.13ms.
    const std::pair<int64_t, const char*> cases[] = {
        {0, "0"},          {1000, "100us"},   {9990, "999us"},  {10000, "1ms"},     {11000, "1.1ms"},
        {11250, "1.13ms"}, {12345, "1.23ms"}, {15000, "1.5ms"}, {5000000, "500ms"}, {1234567, "123.46ms"},
    };
    for (const auto& [tick, text] : cases) EXPECT_EQ(RulerLabel(tick), text) << tick;
    // "100us" is 5 glyphs × 6 = 30 pixels, so it starts 15 left of the mark.
    EXPECT_EQ(RulerLabelX(60, "100us"), 60 - 15);
}

TEST(WaveformIntervalLabel, FontsAndFit) {
    // 10,000 ticks: "1.00ms" in the 6 x 8 font, 32 pixels wide, written when narrower than the room.
    IntervalLabel ms = IntervalDurationLabel(10000, 0, 40);
    EXPECT_EQ(ms.Font, IntervalLabelFont::Text6x8);
    EXPECT_EQ(ms.Text, "1.00ms");
    // The label is centred on the 0..40 midpoint 20, minus half its 32 pixels.
    EXPECT_EQ(ms.X, 20 - 16);
    EXPECT_EQ(ms.Row, 16);
    EXPECT_EQ(IntervalDurationLabel(10000, 0, 34).Font, IntervalLabelFont::None);  // room 32: no
    EXPECT_EQ(IntervalDurationLabel(10000, 0, 35).Font, IntervalLabelFont::Text6x8);
    // 123456 ticks is 12.3456 ms, shown with two decimals as 12.35ms.
    EXPECT_EQ(IntervalDurationLabel(123456, 0, 100).Text, "12.35ms");

    // 9,999 ticks: "999" in the digit font, tenths 9, point in between.
    IntervalLabel us = IntervalDurationLabel(9999, 100, 200);
    EXPECT_EQ(us.Font, IntervalLabelFont::Digits5x6);
    EXPECT_EQ(us.Text, "999");
    // Three digits of 5 pixels plus 8 for the point and tenths give v = 23. The label centres on
    // 150 and is shifted 2 right.
    const int64_t v = 5 * 3 + 8;
    const int64_t left = 150 - v / 2 + 2;
    EXPECT_EQ(us.X, left);
    EXPECT_EQ(us.Row, 17);
    EXPECT_EQ(us.TenthsDigit, 9);
    EXPECT_EQ(us.TenthsX, left + v - 5);
    EXPECT_EQ(us.PointX, left + v - 8);
    EXPECT_EQ(us.PointRow, 22);
    EXPECT_EQ(IntervalDurationLabel(9999, 0, 25).Font, IntervalLabelFont::None);  // v 23 == room 23
    EXPECT_EQ(IntervalDurationLabel(9999, 0, 26).Font, IntervalLabelFont::Digits5x6);

    // 5 ticks is 0.5 µs: whole part "0", tenths 5.
    IntervalLabel short5 = IntervalDurationLabel(5, 0, 30);
    EXPECT_EQ(short5.Text, "0");
    EXPECT_EQ(short5.TenthsDigit, 5);
    EXPECT_EQ(IntervalDurationLabel(500, 7, 7).Font, IntervalLabelFont::None);  // sub-pixel interval
}

TEST(WaveformDecodeRows, FitRulesAndPacketLabels) {
    EXPECT_FALSE(BitLabelFits(10, 17));
    EXPECT_TRUE(BitLabelFits(10, 18));
    // 17 is three left of the 10..30 midpoint 20.
    EXPECT_EQ(BitLabelX(10, 30), 17);
    EXPECT_FALSE(SegmentLabelFits(9, 0, 10));
    EXPECT_TRUE(SegmentLabelFits(8, 0, 10));
    // The midpoint of −1..41 is 20, minus half of width 10.
    EXPECT_EQ(CentredLabelX(-1, 41, 10), 15);

    TPdPacket goodCrc;
    goodCrc.TypeName = "GoodCRC";
    goodCrc.Description = "ignored";
    goodCrc.SetHeader(0x0041);  // type 1, no objects
    TPdPacket sourceCaps = goodCrc;
    sourceCaps.TypeName = "Source_Capabilities";
    sourceCaps.Description = "5V 3A";
    sourceCaps.SetHeader(0x1161);  // type 1 with one object
    TPdPacket accept = goodCrc;
    accept.TypeName = "Accept";
    accept.Description = "";
    accept.SetHeader(0x0043);
    // GoodCRC's description is left out, while Accept's empty description still adds the trailing
    // dash.
    EXPECT_EQ(PacketLabel(1, goodCrc), "1-GoodCRC");
    EXPECT_EQ(PacketLabel(2, sourceCaps), "2-Source_Capabilities-5V 3A");
    EXPECT_EQ(PacketShortLabel(2, sourceCaps), "2-Source_Capabilities");
    EXPECT_EQ(PacketLabel(12, accept), "12-Accept-");
}

TEST(WaveformHint, MarkerDistanceVbusAndEdgeCount) {
    TCaptureRecord slot;
    slot.Header.CcLine = 1;
    slot.EdgeTimes = {0, 100, 200};
    slot.VbusSamples = {5000, 20010};
    // The distance is |a − b| ticks divided by 10, in µs with one decimal, so 125 gives 12.5us in
    // either order.
    EXPECT_EQ(MarkerDistanceText(0, 125), "12.5us");
    EXPECT_EQ(MarkerDistanceText(125, 0), "12.5us");
    EXPECT_EQ(MarkerDistanceText(-5, -5), "0.0us");
    // CcLine 1 prints as CC2. Tick 15000 reads VBUS sample 1 and tick 0 reads sample 0, so tick
    // 20000 falls past the two samples and the Vbus line is omitted.
    EXPECT_EQ(BandHintText(slot, 15000, 0, 125), "CC2\nVbus: 20.01V\nA-B: 12.5us\n电平数量:3");
    EXPECT_EQ(BandHintText(slot, 0, -5, -5), "CC2\nVbus: 5.00V\nA-B: 0.0us\n电平数量:3");
    EXPECT_EQ(BandHintText(slot, 20000, 0, 0), "CC2\nA-B: 0.0us\n电平数量:3");  // past the samples
    EXPECT_EQ(BandHintText(slot, -15, 0, 0), "CC2\nA-B: 0.0us\n电平数量:3");    // left of the start
}

TEST(WaveformScroll, RangeAndZoomAboutTheMouse) {
    struct Case {
        int32_t longest;
        int width;
        int32_t zoom;
        int64_t tickOffset;
        int64_t max;
        int64_t position;
    };
    // Max = longest / zoom + width: 150000 / 15 + 1000 = 11000, or 1 + 1000 at zoom 100000.
    // Position = tickOffset / zoom clamped to 0..Max − width, so 20000 becomes 10000 and −20
    // becomes 0.
    const Case cases[] = {
        {0, 1260, 15, 0, 1260, 0},  // empty slots: one page
        {150000, 1000, 15, 0, 11000, 0},
        {150000, 1000, 15, 15 * 700, 11000, 700},
        {150000, 1000, 15, 15 * 20000, 11000, 10000},  // clamped to the last page
        {150000, 1000, 15, -300, 11000, 0},
        {150000, 1000, 100000, 0, 1001, 0},
    };
    for (const Case& c : cases) {
        ScrollRange r = ComputeScrollRange(c.longest, c.width, c.zoom, c.tickOffset);
        EXPECT_EQ(r.Max, c.max);
        EXPECT_EQ(r.Position, c.position);
        EXPECT_EQ(r.PageSize, c.width);
        EXPECT_EQ(r.LargeChange, c.width / 2);
        EXPECT_EQ(r.SmallChange, c.width / 20);
        EXPECT_EQ(r.Tag, c.zoom);
    }

    // The tick under the mouse stays under it: zoom in from item 6 at column 300, position 1000.
    const int x = 300;
    const int64_t position = 1000;
    // Notes the tick under column 300 before zooming. After zooming in it must fall in the same
    // new-zoom bucket, and after zooming out it may move by at most one new step.
    const int64_t tick = TickAtX(x, ZoomOfItem(6), position);
    WheelZoom in = ZoomAboutColumn(6, false, x, position);
    ASSERT_TRUE(in.Changed);
    EXPECT_EQ(in.Item, 5);
    ScrollRange r = ComputeScrollRange(100000000, 1260, ZoomOfItem(5), in.TickOffset);
    EXPECT_EQ(TickAtX(x, ZoomOfItem(5), r.Position) / ZoomOfItem(5), tick / ZoomOfItem(5));
    WheelZoom out = ZoomAboutColumn(6, true, x, position);
    EXPECT_EQ(out.Item, 7);
    r = ComputeScrollRange(100000000, 1260, ZoomOfItem(7), out.TickOffset);
    EXPECT_LE(std::abs(TickAtX(x, ZoomOfItem(7), r.Position) - tick), ZoomOfItem(7));
    // Item 0 cannot zoom in and item 29 cannot zoom out, so Changed is false at both ends.
    EXPECT_FALSE(ZoomAboutColumn(0, false, x, position).Changed);
    EXPECT_FALSE(ZoomAboutColumn(29, true, x, position).Changed);
}

TEST(WaveformColours, DimmedEdge) {
    // Each channel is (3 × first + second) / 4, truncated. For example, (3 × 0xFF + 0) / 4 = 191 =
    // 0xBF, and (3 × 0xCC + 0xFF) / 4 = 216 = 0xD8.
    EXPECT_EQ(DimmedEdgeColour(0x000000, 0x00FFFF), 0x003F3F);
    EXPECT_EQ(DimmedEdgeColour(0xCCFFCC, 0x0000FF), 0x99BFD8);
}

TEST(WaveformFonts, GlyphPixelsAndAdvance) {
    std::set<std::pair<int64_t, int64_t>> pixels;
    auto plot = [&](int64_t x, int64_t y) { pixels.insert({x, y}); };
    // "1": columns 00 82 FF 80 00 00.
    EXPECT_EQ(DrawText6x8("1", 0, 0, plot), 6);
    std::set<std::pair<int64_t, int64_t>> one = {{1, 1}, {1, 7}, {3, 7}};
    for (int row = 0; row < 8; ++row) one.insert({2, row});
    EXPECT_EQ(pixels, one);
    // The full stop is one pixel at row 7 and advances 2; control codes advance 6 and draw nothing.
    pixels.clear();
    EXPECT_EQ(DrawText6x8(".\x01", 10, 20, plot), 10 + 2 + 6);
    EXPECT_EQ(pixels, (std::set<std::pair<int64_t, int64_t>>{{10, 27}}));
    // "1.00ms" ends 34 pixels on: 5 glyphs of 6 and the point of 2.
    EXPECT_EQ(DrawText6x8("1.00ms", 0, 0, [](int64_t, int64_t) {}), 32);

    // Digit "1" of the 5 x 6 font: rows 02 03 02 02 02 07, bit 0 the leftmost column.
    pixels.clear();
    // The digit font advances 5 per digit, so one digit drawn from x 5 returns 10.
    EXPECT_EQ(DrawDigits5x6("1", 5, 0, plot), 10);
    std::set<std::pair<int64_t, int64_t>> digitOne = {{6, 0}, {5, 1}, {6, 1}, {6, 2}, {6, 3},
                                                      {6, 4}, {5, 5}, {6, 5}, {7, 5}};
    EXPECT_EQ(pixels, digitOne);
    pixels.clear();
    DrawDigits5x6("-", 0, 0, plot);  // code & 15 = 13: no glyph
    EXPECT_TRUE(pixels.empty());
}

// ---- Walks: the bisection and the jumps give what the plain walk gives ---------------------------

std::vector<int32_t> RandomEdges(uint32_t seed, int count) {
    // The fixed seed makes the edges repeatable. Every duration is at least 1, so the times ascend
    // strictly. Durations run from 1 tick to 25000, giving both sub-pixel and page-wide intervals
    // at each zoom.
    std::mt19937 random(seed);
    const int durations[] = {1, 3, 16, 17, 33, 34, 40, 120, 5000, 10000, 25000};
    std::vector<int32_t> edges{0};
    for (int i = 0; i < count; ++i) {
        edges.push_back(edges.back() + durations[random() % std::size(durations)]);
    }
    return edges;
}

using LevelTrace = std::vector<std::tuple<int, int64_t, int64_t, int32_t>>;
LevelTrace TraceLevels(const std::vector<int32_t>& edges, bool ascending, int width, int64_t position,
                       int32_t zoom) {
    LevelTrace trace;
    // Every span is recorded in order, so two walks can be compared element by element.
    WalkLevels(std::span<const int32_t>(edges), ascending, width, position, zoom,
               [&](const LevelSpan& s) { trace.emplace_back(s.Interval, s.X0, s.X1, s.Duration); });
    return trace;
}

TEST(WaveformWalk, LevelJumpsMatchThePlainWalk) {
    const std::vector<int32_t> edges = RandomEdges(7, 3000);
    ASSERT_TRUE(EdgesAscend(edges));
    for (int item : {0, 3, 6, 11, 15, 20, 25, 29}) {
        const int32_t zoom = ZoomOfItem(item);
        const int64_t content = edges.back() / zoom;
        // Positions cover the start, the middle, near the end and past the end. Negative ones are
        // skipped, because at coarse zooms the content can be under 200 columns.
        for (int64_t position : {int64_t{0}, int64_t{5}, content / 3, content - 200, content + 50}) {
            if (position < 0) continue;
            EXPECT_EQ(TraceLevels(edges, true, 400, position, zoom),
                      TraceLevels(edges, false, 400, position, zoom))
                << "item " << item << " position " << position;
        }
    }
}

TEST(WaveformWalk, DescendingTimesAreDetected) {
    // Equal neighbours are allowed. A drop, or a negative first time, fails.
    EXPECT_TRUE(EdgesAscend(std::vector<int32_t>{0, 0, 5, 5}));
    EXPECT_FALSE(EdgesAscend(std::vector<int32_t>{0, 10, 5}));
    EXPECT_FALSE(EdgesAscend(std::vector<int32_t>{-1, 10}));
    // A cell with level −1 and zero times is invalid and skipped. Appending a cell that starts at
    // 20 after one that ends at 60 breaks the ascent.
    std::vector<TBitCell> cells = {{0, 30, 0}, {0, 0, -1}, {30, 60, 1}};
    EXPECT_TRUE(RowAscends(std::span<const TBitCell>(cells)));  // the invalid cell does not count
    cells.push_back({20, 90, 0});
    EXPECT_FALSE(RowAscends(std::span<const TBitCell>(cells)));
}

TEST(WaveformWalk, RowJumpsMatchThePlainWalkWithInvalidCells) {
    const std::vector<int32_t> edges = RandomEdges(11, 4000);
    std::vector<TBitCell> cells;
    std::mt19937 random(3);
    for (size_t i = 0; i + 1 < edges.size(); ++i) {
        // About one edge in seven is replaced by invalid cells, and one time in three that becomes
        // a run of 1..40. Valid cells take consecutive edges as their start and end.
        if (random() % 7 == 0) {
            // Invalid cells carry no times; they come alone or in runs.
            const int run = random() % 3 == 0 ? 1 + static_cast<int>(random() % 40) : 1;
            for (int r = 0; r < run; ++r) cells.push_back({0, 0, -1});
        } else {
            cells.push_back({edges[i], edges[i + 1], static_cast<int8_t>(random() % 2)});
        }
    }
    const std::span<const TBitCell> row(cells);
    ASSERT_TRUE(RowAscends(row));
    auto trace = [&](bool ascending, int64_t position, int32_t zoom) {
        std::vector<std::tuple<size_t, int64_t, int64_t>> t;
        WalkRow(row, ascending, 300, position, zoom,
                [&](const RowSpan& s) { t.emplace_back(s.Index, s.X0, s.X1); });
        return t;
    };
    for (int item : {0, 6, 15, 29}) {
        const int32_t zoom = ZoomOfItem(item);
        const int64_t content = edges.back() / zoom;
        for (int64_t position : {int64_t{0}, content / 2, content - 100, content + 400}) {
            if (position < 0) continue;
            EXPECT_EQ(trace(true, position, zoom), trace(false, position, zoom)) << item << " " << position;
        }
    }
}

TEST(WaveformWalk, VbusSegmentsFromTheFirstVisible) {
    std::vector<std::tuple<int, int64_t, int64_t>> segments;
    // 10000 ticks per sample at 200 ticks per pixel is 50 pixels. Sample 20 sits at 20 × 50 − 1000
    // + 10 = 10, so segment 19, joining samples 19 and 20, spans −40..10.
    WalkVbus(100, 300, 1000, 200, [&](int k, int64_t x0, int64_t x1) { segments.emplace_back(k, x0, x1); });
    // 50 pixels per sample at 200 ticks per pixel; position 1000 puts sample 20 at column 10.
    ASSERT_FALSE(segments.empty());
    EXPECT_EQ(segments.front(), std::make_tuple(19, int64_t{-40}, int64_t{10}));
    // The walk ends at 310, which is the width plus the margin.
    EXPECT_EQ(std::get<2>(segments.back()), 310);  // stops after reaching the width
    segments.clear();
    // A single sample has no neighbour, so no segment is drawn.
    WalkVbus(1, 300, 0, 200, [&](int k, int64_t x0, int64_t x1) { segments.emplace_back(k, x0, x1); });
    EXPECT_TRUE(segments.empty());
}

// ---- Cutting -------------------------------------------------------------------------------------

TCaptureRecord RecordFromRaw(std::vector<uint8_t> raw, uint8_t startLevel) {
    // ExpandRawData turns the bytes into edge times and VBUS samples, the same data the view
    // reads. Year is set only to check that the header is copied by the cut.
    TStoredCapture stored;
    stored.Header.StartLevel = startLevel;
    stored.Header.CcLine = 1;
    stored.Header.Year = 2024;
    stored.Header.RawLength = static_cast<int32_t>(raw.size());
    stored.RawData = std::move(raw);
    TCaptureRecord r;
    r.Header = stored.Header;
    r.RawData = stored.RawData;
    ExpandRawData(r.RawData, r.EdgeTimes, r.VbusSamples);
    return r;
}

TEST(WaveformCut, FindEdgeInterval) {
    TCaptureRecord r = RecordFromRaw({10, 20, 30}, 0);  // edges 0 10 30 60
    const std::pair<int64_t, int> cases[] = {{0, 0}, {9, 0}, {10, 1}, {59, 2}, {60, -1}, {-1, -1}};
    // Returns k with edges[k] ≤ tick < edges[k + 1]. Otherwise it returns −1, including at the
    // last edge 60 and for an empty record.
    for (auto [tick, k] : cases) EXPECT_EQ(FindEdgeInterval(r, tick), k) << tick;
    EXPECT_EQ(FindEdgeInterval(TCaptureRecord{}, 0), -1);
}

TEST(WaveformCut, WhatFollowsTheIntervalUnderThePoint) {
    const uint8_t vbusHi = 0xC1, vbusLo = 0xF4;  // 5 V
    struct Case {
        std::vector<uint8_t> raw;
        uint8_t startLevel;
        int64_t tick;
        bool stored;
        std::vector<uint8_t> rest;
        uint8_t level;
    };
    // Case 2: start level 1 and tick 15 falls in interval 1 (10..30). The rest begins with the
    // VBUS record after it, and interval 2's level is 1 again after two flips.
    const Case cases[] = {
        // Cut in interval 0: the rest starts with interval 1, whose level is the other one.
        {{10, 20, 30}, 0, 5, true, {20, 30}, 1},
        // VBUS records are not counted but follow along; interval 1 ends after them here.
        {{vbusHi, vbusLo, 10, 20, vbusHi, vbusLo, 30}, 1, 15, true, {vbusHi, vbusLo, 30}, 1},
        {{10, vbusHi, vbusLo, 0x80, 0x00, 0x01, 0x00, 30}, 0, 12, true, {30}, 0},
        // The last interval: only the VBUS records after it are kept; none means nothing is stored.
        {{10, 20, 30, vbusHi, vbusLo}, 0, 45, true, {vbusHi, vbusLo}, 1},
        {{10, 20, 30}, 0, 45, false, {}, 0},
        {{10, 20, 30}, 0, 60, false, {}, 0},  // past the end: in no interval
        {{10, 20, 30}, 0, -3, false, {}, 0},
    };
    for (const Case& c : cases) {
        TCaptureRecord r = RecordFromRaw(c.raw, c.startLevel);
        std::optional<TStoredCapture> cut = CutCaptureAfter(r, c.tick);
        ASSERT_EQ(cut.has_value(), c.stored) << c.tick;
        if (!cut) continue;
        EXPECT_EQ(cut->RawData, c.rest);
        EXPECT_EQ(cut->Header.RawLength, static_cast<int32_t>(c.rest.size()));
        EXPECT_EQ(cut->Header.StartLevel, c.level);
        EXPECT_EQ(cut->Header.CcLine, 1);
        EXPECT_EQ(int{cut->Header.Year}, 2024);  // a copy: the packed field is misaligned
    }
}

// ---- Animations ----------------------------------------------------------------------------------

TEST(WaveformAnimation, ChoicesStepsAndOps) {
    // Choice 0 gives no animation.
    EXPECT_FALSE(ResolveAnimation(0, 1).has_value());
    EXPECT_EQ(ResolveAnimation(1, 2), AnimationKind::Slide);
    EXPECT_EQ(ResolveAnimation(2, 0), AnimationKind::Wipe);
    EXPECT_EQ(ResolveAnimation(4, 0), AnimationKind::Slide);

    // Wipe takes width / 10 steps, or 1-pixel steps when narrower than 80. Zoom always takes 35
    // steps, and Slide runs from 154 down to 2.
    EXPECT_EQ(AnimationSteps(AnimationKind::Wipe, 800).size(), 80u);
    std::vector<int> narrow = AnimationSteps(AnimationKind::Wipe, 50);  // narrower than 80: 1-pixel steps
    EXPECT_EQ(narrow.size(), 50u);
    EXPECT_EQ(narrow.back(), 49);
    EXPECT_EQ(AnimationSteps(AnimationKind::Zoom, 800).size(), 35u);
    std::vector<int> slide = AnimationSteps(AnimationKind::Slide, 800);
    EXPECT_EQ(slide.front(), 154);
    EXPECT_EQ(slide.back(), 2);

    CaptureSlots slots;
    slots[1].Mode = 0;
    // Slot 1 has Mode 0, so of the 4 bands visible at height 591 it is left out.
    EXPECT_EQ(AnimatedBands(slots, 591), (std::vector<int>{0, 2, 3}));

    const int h = 591, w = 800;
    std::vector<AnimationOp> wipe = AnimationStepOps(AnimationKind::Wipe, 400, 0, {0, 2}, w, h);
    ASSERT_EQ(wipe.size(), 3u);
    // The copy covers one pixel more than the step and the full 158-row band plus one.
    EXPECT_EQ(wipe[0].Target.Width, 401);
    EXPECT_EQ(wipe[0].Target.Height, 159);
    EXPECT_EQ(wipe[1].Op, AnimationOp::Kind::Fill);
    EXPECT_EQ(wipe[1].Target.Left, 400);
    EXPECT_EQ(wipe[1].Target.Width, 40);
    EXPECT_EQ(wipe[2].Source.Top, BandTop(h, 2));  // d = 400 * 158 / 800 = 79
    EXPECT_EQ(wipe[2].Source.Height, 80);
    EXPECT_EQ(wipe[2].Target.Top, BandBottom(h, 2) - 79);

    std::vector<AnimationOp> zoom = AnimationStepOps(AnimationKind::Zoom, 0, 0, {0}, w, h);
    EXPECT_TRUE(zoom.empty());
    zoom = AnimationStepOps(AnimationKind::Zoom, 7, 0, {0}, w, h);
    ASSERT_EQ(zoom.size(), 1u);
    // The half-width is 7 × 400 / 35 = 80, so the target is 160 wide, starting at 400 − 80 = 320.
    EXPECT_EQ(zoom[0].Target.Width, 2 * (7 * 400 / 35));
    EXPECT_EQ(zoom[0].Target.Left, 400 - 7 * 400 / 35);

    std::vector<AnimationOp> slideOps = AnimationStepOps(AnimationKind::Slide, 154, 0, {0}, w, h);
    ASSERT_EQ(slideOps.size(), 1u);
    EXPECT_EQ(slideOps[0].Target.Top, BandTop(h, 0) + 154);
    // At offset 154 only 159 − 154 = 5 rows of the band remain in the target.
    EXPECT_EQ(slideOps[0].Target.Height, 5);
}

}  // namespace
}  // namespace tq
