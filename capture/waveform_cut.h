#pragma once
// Cutting a capture after a point of the waveform: what follows the interval under the point becomes
// a capture of its own ("切取后面波形").
#include <cstdint>
#include <optional>

#include "capture/capture_record.h"

namespace tq {

// The first interval k (0 .. EdgeCount - 2) with edge time k <= tick < edge time k + 1, comparing as
// unsigned 32-bit numbers; -1 when there is none. A negative tick lies in no interval.
int FindEdgeInterval(const TCaptureRecord& slot, int64_t tick);

// The capture that follows the interval under the tick: the raw records after that interval (VBUS
// records included), StartLevel the level of the next interval; the other header fields are the
// slot's. Nothing when the tick lies in no interval or nothing follows the interval.
std::optional<TStoredCapture> CutCaptureAfter(const TCaptureRecord& slot, int64_t tick);

}  // namespace tq
