#include "pd/bit_recovery.h"

#include <array>
#include <bit>
#include <cmath>

namespace tq {
namespace {

// USB PD sends 270-330 kbit/s (30.3-37.0 ticks a bit); a little beyond that is still a bit rate.
constexpr double kMinUnitTicks = 25.0;
constexpr double kMaxUnitTicks = 45.0;
// The split between a half and a whole interval, in units.
constexpr double kSplit = 0.75;
// A whole interval is at most this many units (plus the sample grid).
constexpr double kMaxWhole = 1.5;
// The two halves of a 1-cell together last between these many units.
constexpr double kMinPair = 0.5;
constexpr double kMaxPair = 1.5;
// Around the split an interval is read together with the next one: this many units plus half the
// sample grid either side.
constexpr double kNearSplit = 0.1;

// The preamble window: 48 intervals are 16 pairs of a 0-cell (one interval) and a 1-cell (two), 32
// bits; any six consecutive intervals give each level one 0-cell interval and two halves.
constexpr size_t kPreambleWindow = 48;
constexpr double kPreambleWindowBits = 32.0;
// Where the window may start, in intervals from the transmission's first edge (its first edges may
// still be settling).
constexpr std::array<size_t, 3> kPreambleOffsets = {2, 8, 20};

// Recording rates whose sample grid is coarser than a tick, coarsest first. On whole ticks a grid
// repeats after Period ticks, in which it has Samples points: the edges of such a recording take at
// most Samples different values modulo Period, those of a finer one all of them.
struct TGridRate {
    double Rate;  // Hz
    int32_t Period;
    int Samples;
};
constexpr std::array<TGridRate, 7> kGridRates = {{
    {2e6, 5, 1},
    {2.4e6, 25, 6},
    {3e6, 10, 3},
    {4e6, 5, 2},
    {5e6, 2, 1},
    {6e6, 5, 3},
    {8e6, 5, 4},
}};

double IntervalAt(std::span<const int32_t> edges, size_t i) {
    return static_cast<double>(static_cast<int64_t>(edges[i + 1]) - edges[i]);
}

// The interval as a line with equal levels would have it.
double Corrected(std::span<const int32_t> edges, size_t i, double skew) {
    return IntervalAt(edges, i) + (i % 2 ? -skew : skew);
}

bool PlausibleUnit(double unit) {
    return unit >= kMinUnitTicks && unit <= kMaxUnitTicks;
}

// The timing from the alternating cells of a preamble starting `offset` intervals in: accepted only
// when every interval of the window, corrected for the skew, falls into the 0, 1, 1 pattern.
std::optional<TLineTiming> FromPreamble(std::span<const int32_t> edges, size_t offset) {
    if (edges.size() < offset + kPreambleWindow + 1) return std::nullopt;
    double sum = 0.0, oddMinusEven = 0.0;
    for (size_t i = offset; i < offset + kPreambleWindow; ++i) {
        const double d = IntervalAt(edges, i);
        sum += d;
        oddMinusEven += i % 2 ? d : -d;
    }
    TLineTiming timing{sum / kPreambleWindowBits, oddMinusEven / kPreambleWindow, 1.0};
    if (!PlausibleUnit(timing.UnitTicks)) return std::nullopt;
    const double split = kSplit * timing.UnitTicks;
    int whole = 0;
    for (size_t i = offset; i < offset + kPreambleWindow; ++i) {
        const bool isWhole = Corrected(edges, i, timing.SkewTicks) >= split;
        whole += isWhole;
        if (i + 3 < offset + kPreambleWindow &&
            isWhole != (Corrected(edges, i + 3, timing.SkewTicks) >= split)) {
            return std::nullopt;
        }
    }
    if (whole != static_cast<int>(kPreambleWindow / 3)) return std::nullopt;
    return timing;
}

// The timing from all intervals: for each level the mean whole and the mean half interval, split
// where the last estimate puts it (two means, a few rounds). A whole lasts a unit more than the
// level's offset, a half half a unit more.
std::optional<TLineTiming> FromHistogram(std::span<const int32_t> edges) {
    const size_t intervals = edges.size() - 1;
    double unit = 10'000'000.0 / 300'000.0;
    std::array<double, 2> offset = {0.0, 0.0};
    for (int round = 0; round < 4; ++round) {
        std::array<double, 2> wholeSum{}, halfSum{};
        std::array<int, 2> wholeCount{}, halfCount{};
        for (size_t i = 0; i < intervals; ++i) {
            const size_t level = i % 2;
            const double d = IntervalAt(edges, i);
            if (d >= kSplit * unit + offset[level]) {
                wholeSum[level] += d;
                ++wholeCount[level];
            } else {
                halfSum[level] += d;
                ++halfCount[level];
            }
        }
        std::array<double, 2> whole{}, half{};
        for (size_t level = 0; level < 2; ++level) {
            if (wholeCount[level] == 0 || halfCount[level] == 0) return std::nullopt;
            whole[level] = wholeSum[level] / wholeCount[level];
            half[level] = halfSum[level] / halfCount[level];
        }
        unit = (whole[0] - half[0]) + (whole[1] - half[1]);
        if (!PlausibleUnit(unit)) return std::nullopt;
        for (size_t level = 0; level < 2; ++level) {
            offset[level] = ((whole[level] - unit) + (half[level] - unit / 2)) / 2;
        }
    }
    return TLineTiming{unit, (offset[1] - offset[0]) / 2, 1.0};
}

bool OnGrid(std::span<const int32_t> edges, const TGridRate& grid) {
    uint32_t seen = 0;
    for (int32_t t : edges) seen |= 1u << (((t % grid.Period) + grid.Period) % grid.Period);
    return std::popcount(seen) <= grid.Samples;
}

}  // namespace

double SampleGridTicks(std::span<const int32_t> edges) {
    if (edges.size() < 16) return 1.0;
    for (const TGridRate& grid : kGridRates) {
        if (OnGrid(edges, grid)) return 10'000'000.0 / grid.Rate;
    }
    return 1.0;
}

std::optional<TLineTiming> MeasureLine(std::span<const int32_t> edges) {
    if (edges.size() < 2) return std::nullopt;
    std::optional<TLineTiming> timing;
    for (size_t offset : kPreambleOffsets) {
        timing = FromPreamble(edges, offset);
        if (timing) break;
    }
    if (!timing) timing = FromHistogram(edges);
    if (timing) timing->GridTicks = SampleGridTicks(edges);
    return timing;
}

void ReadCellsMeasured(std::span<const int32_t> edges, const TLineTiming& timing,
                       std::vector<TBitCell>& cells) {
    const double unit = timing.UnitTicks;
    const double split = kSplit * unit;
    const double near = kNearSplit * unit + timing.GridTicks / 2;
    const double maxWhole = kMaxWhole * unit + timing.GridTicks;
    const size_t n = edges.size();
    auto corrected = [&](size_t i) { return Corrected(edges, i, timing.SkewTicks); };
    size_t i = 0;
    while (i + 1 < n) {
        const double d = corrected(i);
        const bool hasNext = i + 2 < n;
        const double next = hasNext ? corrected(i + 1) : 0.0;
        const bool nextIsHalf = hasNext && next >= -timing.GridTicks && next < split + near;
        bool half = d < split;
        if (std::abs(d - split) < near) {
            // Only a half followed by a half makes a 1-cell; otherwise the closer fit decides.
            half = nextIsHalf && std::abs(d + next - unit) < std::abs(d - unit);
        }
        if (!half) {
            const bool valid = d <= maxWhole;
            cells.push_back(valid ? TBitCell{edges[i], edges[i + 1], 0} : TBitCell{0, 0, -1});
            i += 1;
        } else if (d >= -timing.GridTicks && nextIsHalf && d + next >= kMinPair * unit &&
                   d + next <= kMaxPair * unit + timing.GridTicks) {
            cells.push_back({edges[i], edges[i + 2], 1});
            i += 2;
        } else {
            cells.push_back({0, 0, -1});
            i += 1;
        }
    }
}

}  // namespace tq
