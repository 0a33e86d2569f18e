#pragma once
// Saving a capture as a logic-analyser recording: the format follows the name, as opening does
// (IsRecordingPath: .sr for a sigrok session, .vcd for a value change dump).
#include <cstdint>
#include <filesystem>
#include <string>

namespace tq {

struct TCaptureRecord;

// A capture's last edge is a level change like the others; the recording goes on idle this long after
// it, so that a decoder sees the last message end (sigrok-cli's takes a few milliseconds of idle).
inline constexpr int64_t kRecordingTailTicks = 100'000;  // 10 ms

// The recording's length in ticks: the capture's duration and the idle tail (0 for an empty capture).
int64_t RecordingTicks(const TCaptureRecord& record);

// The file's bytes: a value change dump for a name ending in .vcd (any case), else a sigrok session.
std::string RecordingFileBytes(const std::filesystem::path& path, const TCaptureRecord& record);

}  // namespace tq
