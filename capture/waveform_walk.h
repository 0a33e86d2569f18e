#pragma once
// The walks of a band: its intervals (levels) and the items of its decode rows, left to right, each
// ending at the first one that reaches the right edge.
//
// The plain walk visits the items one by one from the start of the capture. When the times never
// decrease (always so for a capture the instrument recorded) the walk starts at the first visible
// item, found by bisection, and jumps over runs of items that fall into one pixel column, which draw
// nothing. Both give the same pixels; the jumps keep a 200,000-edge capture at a wide zoom cheap.
#include <algorithm>
#include <cstdint>
#include <span>

#include "capture/capture_record.h"
#include "capture/waveform_geometry.h"
#include "pd/decode_lists.h"

namespace tq {

// True when the edge times start at 0 or later and never decrease.
bool EdgesAscend(std::span<const int32_t> edges);

// Index of the first edge in [from, edges.size()) later than `tick` (edges ascending). The search
// gallops from `from`: the walks look for the next column, which is usually a few edges on.
inline size_t FirstEdgeAfter(std::span<const int32_t> edges, size_t from, int64_t tick) {
    size_t lo = from, hi = from, step = 1;
    while (hi < edges.size() && edges[hi] <= tick) {
        lo = hi + 1;
        hi = from + step;
        step *= 2;
    }
    hi = std::min(hi, edges.size());
    return static_cast<size_t>(std::upper_bound(edges.begin() + static_cast<std::ptrdiff_t>(lo),
                                                edges.begin() + static_cast<std::ptrdiff_t>(hi), tick,
                                                [](int64_t t, int32_t e) { return t < e; }) -
                               edges.begin());
}

// One interval that draws something: clamped columns x0 != x1.
struct LevelSpan {
    int Interval = 0;  // k: from edge k to edge k + 1
    int64_t X0 = 0;    // at least -1
    int64_t X1 = 0;    // at most the width
    int32_t Duration = 0;
};

// Visits, in order, every interval whose clamped columns differ (the others draw neither edge,
// level nor label), stopping after the first interval that reaches the width.
template <class Visit>
void WalkLevels(std::span<const int32_t> edges, bool ascending, int width, int64_t position, int32_t zoom,
                Visit&& visit) {
    const int intervals = static_cast<int>(edges.size()) - 1;
    int k = 0;
    if (ascending && intervals > 0) {
        // First interval whose end column is >= 0: its end tick / zoom >= position - 10.
        int64_t firstColumn = std::max<int64_t>(0, position - kViewLeftMargin);
        int64_t threshold = firstColumn * zoom;
        auto it = std::lower_bound(edges.begin() + 1, edges.end(), threshold,
                                   [](int32_t e, int64_t t) { return e < t; });
        k = static_cast<int>(it - edges.begin()) - 1;
    }
    while (k < intervals) {
        int64_t x1 = TickToX(edges[k + 1], zoom, position);
        if (x1 < 0) {
            ++k;
            continue;
        }
        int64_t x0 = TickToX(edges[k], zoom, position);
        const bool sameColumn = x0 == x1;
        int64_t cx0 = std::max<int64_t>(x0, -1);
        int64_t cx1 = std::min<int64_t>(x1, width);
        if (cx0 != cx1) {
            // Taken modulo 2^32 as the instrument's counters are: a damaged capture may wrap.
            const auto duration = static_cast<int32_t>(static_cast<int64_t>(edges[k + 1]) - edges[k]);
            visit(LevelSpan{k, cx0, cx1, duration});
        }
        if (x1 >= width) return;
        if (ascending && sameColumn) {
            // Every following edge in this column starts an interval that stays in it: go to the
            // last of them.
            int64_t lastTickOfColumn = (static_cast<int64_t>(edges[k]) / zoom) * zoom + zoom - 1;
            size_t next = FirstEdgeAfter(edges, static_cast<size_t>(k) + 1, lastTickOfColumn);
            k = std::max(k + 1, static_cast<int>(next) - 1);
            continue;
        }
        ++k;
    }
}

// Items of a decode row: every segment is painted; a bit cell only when it is a 0 or a 1.
inline bool IsPainted(const TBitCell& cell) {
    return cell.Kind != -1;
}
inline bool IsPainted(const TWaveSegment&) {
    return true;
}
inline bool IsPainted(const TPdPacket&) {
    return true;
}
inline bool IsPainted(const TDamagedFrame&) {
    return true;
}

// True when the painted items' start and end ticks are not negative, never decrease, and no item
// ends before it starts.
template <class Item>
bool RowAscends(std::span<const Item> items) {
    const Item* previous = nullptr;
    for (const Item& item : items) {
        if (!IsPainted(item)) continue;
        if (item.StartTick < 0 || item.EndTick < item.StartTick) return false;
        if (previous && (item.StartTick < previous->StartTick || item.EndTick < previous->EndTick))
            return false;
        previous = &item;
    }
    return true;
}

// Index of the first painted item in [from, items.size()) whose end tick exceeds `tick` (painted
// items ascending); unpainted items in between are passed over.
template <class Item>
size_t FirstPaintedEndingAfter(std::span<const Item> items, size_t from, int64_t tick) {
    // Painted items in [from, lo) end by `tick`, those in [hi, size) after it. Gallop from `from`
    // to bound the answer (the walks look for the next column, usually a few items on), then bisect.
    auto firstPaintedFrom = [&](size_t i) {
        while (i < items.size() && !IsPainted(items[i])) ++i;
        return i;
    };
    size_t lo = from, hi = items.size();
    for (size_t probe = from, step = 1; probe < hi; probe = from + step, step *= 2) {
        size_t m = firstPaintedFrom(std::max(probe, lo));
        if (m < items.size() && items[m].EndTick <= tick) {
            lo = m + 1;
        } else {
            hi = std::max(probe, lo);
            break;
        }
    }
    while (lo < hi) {
        size_t mid = lo + (hi - lo) / 2;
        size_t m = mid;
        while (m < hi && !IsPainted(items[m])) ++m;
        if (m == hi) {
            hi = mid;
        } else if (items[m].EndTick <= tick) {
            lo = m + 1;
        } else {
            hi = mid;
        }
    }
    return lo;
}

// One decode-row item that draws its box: clamped columns.
struct RowSpan {
    size_t Index = 0;
    int64_t X0 = 0;  // at least -1
    int64_t X1 = 0;  // at most the width
};

// Visits, in order, every painted item that draws a box (x0 != x1 and x0 < width), stopping after
// the first item that reaches the width.
template <class Item, class Visit>
void WalkRow(std::span<const Item> items, bool ascending, int width, int64_t position, int32_t zoom,
             Visit&& visit) {
    size_t i = 0;
    if (ascending) {
        int64_t firstColumn = std::max<int64_t>(0, position - kViewLeftMargin);
        i = FirstPaintedEndingAfter(items, 0, firstColumn * zoom - 1);
    }
    while (i < items.size()) {
        const Item& item = items[i];
        if (!IsPainted(item)) {
            ++i;
            continue;
        }
        int64_t x1 = TickToX(item.EndTick, zoom, position);
        if (x1 < 0) {
            ++i;
            continue;
        }
        int64_t x0 = TickToX(item.StartTick, zoom, position);
        if (x0 != x1 && x0 < width)
            visit(RowSpan{i, std::max<int64_t>(x0, -1), std::min<int64_t>(x1, width)});
        if (x1 >= width) return;
        if (ascending && x0 == x1) {
            // Following items that end in this column also start in it: pass over them.
            int64_t lastTickOfColumn = (static_cast<int64_t>(item.EndTick) / zoom) * zoom + zoom - 1;
            i = FirstPaintedEndingAfter(items, i + 1, lastTickOfColumn);
            continue;
        }
        ++i;
    }
}

// Visits the VBUS segments (sample k to k + 1) whose end column is >= 0, from the first of them,
// stopping after the first one that reaches the width. visit(k, x0, x1) gets unclamped columns.
template <class Visit>
void WalkVbus(int vbusCount, int width, int64_t position, int32_t zoom, Visit&& visit) {
    auto endColumn = [&](int k) {
        return TickToX(static_cast<int64_t>(kTicksPerVbusSample) * (k + 1), zoom, position);
    };
    int lo = 0, hi = std::max(0, vbusCount - 1);
    while (lo < hi) {
        int mid = lo + (hi - lo) / 2;
        if (endColumn(mid) < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    for (int k = lo; k + 1 < vbusCount; ++k) {
        int64_t x1 = endColumn(k);
        if (x1 < 0) continue;
        int64_t x0 = TickToX(static_cast<int64_t>(kTicksPerVbusSample) * k, zoom, position);
        visit(k, x0, x1);
        if (x1 >= width) return;
    }
}

}  // namespace tq
