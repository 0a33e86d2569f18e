#include "interchange/recording_captures.h"

#include <algorithm>

#include "capture/capture_record.h"
#include "interchange/text_fields.h"

namespace tq {

namespace {

constexpr uint64_t kTicksPerSecond = 10'000'000;   // 0.1 µs ticks
constexpr int64_t kMaxIntervalTicks = 0x3FFFFFFF;  // what an interval record holds
// Idle time before the first edge kept in the first part: a long silent start is cut to this.
constexpr int64_t kMaxLeadTicks = 100'000'000;  // 10 s

int RecordBytes(int64_t ticks) {
    return ticks < 128 ? 1 : 4;
}

// Builds parts from absolute edge times (ticks) and the recording's end.
class PartBuilder {
public:
    PartBuilder(const std::vector<int64_t>& edges, int initialLevel, int64_t endTick, const std::string& name,
                int32_t ccLine)
        : edges_(edges), initialLevel_(initialLevel), endTick_(endTick), name_(name), ccLine_(ccLine) {}

    std::vector<RecordingPart> Build() {
        size_t first = 0;
        // The first part starts with the recording, unless an interval record cannot reach its first edge.
        int64_t start = edges_.empty() ? 0 : std::max<int64_t>(0, edges_[0] - kMaxLeadTicks);
        for (;;) {
            PartExtent extent = LastEdgeThatFits(first, start);
            size_t last = extent.Last;
            bool final = last == edges_.size();
            int64_t from = last == first ? start : edges_[last - 1];
            int64_t end = final ? std::clamp(endTick_, from, std::max(from, start + kMaxRecordingPartTicks))
                                : std::min(edges_[last], from + kSplitIdleTicks);
            parts_.push_back(MakePart(first, last, start, end, extent.Bytes));
            if (final) break;
            first = last;
            start = std::max(edges_[last] - kSplitIdleTicks, edges_[last - 1]);
        }
        return std::move(parts_);
    }

private:
    // Where a part starting at edge `first` ends: after all edges when they fit, otherwise at the
    // last idle gap that keeps the part within its limits. Bytes bounds the part's raw data.
    struct PartExtent {
        size_t Last = 0;  // end (exclusive) of the part's edges
        size_t Bytes = 0;
    };

    PartExtent LastEdgeThatFits(size_t first, int64_t start) const {
        // One interval and four bytes stay reserved for the part's tail.
        int bytes = 4;
        int intervals = 1;
        int64_t previous = start;
        size_t lastGap = first;
        int bytesBeforeLastGap = 0;
        for (size_t i = first; i < edges_.size(); ++i) {
            int64_t gap = edges_[i] - previous;
            int bytesBefore = bytes;
            bytes += RecordBytes(gap);
            intervals += 1;
            bool fits = bytes <= kMaxRawLength && intervals <= kMaxRecordingIntervals &&
                        edges_[i] - start + kSplitIdleTicks <= kMaxRecordingPartTicks &&
                        gap <= kMaxIntervalTicks;
            // A part may end at any idle gap before edge i, the one just before it included.
            if (gap >= kIdleGapTicks && i > first) {
                lastGap = i;
                bytesBeforeLastGap = bytesBefore;
            }
            if (!fits) {
                if (lastGap > first) return {lastGap, static_cast<size_t>(bytesBeforeLastGap)};
                if (i > first) return {i, static_cast<size_t>(bytesBefore)};
                return {first + 1, static_cast<size_t>(bytes)};
            }
            previous = edges_[i];
        }
        return {edges_.size(), static_cast<size_t>(bytes)};
    }

    RecordingPart MakePart(size_t first, size_t last, int64_t start, int64_t end, size_t bytes) const {
        RecordingPart part;
        part.StartTick = start;
        TStoredCaptureHeader& header = part.Capture.Header;
        header.CcLine = ccLine_;
        // The level before edge k is the initial level when k is even.
        header.StartLevel = static_cast<uint8_t>(initialLevel_ ^ static_cast<int>(first & 1));
        header.FormatByte = 10;
        SetNameBytes(header, name_);
        std::vector<uint8_t>& raw = part.Capture.RawData;
        raw.reserve(bytes);
        int64_t previous = start;
        for (size_t i = first; i < last; ++i) {
            AppendIntervalRecord(raw, static_cast<uint32_t>(edges_[i] - previous));
            previous = edges_[i];
        }
        if (end > previous) AppendIntervalRecord(raw, static_cast<uint32_t>(end - previous));
        header.RawLength = static_cast<int32_t>(raw.size());
        return part;
    }

    const std::vector<int64_t>& edges_;
    int initialLevel_;
    int64_t endTick_;
    const std::string& name_;
    int32_t ccLine_;
    std::vector<RecordingPart> parts_;
};

}  // namespace

int32_t CcLineFromName(const std::string& channelName) {
    if (ContainsNoCase(channelName, "CC2")) return 1;
    return 0;
}

std::vector<RecordingPart> RecordingToCaptures(const LogicChannel& channel, int64_t endTick,
                                               const std::string& nameGbk) {
    return PartBuilder(channel.Changes, channel.InitialLevel, endTick, nameGbk, CcLineFromName(channel.Name))
        .Build();
}

}  // namespace tq
