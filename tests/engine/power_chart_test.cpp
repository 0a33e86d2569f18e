// The power chart's engine: the ring of readings, the decimation to pixel columns against the plain
// reference, the CSV columns, the axes and the cursor, and finding a marked capture in the slots.
#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "capture/bmc_encoder.h"
#include "capture/capture_intake.h"
#include "link/capture_marks.h"
#include "link/power_chart.h"
#include "link/reading_columns.h"
#include "link/reading_history.h"
#include "link/readings_csv.h"

namespace tq {
namespace {

LiveReadingValues Reading(int32_t mv, int32_t ma) {
    LiveReadingValues r;
    r.VbusMillivolts = mv;
    r.VbusMilliamps = ma;
    return r;
}

std::vector<int64_t> Times(const ReadingHistory& h) {
    std::vector<int64_t> times;
    for (size_t i = 0; i < h.Size(); ++i) times.push_back(h.TimeAt(i));
    return times;
}

TEST(ReadingHistory, TimesFromTheFirstTickAcrossTheTicksWrap) {
    ReadingHistory h;
    const uint32_t start = 0xFFFFFF00u;
    h.Add(start, Reading(5000, 100));
    h.Add(start + 0x80, Reading(5001, 101));
    h.Add(start + 0x200, Reading(5002, 102));  // past the wrap of the 32-bit tick
    EXPECT_EQ(Times(h), (std::vector<int64_t>{0, 0x80, 0x200}));
    EXPECT_EQ(h.At(2).Millivolts, 5002);
    EXPECT_EQ(h.At(2).Milliamps, 102);
    EXPECT_EQ(h.TimeOfTick(start + 0x300), 0x300);
    h.AddCaptureMark(start + 0x250, 42);
    ASSERT_EQ(h.Marks().size(), 1u);
    EXPECT_EQ(h.Marks()[0].TimeMs, 0x250);
}

// Ages and capacity both trim the ring, and LowerBound and its variants must agree on where a time
// falls.
TEST(ReadingHistory, KeepsTheLastTenMinutesAndItsCapacity) {
    ReadingHistory h;
    // 1,000 readings a second for eleven minutes: the first minute leaves.
    for (int64_t t = 0; t < 11 * 60000; ++t) h.AddAt(t, static_cast<int32_t>(t % 20000), 1000);
    // The oldest reading kept is 60000 - 1 = 59999 and the newest is 659999, so the kept readings
    // span exactly 600000 ms counting both ends.
    EXPECT_EQ(h.Size(), static_cast<size_t>(kReadingHistoryMs + 1));
    EXPECT_EQ(h.TimeAt(0), 60000 - 1);
    EXPECT_EQ(h.NewestTime(), 11 * 60000 - 1);
    EXPECT_EQ(h.At(h.Size() - 1).Millivolts, (11 * 60000 - 1) % 20000);

    // A small ring wraps and drops the oldest when full, whatever their age.
    ReadingHistory small(5, 1000000);
    for (int t = 0; t < 12; ++t) small.AddAt(t * 10, t, t);
    // Twelve readings at 0, 10, …, 110 pass through five places, so only the last five, 70 to 110,
    // remain in oldest-first order.
    EXPECT_EQ(Times(small), (std::vector<int64_t>{70, 80, 90, 100, 110}));
    for (size_t i = 0; i < small.Size(); ++i) EXPECT_EQ(small.At(i).Millivolts, static_cast<int>(7 + i));
    // LowerBound gives the index of the first reading at or after the time: 85 lands on 90 at
    // index 2, and 111, past every reading, gives Size() = 5.
    EXPECT_EQ(small.LowerBound(85), 2u);
    EXPECT_EQ(small.LowerBound(0), 0u);
    EXPECT_EQ(small.LowerBound(111), 5u);
    // Every start and guess finds the same place.
    ReadingHistory steps;
    // Repeated times make sure the search stops at the first of equal times rather than any of
    // them.
    for (int t : {0, 0, 5, 5, 5, 9, 20, 21, 40, 40}) steps.AddAt(t, 0, 0);
    for (int64_t t = -1; t <= 41; ++t) {
        const size_t expected = steps.LowerBound(t);
        // Starts run only up to the answer, while guesses run past the end of the ring, so a guess
        // out of range must still give the same index.
        for (size_t start = 0; start <= expected; ++start) {
            EXPECT_EQ(steps.LowerBoundFrom(start, t), expected) << t << " from " << start;
            for (size_t guess = 0; guess <= steps.Size() + 2; ++guess)
                EXPECT_EQ(steps.LowerBoundNear(start, guess, t), expected)
                    << t << " " << start << " " << guess;
        }
    }

    // Age drops readings and marks also before the ring is full.
    ReadingHistory aged(100, 50);
    // A mark at time 0 falls out with the readings once the newest is 100 and the limit is 50.
    aged.AddCaptureMark(0, 1);
    for (int t = 0; t <= 100; t += 10) aged.AddAt(t, t, t);
    // Readings 0 to 40 are more than 50 ms older than the newest at 100, so they leave although
    // the ring holds 100.
    EXPECT_EQ(Times(aged), (std::vector<int64_t>{50, 60, 70, 80, 90, 100}));
    EXPECT_TRUE(aged.Marks().empty());
}

TEST(ReadingHistory, PowerRoundsHalfAwayFromZero) {
    struct Case {
        int32_t Mv, Ma, Mw;
    };
    // Power is mV times mA over 1000: 1 × 499 is 0.499 and gives 0, 1 × 500 is 0.5 and gives 1,
    // and -1 × 500 is -0.5 and gives -1.
    for (const Case& c : {Case{5000, 1500, 7500}, Case{1, 499, 0}, Case{1, 500, 1}, Case{-1, 500, -1},
                          Case{20000, -3000, -60000}, Case{48000, 5000, 240000}}) {
        EXPECT_EQ(PowerMilliwatts(c.Mv, c.Ma), c.Mw) << c.Mv << " x " << c.Ma;
    }
}

// Readings at an uneven rate with gaps, in a ring small enough to have wrapped.
ReadingHistory RandomHistory(uint32_t seed, size_t capacity) {
    // 1.5 times the capacity of readings go in, so the ring always wraps. About 2% of steps are
    // 3000 ms gaps, 18% repeat the last time, and the rest step 0 to 6 ms. Current ranges from
    // -1000 to 4999.
    ReadingHistory h(capacity, 1000000);
    std::mt19937 random(seed);
    int64_t t = 0;
    for (size_t i = 0; i < capacity * 3 / 2; ++i) {
        const uint32_t r = random() % 100;
        t += r < 2 ? 3000 : r < 20 ? 0 : static_cast<int64_t>(random() % 7);
        h.AddAt(t, static_cast<int32_t>(random() % 21000), static_cast<int32_t>(random() % 6000) - 1000);
    }
    return h;
}

TEST(ReadingColumns, AgreeWithThePlainReference) {
    for (uint32_t seed : {1u, 2u, 3u}) {
        const ReadingHistory h = RandomHistory(seed, 5000);
        const int64_t first = h.TimeAt(0);
        const int64_t last = h.NewestTime();
        struct View {
            int64_t From, Span;
            size_t Columns;
        };
        // The views cover the whole history, a start before the first reading, a 1 ms span, a span
        // running past the end, a window wholly after the end, one column per millisecond, and a
        // single column.
        for (const View& v : {View{first, last - first + 1, 1260}, View{first - 500, 700, 1210},
                              View{first + 1000, 1, 10}, View{last - 100, 10000, 7}, View{last + 1, 50, 30},
                              View{first + 3, 997, 997}, View{first, last - first, 1}}) {
            // Both functions fill vectors already sized to the column count.
            std::vector<ReadingColumn> fast(v.Columns), plain(v.Columns);
            DecimateReadings(h, v.From, v.Span, fast);
            DecimateReadingsPlain(h, v.From, v.Span, plain);
            EXPECT_EQ(fast, plain) << "seed " << seed << " from " << v.From << " span " << v.Span;
        }
    }
}

TEST(ReadingColumns, MinMaxFirstLastAndTheJoinAcrossGaps) {
    ReadingHistory h;
    h.AddAt(0, 5000, 100);
    h.AddAt(4, 9000, 300);
    h.AddAt(6, 4000, 200);
    h.AddAt(9, 7000, 100);
    h.AddAt(9 + kReadingJoinGapMs + 1, 5000, 100);  // after a gap
    std::vector<ReadingColumn> columns(2);
    // The window [0, 10) over two columns gives 5 ms each: column 0 takes the readings at 0 and 4,
    // and column 1 the readings at 6 and 9.
    DecimateReadings(h, 0, 10, columns);
    EXPECT_TRUE(columns[0].HasData);
    // The first column has no column before it to join.
    EXPECT_FALSE(columns[0].JoinsPrevious);
    EXPECT_EQ(columns[0].Values[0].Min, 5000);
    EXPECT_EQ(columns[0].Values[0].Max, 9000);
    EXPECT_EQ(columns[0].Values[0].First, 5000);
    EXPECT_EQ(columns[0].Values[0].Last, 9000);
    EXPECT_EQ(columns[1].Values[0].First, 4000);
    EXPECT_EQ(columns[1].Values[0].Last, 7000);
    EXPECT_EQ(columns[1].Values[2].Max, 800);  // 4 V × 200 mA
    // The readings at 4 and 6 are 2 ms apart, which this check relies on being within the join
    // gap.
    EXPECT_TRUE(columns[1].JoinsPrevious);
    std::vector<ReadingColumn> late(1);
    // Only the reading after the gap falls in [10, 10010), and the reading before it, at 9, is
    // more than the join gap earlier, so the column does not join.
    DecimateReadings(h, 10, 10000, late);
    EXPECT_TRUE(late[0].HasData);
    EXPECT_FALSE(late[0].JoinsPrevious);
}

// getline yields no empty last piece after a trailing newline, so each CSV row becomes one
// element.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST(ReadingsCsv, TimeMillivoltsMilliampsMilliwatts) {
    EXPECT_EQ(ReadingsCsvHeader(), "time_ms,vbus_mv,current_ma,power_mw\n");
    // 5012 mV × 1503 mA is 7533036, shown in milliwatts with three decimals as 7533.036. 20000 ×
    // -1 gives -20.000.
    EXPECT_EQ(ReadingsCsvLine(1234, 5012, 1503), "1234,5012,1503,7533.036\n");
    EXPECT_EQ(ReadingsCsvLine(0, 20000, -1), "0,20000,-1,-20.000\n");
    ReadingHistory h;
    h.AddAt(500, 5000, 1000);
    h.AddAt(700, 9000, 2000);
    h.AddAt(1500, 9001, 2001);
    // Times are counted from the first reading at 500, so they read 0, 200 and 1000.
    EXPECT_EQ(Lines(ReadingsCsv(h)),
              (std::vector<std::string>{"time_ms,vbus_mv,current_ma,power_mw", "0,5000,1000,5000.000",
                                        "200,9000,2000,18000.000", "1000,9001,2001,18011.001"}));
    // With 600 passed in, the output keeps the header and two rows: the reading at 500 is left
    // out.
    EXPECT_EQ(Lines(ReadingsCsv(h, 600)).size(), 3u);
    EXPECT_EQ(ReadingsCsv(ReadingHistory{}), ReadingsCsvHeader());
}

TEST(PowerChart, AxesOfOneTwoFiveSteps) {
    struct Case {
        int32_t Min, Max, MinimumSpan;
        AxisRange Expected;
    };
    // The ends are multiples of a step from the 1-2-5 series. Flat data such as 5000..5000 is
    // widened to the minimum span of 100, which gives 4950..5050 with a step of 50.
    for (const Case& c : {Case{4980, 5030, 100, {4950, 5100, 50}}, Case{0, 20100, 100, {0, 25000, 5000}},
                          Case{5000, 5000, 100, {4950, 5050, 50}}, Case{-120, 3000, 50, {-1000, 3000, 1000}},
                          Case{0, 1000, 50, {0, 1000, 200}}, Case{14990, 15020, 100, {14950, 15100, 50}}}) {
        EXPECT_EQ(NiceRange(c.Min, c.Max, c.MinimumSpan), c.Expected) << c.Min << ".." << c.Max;
    }
    // The step is in thousandths, so a step of 5000 needs no decimals, 500 needs one, 50 needs
    // two, and 2 needs three.
    EXPECT_EQ(AxisDecimals(5000), 0);
    EXPECT_EQ(AxisDecimals(500), 1);
    EXPECT_EQ(AxisDecimals(50), 2);
    EXPECT_EQ(AxisDecimals(2), 3);
    EXPECT_EQ(TimeGridStep(10000), 1000);
    EXPECT_EQ(TimeGridStep(60000), 10000);
    EXPECT_EQ(TimeGridStep(600000), 100000);
}

// Autoscale leaves room around the trace and keeps values that cannot be negative above zero.
TEST(PowerChart, FittedAxesLeaveRoomAndStayAtOrAboveZero) {
    struct Case {
        PowerQuantity Quantity;
        int32_t Min, Max;
    };
    for (const Case& c : {Case{PowerQuantity::Vbus, 5000, 5200}, Case{PowerQuantity::Vbus, 0, 0},
                          Case{PowerQuantity::Vbus, 0, 20100}, Case{PowerQuantity::Vbus, 20, 40},
                          Case{PowerQuantity::Current, 0, 3000}, Case{PowerQuantity::Current, -120, 3000},
                          Case{PowerQuantity::Power, 15000, 15000}}) {
        std::vector<ReadingColumn> columns(1);
        columns[0].HasData = true;
        // First and Last are set to the same values as Min and Max, so only the range matters to
        // DataRange.
        columns[0].Values[static_cast<size_t>(c.Quantity)] = {c.Min, c.Max, c.Min, c.Max};
        const AxisRange range = DataRange(columns, c.Quantity);
        if (c.Min >= 0) {
            EXPECT_GE(range.Low, 0) << c.Min << ".." << c.Max;
        } else {
            EXPECT_LT(range.Low, c.Min) << c.Min << ".." << c.Max;
        }
        // Zero data such as Vbus 0..0 may sit on the bottom edge. Positive data must clear it.
        if (c.Min > 0) {
            EXPECT_LT(range.Low, c.Min) << c.Min << ".." << c.Max;  // off the bottom edge
        }
        EXPECT_GT(range.High, c.Max) << c.Min << ".." << c.Max;  // off the top edge
        EXPECT_EQ(range.Low % range.Step, 0);
        EXPECT_EQ(range.High % range.Step, 0);
    }
}

TEST(PowerChart, PauseHoldsTheWindowAndAutoscaleOffHoldsTheAxes) {
    PowerChartState state;
    // The default window is 60000 ms. Index 0 gives 10000, and an index of 99, past the end, gives
    // the widest window of 600000.
    EXPECT_EQ(state.SpanMs(), 60000);
    state.SetWindowIndex(0);
    EXPECT_EQ(state.SpanMs(), 10000);
    state.SetWindowIndex(99);
    EXPECT_EQ(state.SpanMs(), 600000);
    // While running, the right edge follows the time passed in.
    EXPECT_EQ(state.RightEdge(5000), 5000);
    state.SetPaused(true, 5000);
    state.SetPaused(true, 6000);  // already paused: stays where it was held
    EXPECT_EQ(state.RightEdge(9000), 5000);
    // The left edge is the held right edge minus the span: 5000 - 600000.
    EXPECT_EQ(state.LeftEdge(9000), 5000 - 600000);
    state.SetPaused(false, 9000);
    EXPECT_EQ(state.RightEdge(9000), 9000);

    std::vector<ReadingColumn> columns(2);
    columns[0].HasData = true;
    columns[0].Values[0] = {9000, 9100, 9000, 9100};
    // Column 1 has no data, so only column 0's range of 9000 to 9100 is fitted. Padding gives 8950
    // to 9150 in steps of 50.
    state.FitAxes(columns);
    EXPECT_EQ(state.Axis(PowerQuantity::Vbus), (AxisRange{8950, 9150, 50}));
    state.SetAutoscale(false);
    columns[0].Values[0] = {5000, 5000, 5000, 5000};
    state.FitAxes(columns);
    // With autoscale off, FitAxes leaves the last fitted range in place.
    EXPECT_EQ(state.Axis(PowerQuantity::Vbus), (AxisRange{8950, 9150, 50}));
}

TEST(PowerChart, CursorReadsTheNearestReadingAndClicksFindMarks) {
    ReadingHistory h;
    h.AddAt(1000, 5000, 1500);
    h.AddAt(1200, 9000, 2000);
    h.AddCaptureMark(0, 7);  // the tick scale starts with this mark: time 0
    // 1000 px over [0, 2000): 2 ms a pixel.
    std::optional<TimedReading> r = ReadingUnderCursor(h, 0, 2000, 1000, 520);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->Millivolts, 5000);
    r = ReadingUnderCursor(h, 0, 2000, 1000, 580);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->Millivolts, 9000);
    // The time is counted from the right edge: 1200 - 2000 = -800 ms. Then 9000 mV, 2000 mA and
    // 18000 mW follow in whole units.
    EXPECT_EQ(CursorText(*r, 2000), "-0.800 s  9.000V  2.000A  18.0W");
    EXPECT_FALSE(ReadingUnderCursor(h, 5000, 2000, 1000, 500));  // nothing in that window

    // The mark at time 0 sits at pixel 0, so a click at pixel 2 (4 ms away) finds it and a click
    // at pixel 20 (40 ms away) does not.
    EXPECT_EQ(MarkUnderCursor(h, 0, 2000, 1000, 2)->Fingerprint, 7u);
    EXPECT_FALSE(MarkUnderCursor(h, 0, 2000, 1000, 20));
}

