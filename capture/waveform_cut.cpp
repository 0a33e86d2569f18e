/*
 * Finds the interval under a tick by a linear scan of the edge times, then walks the raw records
 * to just past that interval. A new capture is built from the records that follow, with the start
 * level the waveform has there.
 */
#include "capture/waveform_cut.h"

#include <limits>

namespace tq {

int FindEdgeInterval(const TCaptureRecord& slot, int64_t tick) {
    // A tick outside 0 .. 2^32 - 1 cannot equal a 32-bit edge time and gives -1.
    if (tick < 0 || tick > std::numeric_limits<uint32_t>::max()) return -1;
    const uint32_t t = static_cast<uint32_t>(tick);
    const auto& edges = slot.EdgeTimes;
    for (size_t k = 0; k + 1 < edges.size(); ++k) {
        if (static_cast<uint32_t>(edges[k]) <= t && t < static_cast<uint32_t>(edges[k + 1])) {
            return static_cast<int>(k);
        }
    }
    return -1;
}

std::optional<TStoredCapture> CutCaptureAfter(const TCaptureRecord& slot, int64_t tick) {
    int k = FindEdgeInterval(slot, tick);
    if (k < 0) return std::nullopt;

    // Walk to just after interval k; each interval record flips the level, VBUS records do not count.
    const std::span<const uint8_t> raw = slot.RawData;
    uint8_t level = slot.Header.StartLevel ? 1 : 0;
    size_t offset = 0;
    // After k + 1 interval records the level has flipped k + 1 times: StartLevel 1 with k = 0
    // gives a cut starting at 0.
    int intervalsLeft = k + 1;
    while (offset < raw.size() && intervalsLeft > 0) {
        RawRecord record = ReadRawRecord(raw, offset);
        if (record.Kind == RawRecordKind::Truncated) {
            offset = raw.size();
            break;
        }
        if (record.Kind == RawRecordKind::Interval) {
            level ^= 1;
            --intervalsLeft;
        }
        offset += record.Length;
    }
    // Nothing is returned when the records end or are truncated before interval k is passed.
    if (offset >= raw.size()) return std::nullopt;

    TStoredCapture cut;
    cut.Header = slot.Header;
    cut.Header.StartLevel = level;
    cut.RawData.assign(raw.begin() + static_cast<std::ptrdiff_t>(offset), raw.end());
    cut.Header.RawLength = static_cast<int32_t>(cut.RawData.size());
    return cut;
}

}  // namespace tq
