#pragma once
// A logic-analyser recording reduced to what the CC line needs: for each one-bit channel its level
// at the start and the times at which it changes, counted in units of 1/Rate seconds.
#include <cstdint>
#include <string>
#include <vector>

namespace tq {

struct LogicChannel {
    std::string Name;
    int InitialLevel = 0;           // 0 or 1
    std::vector<uint64_t> Changes;  // times of the level changes, ascending, in recording units
    bool Overflowed = false;        // more changes than a recording channel keeps; Changes is cut
};

struct LogicRecording {
    uint64_t Rate = 0;    // recording units per second: the sample rate, or 1 / the VCD timescale
    uint64_t Length = 0;  // the recording's length in units (the time after the last sample)
    std::vector<LogicChannel> Channels;
};

// A channel keeps at most this many changes (a clock line of a long recording would otherwise fill
// memory; a CC line carries far fewer).
inline constexpr size_t kMaxChannelChanges = size_t{16} << 20;

// The lowest rate at which a BMC cell of 300 kbit/s is still resolved.
inline constexpr uint64_t kMinRecordingRate = 4'000'000;

struct RecordingReadResult {
    bool Ok = false;
    LogicRecording Recording;
    std::string Message;  // why the recording could not be read (when !Ok)
};

}  // namespace tq