TEST(CaptureMarks, FindTheCaptureAfterTheSlotsRolled) {
    CaptureSlots slots;
    std::vector<uint64_t> prints;
    for (uint32_t i = 0; i < 3; ++i) {
        CaptureBuilder builder(i + 1, 1.5);
        builder.AddIdle(3000);
        builder.AddMessage({0, 0x0041, {}});  // GoodCRC
        builder.AddIdle(3000);
        const StoreResult stored =
            TakeCapture(slots, builder.Stored(0), CaptureAcceptance{.ValidWaveOnly = false}).Store;
        ASSERT_GE(stored.Slot, 0);
        // Each fingerprint is taken from the slot the capture was stored in.
        prints.push_back(CaptureFingerprint(slots[stored.Slot]));
    }
    // The first capture has moved up by two slots since it arrived.
    const int first = SlotOfCapture(slots, prints[0]);
    ASSERT_GE(first, 0);
    EXPECT_EQ(CaptureFingerprint(slots[first]), prints[0]);
    EXPECT_NE(SlotOfCapture(slots, prints[2]), first);
    slots.ClearCapture(first);
    // Once the capture is cleared, no slot matches its fingerprint and the lookup gives -1.
    EXPECT_EQ(SlotOfCapture(slots, prints[0]), -1);
}

}  // namespace
}  // namespace tq
