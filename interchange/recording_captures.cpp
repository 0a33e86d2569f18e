#include "interchange/recording_captures.h"

#include <algorithm>

#include "capture/capture_record.h"
#include "interchange/text_fields.h"

namespace tq {

namespace {

constexpr int64_t kMaxIntervalTicks = 0x3FFFFFFF;  // what an interval record holds
// Idle time before the first edge kept in the first part: a long silent start is cut to this.
constexpr int64_t kMaxLeadTicks = 100'000'000;  // 10 s

}  // namespace

RecordingPartCutter::RecordingPartCutter(const LogicChannel& channel)
    : initialLevel_(channel.InitialLevel), ccLine_(CcLineFromName(channel.Name)) {}

void RecordingPartCutter::Begin(const std::vector<int64_t>& edges) {
    // The first part starts with the recording, unless an interval record cannot reach its first edge.
    start_ = edges.empty() ? 0 : std::max<int64_t>(0, edges[0] - kMaxLeadTicks);
    first_ = 0;
    started_ = true;
    RestartScan();
}

void RecordingPartCutter::RestartScan() {
    // One interval and four bytes stay reserved for the part's tail.
    scan_ = Scan{first_, 4, 1, start_, first_, 0};
}

std::optional<RecordingPartCutter::PartExtent> RecordingPartCutter::Step(const std::vector<int64_t>& edges) {
    const size_t i = scan_.Next;
    const int64_t gap = edges[i] - scan_.Previous;
    const int bytes = scan_.Bytes + IntervalRecordBytes(gap);
    const int intervals = scan_.Intervals + 1;
    const bool fits = bytes <= kMaxRawLength && intervals <= kMaxRecordingIntervals &&
                      edges[i] - start_ + kSplitIdleTicks <= kMaxRecordingPartTicks &&
                      gap <= kMaxIntervalTicks;
    size_t lastGap = scan_.LastGap;
    int bytesBeforeLastGap = scan_.BytesBeforeLastGap;
    // A part may end at any idle gap before edge i, the one just before it included.
    if (gap >= kIdleGapTicks && i > first_) {
        lastGap = i;
        bytesBeforeLastGap = scan_.Bytes;
    }
    if (!fits) {
        if (lastGap > first_) return PartExtent{lastGap, static_cast<size_t>(bytesBeforeLastGap)};
        if (i > first_) return PartExtent{i, static_cast<size_t>(scan_.Bytes)};
        return PartExtent{first_ + 1, static_cast<size_t>(bytes)};
    }
    scan_ = Scan{i + 1, bytes, intervals, edges[i], lastGap, bytesBeforeLastGap};
    return std::nullopt;
}

void RecordingPartCutter::Cut(const std::vector<int64_t>& edges, const PartExtent& extent) {
    const size_t last = extent.Last;
    const int64_t from = edges[last - 1];
    parts_.push_back(MakePart(edges, last, std::min(edges[last], from + kSplitIdleTicks), extent.Bytes));
    start_ = std::max(edges[last] - kSplitIdleTicks, edges[last - 1]);
    first_ = last;
    RestartScan();
}

void RecordingPartCutter::Advance(const std::vector<int64_t>& edges) {
    if (!started_) {
        if (edges.empty()) return;
        Begin(edges);
    }
    while (scan_.Next < edges.size()) {
        std::optional<PartExtent> extent = Step(edges);
        if (!extent) continue;
        // A part whose next edge has not been read yet might still be the last one: it waits.
        if (extent->Last >= edges.size()) return;
        Cut(edges, *extent);
    }
}

void RecordingPartCutter::Forget(size_t edges) {
    first_ -= edges;
    scan_.Next -= edges;
    scan_.LastGap -= edges;
}

std::vector<RecordingPart> RecordingPartCutter::Finish(const std::vector<int64_t>& edges, int64_t endTick,
                                                       const std::string& nameGbk) {
    if (!started_) Begin(edges);
    for (;;) {
        std::optional<PartExtent> extent;
        while (!extent && scan_.Next < edges.size()) extent = Step(edges);
        if (extent && extent->Last < edges.size()) {
            Cut(edges, *extent);
            continue;
        }
        const size_t bytes = extent ? extent->Bytes : static_cast<size_t>(scan_.Bytes);
        const int64_t from = edges.size() == first_ ? start_ : edges.back();
        const int64_t end = std::clamp(endTick, from, std::max(from, start_ + kMaxRecordingPartTicks));
        parts_.push_back(MakePart(edges, edges.size(), end, bytes));
        break;
    }
    for (RecordingPart& part : parts_) SetNameBytes(part.Capture.Header, nameGbk);
    return std::move(parts_);
}

RecordingPart RecordingPartCutter::MakePart(const std::vector<int64_t>& edges, size_t last, int64_t end,
                                            size_t bytes) const {
    RecordingPart part;
    part.StartTick = start_;
    TStoredCaptureHeader& header = part.Capture.Header;
    header.CcLine = ccLine_;
    // The level before edge k is the initial level when k is even.
    header.StartLevel = static_cast<uint8_t>(initialLevel_ ^ static_cast<int>(first_ & 1));
    header.FormatByte = 10;
    std::vector<uint8_t>& raw = part.Capture.RawData;
    raw.reserve(bytes);
    int64_t previous = start_;
    for (size_t i = first_; i < last; ++i) {
        AppendIntervalRecord(raw, static_cast<uint32_t>(edges[i] - previous));
        previous = edges[i];
    }
    if (end > previous) AppendIntervalRecord(raw, static_cast<uint32_t>(end - previous));
    header.RawLength = static_cast<int32_t>(raw.size());
    return part;
}

int32_t CcLineFromName(const std::string& channelName) {
    if (ContainsNoCase(channelName, "CC2")) return 1;
    return 0;
}

std::vector<RecordingPart> RecordingToCaptures(const LogicChannel& channel, int64_t endTick,
                                               const std::string& nameGbk) {
    return RecordingPartCutter(channel).Finish(channel.Changes, endTick, nameGbk);
}

}  // namespace tq
