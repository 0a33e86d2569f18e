#pragma once
// A recording channel as captures: every level change becomes an edge at its time rounded to the
// nearest tick; a recording longer or busier than one capture holds is split at idle gaps into
// consecutive captures, each within a capture's limits.
#include <cstdint>
#include <optional>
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

// Cuts a channel into captures while its changes are still being read: Advance takes the changes
// known so far and cuts each part whose end is already certain; Finish cuts the rest once the
// recording's end is known and names every part. Cutting as the changes arrive gives exactly the
// parts a cut of the whole channel gives, in less time after the reading ends.
class RecordingPartCutter {
public:
    explicit RecordingPartCutter(const LogicChannel& channel);
    void Advance(const std::vector<int64_t>& edges);
    std::vector<RecordingPart> Finish(const std::vector<int64_t>& edges, int64_t endTick,
                                      const std::string& nameGbk);
    // The parts cut so far.
    const std::vector<RecordingPart>& Parts() const { return parts_; }
    // How many leading edges are in cut parts and no longer needed: the caller may remove them and
    // say so with Forget, so that the edges it keeps stay within about one part.
    size_t Consumed() const { return first_; }
    void Forget(size_t edges);

private:
    struct PartExtent {
        size_t Last = 0;   // end (exclusive) of the part's edges
        size_t Bytes = 0;  // bounds the part's raw data
    };
    // How far the part being cut has been looked through, and what it holds up to there.
    struct Scan {
        size_t Next = 0;
        int Bytes = 0;
        int Intervals = 0;
        int64_t Previous = 0;
        size_t LastGap = 0;  // the last edge after an idle gap, where the part may end
        int BytesBeforeLastGap = 0;
    };

    void Begin(const std::vector<int64_t>& edges);
    void RestartScan();
    // Looks at the next edge; the part's extent when that edge no longer fits into it.
    std::optional<PartExtent> Step(const std::vector<int64_t>& edges);
    void Cut(const std::vector<int64_t>& edges, const PartExtent& extent);
    RecordingPart MakePart(const std::vector<int64_t>& edges, size_t last, int64_t end, size_t bytes) const;

    int initialLevel_;
    int32_t ccLine_;
    bool started_ = false;
    size_t first_ = 0;   // the part's first edge
    int64_t start_ = 0;  // the part's start in ticks
    Scan scan_;
    std::vector<RecordingPart> parts_;
};

// Splits the channel into captures. Each capture's header gets the CC line from the channel name,
// its level at the start, and the name given (GBK bytes); the date fields are left for the caller.
std::vector<RecordingPart> RecordingToCaptures(const LogicChannel& channel, int64_t endTick,
                                               const std::string& nameGbk);

}  // namespace tq
