#pragma once
// A recording channel as captures: every level change becomes an edge at its time rounded to the
// nearest tick; a recording longer or busier than one capture holds is split at idle gaps into
// consecutive captures, each within a capture's limits.
#include <cstdint>
#include <string>
#include <vector>

#include "capture/stored_capture.h"
#include "interchange/logic_recording.h"

namespace tq {

// What one capture made from a recording holds at most.
inline constexpr int kMaxRecordingIntervals = 199'999;            // 200,000 edge times with the 0 in front
inline constexpr int64_t kMaxRecordingPartTicks = 1'000'000'000;  // 100 s
// A gap at least this long lies between messages (the shortest inter-frame gap is 25 us).
inline constexpr int64_t kIdleGapTicks = 250;
// At a split, the idle time kept after a part's last edge and before the next part's first edge.
inline constexpr int64_t kSplitIdleTicks = 10'000;  // 1 ms

struct RecordingPart {
    TStoredCapture Capture;
    int64_t StartTick = 0;  // where the part begins in the recording, in ticks
};

// Time of a recording unit in ticks (0.1 us), rounded to the nearest.
int64_t RecordingUnitsToTicks(uint64_t units, uint64_t rate);

// The same conversion for the many changes of one channel: the ratio is reduced once (24 MHz is
// 5/12 of a tick per unit), so a change costs a 64-bit division instead of a 128-bit one. Rounding
// to the nearest tick gives the same result in lowest terms.
class UnitsToTicks {
public:
    explicit UnitsToTicks(uint64_t rate);
    int64_t operator()(uint64_t units) const;

private:
    uint64_t rate_;
    uint64_t numerator_ = 1;
    uint64_t denominator_ = 1;
    uint64_t limit_ = 0;  // below it, units * numerator_ stays far within 64 bits
};

// 0 for CC1, 1 for CC2 when the name says so; 0 otherwise.
int32_t CcLineFromName(const std::string& channelName);

// Splits the channel into captures. Each capture's header gets the CC line from the channel name,
// its level at the start, and the name given (GBK bytes); the date fields are left for the caller.
std::vector<RecordingPart> RecordingToCaptures(const LogicChannel& channel, uint64_t rate, uint64_t length,
                                               const std::string& nameGbk);

}  // namespace tq
