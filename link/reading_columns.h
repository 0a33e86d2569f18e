#pragma once
// The readings of a time span reduced to the columns of a chart: per column and quantity the
// lowest, highest, first and last value, so a trace drawn from them looks as one drawn from every
// reading, at a cost that follows the width and not the number of readings.
#include <array>
#include <cstdint>
#include <span>

#include "link/reading_history.h"

namespace tq {

// Readings further apart than this are not joined by a line: the link was away or the
// instrument paused its readings.
inline constexpr int64_t kReadingJoinGapMs = 2000;

struct ColumnValues {
    int32_t Min = 0;
    int32_t Max = 0;
    int32_t First = 0;
    int32_t Last = 0;

    bool operator==(const ColumnValues&) const = default;
};

struct ReadingColumn {
    bool HasData = false;
    // The reading before this column's first one is close enough to be joined to it by a line.
    bool JoinsPrevious = false;
    std::array<ColumnValues, kPowerQuantities> Values{};

    bool operator==(const ReadingColumn&) const = default;
};

// Reduces the readings with from <= time < from + span to columns.size() columns: the reading at
// time t goes into column floor((t - from) × columns / span). span > 0.
void DecimateReadings(const ReadingHistory& history, int64_t from, int64_t span,
                      std::span<ReadingColumn> columns);

// The same, reading by reading with a division each: the plain reference for tests and benchmarks.
void DecimateReadingsPlain(const ReadingHistory& history, int64_t from, int64_t span,
                           std::span<ReadingColumn> columns);

}  // namespace tq
