#pragma once
// One capture slot's content: the stored capture, its expanded edge times and VBUS samples, and
// what the decoder found in it.
#include <cstdint>
#include <span>
#include <vector>

#include "capture/stored_capture.h"
#include "pd/capture_analysis.h"
#include "pd/decode_lists.h"

namespace tq {

inline constexpr int kMaxEdgeTimes = 200000;
inline constexpr int kMaxVbusSamples = 10000;

struct TCaptureRecord {
    int32_t Mode = 1;  // 0 = inactive, 1 = roll
    TDecodeLists DecodeLists;
    TCaptureAnalysis Analysis;  // delivery, sessions and contracts of DecodeLists.Packets
    TStoredCaptureHeader Header;
    std::vector<uint8_t> RawData;       // Header.RawLength bytes
    std::vector<int32_t> EdgeTimes;     // cumulative transition times; [0] = 0; size = EdgeCount
    std::vector<uint16_t> VbusSamples;  // mV; sample k belongs to tick 10,000 * k
    // Received from the instrument (not opened from a file, a recording or a list entry).
    bool FromInstrument = false;

    int32_t EdgeCount() const { return static_cast<int32_t>(EdgeTimes.size()); }
    int32_t VbusCount() const { return static_cast<int32_t>(VbusSamples.size()); }
    int32_t RawLength() const { return static_cast<int32_t>(RawData.size()); }
    bool IsEmpty() const { return RawData.empty() && EdgeTimes.empty(); }
    // Level of interval k (edge k to edge k+1), 0 or 1; a file may hold any StartLevel byte, and
    // every value other than 0 starts high.
    int LevelOfInterval(int k) const { return ((k % 2 == 0) == (Header.StartLevel != 0)) ? 1 : 0; }
    // The capture's duration in ticks: the last edge time.
    int32_t Duration() const { return EdgeTimes.empty() ? 0 : EdgeTimes.back(); }

    TStoredCapture Stored() const { return {Header, RawData}; }
};

// Expands coded RawData into edge times (at most 200,000) and VBUS samples (at most 10,000).
// A truncated multi-byte record at the end stops the expansion; what came before is kept.
void ExpandRawData(std::span<const uint8_t> raw, std::vector<int32_t>& edgeTimes,
                   std::vector<uint16_t>& vbusSamples);

// Builds a record from a stored capture: copies, expands, decodes and analyses the packets. A decoder
// that fails keeps what the lists hold so far and names its fault in DecodeLists.Fault.
using TCaptureDecoder = void (*)(std::span<const int32_t> edgeTimes, TDecodeLists& lists);
TCaptureRecord BuildCaptureRecord(const TStoredCapture& capture, TCaptureDecoder decode = nullptr);

// RawData record helpers, shared by the expansion, the text form and the encoder.
enum class RawRecordKind { Interval, Vbus, Truncated };
struct RawRecord {
    RawRecordKind Kind;
    int Length;      // bytes the record takes
    uint32_t Value;  // interval ticks, or VBUS in units of 10 mV
};
// Reads the record at offset (offset < raw.size()).
RawRecord ReadRawRecord(std::span<const uint8_t> raw, size_t offset);
// Bytes an interval record of this many ticks takes: one below 128, four otherwise.
constexpr int IntervalRecordBytes(int64_t ticks) {
    return ticks < 128 ? 1 : 4;
}
void AppendIntervalRecord(std::vector<uint8_t>& raw, uint32_t ticks);         // low 30 bits kept
void AppendVbusRecord(std::vector<uint8_t>& raw, uint32_t tensOfMillivolts);  // low 14 bits kept

}  // namespace tq
