/*
 * Fills chart columns from a ReadingHistory in two ways. DecimateReadings walks the time-ordered
 * readings column by column, finding each column's end with a search guided by the previous
 * column's count and folding minima and maxima through the history's blocks; DecimateReadingsPlain
 * places each reading by division. Both start every column from its first reading and mark whether
 * that reading joins the one before it.
 */
#include "link/reading_columns.h"

#include <algorithm>

namespace tq {

namespace {

// The first time of column c: the smallest t with floor((t - from) × n / span) >= c.
int64_t ColumnStart(int64_t from, int64_t span, int64_t n, int64_t c) {
    // Ceiling division: from 0, span 1000, n 3, c 1 gives 1002 / 3 = 334; 334 × 3 / 1000 floors to
    // 1 while 333 gives 0.
    return from + (c * span + n - 1) / n;
}

bool JoinsReadingBefore(const ReadingHistory& history, size_t first) {
    // The reading before may lie before from, outside the span being drawn.
    return first > 0 && history.TimeAt(first) - history.TimeAt(first - 1) <= kReadingJoinGapMs;
}

void StartColumn(ReadingColumn& column, const TimedReading& r, bool joins) {
    column.HasData = true;
    column.JoinsPrevious = joins;
    const std::array<int32_t, kPowerQuantities> v = {r.Millivolts, r.Milliamps, r.Milliwatts};
    // Min, Max, First and Last all start at the column's first reading.
    for (int q = 0; q < kPowerQuantities; ++q) column.Values[q] = {v[q], v[q], v[q], v[q]};
}

}  // namespace

void DecimateReadings(const ReadingHistory& history, int64_t from, int64_t span,
                      std::span<ReadingColumn> columns) {
    std::fill(columns.begin(), columns.end(), ReadingColumn{});
    const int64_t n = static_cast<int64_t>(columns.size());
    if (n == 0 || span <= 0) return;
    size_t begin = history.LowerBound(from);
    const size_t last = history.LowerBound(from + span);
    size_t previousCount = 0;
    for (int64_t c = 0; c < n && begin < last; ++c) {
        // The previous column's count guesses where this column ends, so the search from the guess
        // stays short when readings come at an even pace.
        size_t end = history.LowerBoundNear(begin, begin + previousCount, ColumnStart(from, span, n, c + 1));
        previousCount = end - begin;
        end = std::min(end, last);
        // A column with no reading stays empty, HasData false.
        if (end == begin) continue;
        ReadingColumn& column = columns[static_cast<size_t>(c)];
        StartColumn(column, history.At(begin), JoinsReadingBefore(history, begin));
        const TimedReading tail = history.At(end - 1);
        column.Values[0].Last = tail.Millivolts;
        column.Values[1].Last = tail.Milliamps;
        column.Values[2].Last = tail.Milliwatts;
        std::array<int32_t, kPowerQuantities> low, high;
        for (size_t q = 0; q < low.size(); ++q) low[q] = high[q] = column.Values[q].Min;
        // Starts at begin + 1: the first reading already set low and high.
        history.FoldMinMax(begin + 1, end, low, high);
        for (size_t q = 0; q < low.size(); ++q) {
            column.Values[q].Min = low[q];
            column.Values[q].Max = high[q];
        }
        begin = end;
    }
}

void DecimateReadingsPlain(const ReadingHistory& history, int64_t from, int64_t span,
                           std::span<ReadingColumn> columns) {
    std::fill(columns.begin(), columns.end(), ReadingColumn{});
    const int64_t n = static_cast<int64_t>(columns.size());
    if (n == 0 || span <= 0) return;
    for (size_t i = 0; i < history.Size(); ++i) {
        const TimedReading r = history.At(i);
        if (r.TimeMs < from || r.TimeMs >= from + span) continue;
        // Example: from 0, span 1000, three columns: a reading at 999 ms goes into column 999 × 3
        // / 1000 = 2.
        ReadingColumn& column = columns[static_cast<size_t>((r.TimeMs - from) * n / span)];
        // The first reading of a column sets all four values; later ones widen Min and Max and
        // move Last.
        if (!column.HasData) {
            StartColumn(column, r, JoinsReadingBefore(history, i));
            continue;
        }
        const std::array<int32_t, kPowerQuantities> v = {r.Millivolts, r.Milliamps, r.Milliwatts};
        for (int q = 0; q < kPowerQuantities; ++q) {
            ColumnValues& values = column.Values[q];
            values.Min = std::min(values.Min, v[q]);
            values.Max = std::max(values.Max, v[q]);
            values.Last = v[q];
        }
    }
}

}  // namespace tq
