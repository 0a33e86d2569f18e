#include "capture/capture_record.h"

#include <algorithm>
#include <exception>

#include "pd/decoder.h"
#include "pd/message_catalogue.h"

namespace tq {

RawRecord ReadRawRecord(std::span<const uint8_t> raw, size_t offset) {
    uint8_t b0 = raw[offset];
    size_t left = raw.size() - offset;
    if ((b0 & 0x80) == 0) return {RawRecordKind::Interval, 1, b0};
    if ((b0 & 0xC0) == 0x80) {
        if (left < 4) return {RawRecordKind::Truncated, static_cast<int>(left), 0};
        uint32_t v = (uint32_t(b0 & 0x3F) << 24) | (uint32_t(raw[offset + 1]) << 16) |
                     (uint32_t(raw[offset + 2]) << 8) | raw[offset + 3];
        return {RawRecordKind::Interval, 4, v};
    }
    if (left < 2) return {RawRecordKind::Truncated, static_cast<int>(left), 0};
    return {RawRecordKind::Vbus, 2, (uint32_t(b0 & 0x3F) << 8) | raw[offset + 1]};
}

void AppendIntervalRecord(std::vector<uint8_t>& raw, uint32_t ticks) {
    ticks &= 0x3FFFFFFF;
    if (IntervalRecordBytes(ticks) == 1) {
        raw.push_back(static_cast<uint8_t>(ticks));
        return;
    }
    raw.push_back(static_cast<uint8_t>((ticks >> 24) | 0x80));
    raw.push_back(static_cast<uint8_t>(ticks >> 16));
    raw.push_back(static_cast<uint8_t>(ticks >> 8));
    raw.push_back(static_cast<uint8_t>(ticks));
}

void AppendVbusRecord(std::vector<uint8_t>& raw, uint32_t tensOfMillivolts) {
    tensOfMillivolts &= 0x3FFF;
    raw.push_back(static_cast<uint8_t>((tensOfMillivolts >> 8) | 0xC0));
    raw.push_back(static_cast<uint8_t>(tensOfMillivolts));
}

void ExpandRawData(std::span<const uint8_t> raw, std::vector<int32_t>& edgeTimes,
                   std::vector<uint16_t>& vbusSamples) {
    edgeTimes.clear();
    vbusSamples.clear();
    // Every record yields at most one edge time: a short capture does not take the full capacity.
    edgeTimes.reserve(std::min(raw.size() + 1, static_cast<size_t>(kMaxEdgeTimes)));
    edgeTimes.push_back(0);
    const uint8_t* p = raw.data();
    const size_t n = raw.size();
    size_t pos = 0;
    // Cumulative times may pass 2^31 in a damaged capture; they wrap as the instrument's int32 does.
    uint32_t now = 0;
    while (pos < n && edgeTimes.size() < static_cast<size_t>(kMaxEdgeTimes)) {
        uint8_t b0 = p[pos];
        if (b0 < 0x80) {  // the common case: a short interval
            now += b0;
            edgeTimes.push_back(static_cast<int32_t>(now));
            ++pos;
            continue;
        }
        RawRecord r = ReadRawRecord(raw, pos);
        if (r.Kind == RawRecordKind::Truncated) break;
        if (r.Kind == RawRecordKind::Interval) {
            now += r.Value;
            edgeTimes.push_back(static_cast<int32_t>(now));
        } else if (vbusSamples.size() < static_cast<size_t>(kMaxVbusSamples)) {
            vbusSamples.push_back(static_cast<uint16_t>(r.Value * 10));
        }
        pos += r.Length;
    }
}

TCaptureRecord BuildCaptureRecord(const TStoredCapture& capture, TCaptureDecoder decode) {
    TCaptureRecord record;
    record.Mode = 1;
    record.Header = capture.Header;
    record.RawData = capture.RawData;
    record.Header.RawLength = static_cast<int32_t>(record.RawData.size());
    ExpandRawData(record.RawData, record.EdgeTimes, record.VbusSamples);
    // A fault of the decoder (out of memory, a broken invariant) must not cost the capture: what was
    // read so far stays, and the fault is told where the capture is looked at.
    try {
        if (decode)
            decode(record.EdgeTimes, record.DecodeLists);
        else
            DecodeCapture(record.EdgeTimes, record.DecodeLists);
    } catch (const std::exception& e) {
        record.DecodeLists.Fault = e.what();
    } catch (...) {
        record.DecodeLists.Fault = "unknown fault";
    }
    record.Analysis = AnalyseCapture(record.DecodeLists.Packets, record.Duration());
    DescribeRequests(record.DecodeLists.Packets, record.Analysis);
    return record;
}

}  // namespace tq
