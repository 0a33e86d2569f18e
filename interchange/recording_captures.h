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

// 0 for CC1, 1 for CC2 when the name says so; 0 otherwise.
int32_t CcLineFromName(const std::string& channelName);

// Splits the channel into captures. Each capture's header gets the CC line from the channel name,
// its level at the start, and the name given (GBK bytes); the date fields are left for the caller.
std::vector<RecordingPart> RecordingToCaptures(const LogicChannel& channel, int64_t endTick,
                                               const std::string& nameGbk);

}  // namespace tq
