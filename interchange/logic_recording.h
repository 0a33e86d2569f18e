#pragma once
// A logic-analyser recording reduced to what the CC line needs: for each one-bit channel its level
// at the start and the times at which it changes, in ticks of 0.1 us: the times are converted while
// the recording is read, so that no second list of the changes is made afterwards.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tq {

struct LogicChannel {
    std::string Name;
    int InitialLevel = 0;          // 0 or 1
    std::vector<int64_t> Changes;  // ticks of the level changes, ascending (neighbours may share one)
    bool Overflowed = false;       // more changes than a recording channel keeps; Changes is cut
    bool Dropped = false;          // nobody needs its changes any more: the reader stops collecting them
};

struct LogicRecording {
    uint64_t Rate = 0;    // recording units per second: the sample rate, or 1 / the VCD timescale
    int64_t EndTick = 0;  // the recording's length in ticks (the time after the last sample)
    std::vector<LogicChannel> Channels;
};

// A channel keeps at most this many changes (a clock line of a long recording would otherwise fill
// memory; a CC line carries far fewer).
inline constexpr size_t kMaxChannelChanges = size_t{16} << 20;

// The lowest rate at which a half bit and a whole bit can still be told apart whatever transmitter
// sent them: USB PD allows 270-330 kbit/s, so a half bit lasts up to 1.852 us and a whole bit at
// least 3.030 us. Each is recorded to within a sample either way, so two samples must fit into the
// 1.178 us between them.
inline constexpr uint64_t kMinRecordingRate = 1'700'000;
inline constexpr std::string_view kMinRecordingRateText = "1.7 MHz";
static_assert(2.0 / kMinRecordingRate < 1.0 / 330'000 - 1.0 / (2 * 270'000));
// Why a recording below that rate is refused.
inline constexpr std::string_view kRecordingRateLimit =
    "a BMC half bit and whole bit could no longer be told apart across the 270-330 kbit/s USB PD "
    "allows";

// Time of a recording unit in ticks (0.1 us), rounded to the nearest.
int64_t RecordingUnitsToTicks(uint64_t units, uint64_t rate);

// The same conversion for the many changes of a recording: the ratio is reduced once (24 MHz is
// 5/12 of a tick per unit), so a change costs a 64-bit division instead of a 128-bit one. Rounding
// to the nearest tick gives the same result in lowest terms.
class UnitsToTicks {
public:
    explicit UnitsToTicks(uint64_t rate);
    int64_t operator()(uint64_t units) const;

private:
    uint64_t rate_;
    uint64_t numerator_ = 1;
    uint64_t denominator_ = 1;
    uint64_t limit_ = 0;  // below it, units * numerator_ stays far within 64 bits
};

// Told the channels after each block of a recording, with the changes read since the last call:
// it takes what it wants out of Changes (the reader appends to what is left) and may mark channels
// Dropped. False when nothing more of the recording is needed: the reader
// stops there, and the recording ends where it stopped.
using ChangesGrew = std::function<bool(std::vector<LogicChannel>& channels)>;

struct RecordingReadResult {
    bool Ok = false;
    LogicRecording Recording;
    std::string Message;  // why the recording could not be read (when !Ok)
};

}  // namespace tq
