#pragma once
// The second reading of a transmission whose message the decoder's fixed windows lost: bit cells read
// with windows measured from the transmission itself (its bit rate, the unequal length of its two
// levels, and the sample grid of the recording), so a message sent anywhere in the bit-rate range
// USB PD allows, by a skewed driver or recorded at a few MHz, still reads.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "pd/decode_lists.h"

namespace tq {

// The line of one transmission, in ticks. Intervals are counted from the transmission's first edge:
// the odd ones last SkewTicks longer than a symmetric line would give, the even ones that much shorter.
struct TLineTiming {
    double UnitTicks = 0.0;  // one bit cell
    double SkewTicks = 0.0;
    double GridTicks = 1.0;  // the recording's sample period; 1 when it is a tick or finer
};

// The timing of the transmission whose edges these are (no interval longer than a bit): from its
// preamble when one is there, otherwise from the histogram of all its intervals. Nothing when the
// edges give no bit rate near the one USB PD uses.
std::optional<TLineTiming> MeasureLine(std::span<const int32_t> edges);

// The sample period of the recording these edges come from, when it is coarser than a tick: every
// edge on one grid of 2 to 8 MHz.
double SampleGridTicks(std::span<const int32_t> edges);

// Bit cells of the edges (appended to cells), as the fixed windows would give them but with windows
// from the timing: a half interval under three quarters of a unit, a whole one from there to one
// and a half units; an interval near the split is read with its neighbour, as whichever of a 0-cell
// or the first half of a 1-cell fits the unit better.
void ReadCellsMeasured(std::span<const int32_t> edges, const TLineTiming& timing,
                       std::vector<TBitCell>& cells);

}  // namespace tq
