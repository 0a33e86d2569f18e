#pragma once
// A capture as a sigrok session (.sr) for logic-analyser programs: the CC line as logic probe 1
// ("CC1" or "CC2") sampled at 10 MHz, one sample per tick from 0 to the capture's duration and an idle
// tail (kRecordingTailTicks); VBUS as the analog channel "VBUS" (volts, float) over the time the capture
// has VBUS samples for.
#include <cstdint>
#include <span>
#include <string>

namespace tq {

struct TCaptureRecord;

inline constexpr uint64_t kSessionSampleRate = 10'000'000;  // one sample per tick
// Samples per logic chunk (and per analog chunk), so a long capture never needs all of them at once.
inline constexpr size_t kSessionChunkSamples = size_t{4} << 20;

// The session's metadata profile.
std::string SessionMetadata(const TCaptureRecord& record);

// Fills out with the logic samples from tick from on (probe 1 is bit 0 of each byte).
void FillLogicSamples(const TCaptureRecord& record, int64_t from, std::span<uint8_t> out);

// The whole session file.
std::string CaptureSigrokSession(const TCaptureRecord& record);

}  // namespace tq
