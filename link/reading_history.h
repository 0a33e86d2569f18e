#pragma once
// The live readings of the last ten minutes, every one kept as it came (the instrument's full
// rate), for the power chart and its CSV; and where captures arrived in that time.
//
// A ring of columns (time, VBUS, current, power), each in an array of its own so a scan over one
// quantity reads contiguous memory. Times are milliseconds from the first reading, taken from the
// program's 32-bit tick as unsigned differences, so the tick's wrap never shows.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <span>
#include <vector>

#include "link/live_reading_values.h"

namespace tq {

inline constexpr int64_t kReadingHistoryMs = 10 * 60 * 1000;
// One reading comes in one report, and a full-speed HID link carries at most one input report per
// millisecond: ten minutes of them, and a second to spare.
inline constexpr size_t kReadingHistoryCapacity = kReadingHistoryMs + 1000;

enum class PowerQuantity : int { Vbus, Current, Power };
inline constexpr int kPowerQuantities = 3;

// mV × mA in mW, rounded half away from zero (the power panel rounds the same way).
int32_t PowerMilliwatts(int32_t millivolts, int32_t milliamps);

struct TimedReading {
    int64_t TimeMs = 0;
    int32_t Millivolts = 0;
    int32_t Milliamps = 0;
    int32_t Milliwatts = 0;
};

// A capture that arrived at TimeMs; Fingerprint finds it again in the slots (capture_marks.h).
struct CaptureMark {
    int64_t TimeMs = 0;
    uint64_t Fingerprint = 0;
};

class ReadingHistory {
public:
    explicit ReadingHistory(size_t capacity = kReadingHistoryCapacity, int64_t keptMs = kReadingHistoryMs);

    // A reading taken at the millisecond tick; readings come in the order they were taken.
    void Add(uint32_t tick, const LiveReadingValues& reading);
    // The same at a time already on this history's scale (tests and benchmarks).
    void AddAt(int64_t timeMs, int32_t millivolts, int32_t milliamps);
    // A capture arrived at the tick (before any reading: at time 0).
    void AddCaptureMark(uint32_t tick, uint64_t fingerprint);
    void Clear();

    size_t Size() const { return size_; }
    bool Empty() const { return size_ == 0; }
    // Reading i, oldest first.
    TimedReading At(size_t i) const {
        const size_t p = Physical(i);
        return {time_[p], mv_[p], ma_[p], mw_[p]};
    }
    int64_t TimeAt(size_t i) const { return time_[Physical(i)]; }
    int32_t ValueAt(PowerQuantity q, size_t i) const { return Column(q)[Physical(i)]; }
    // The newest reading's time; 0 when empty.
    int64_t NewestTime() const { return size_ == 0 ? 0 : TimeAt(size_ - 1); }
    // Where the tick lies on this history's time scale (the newest reading's time plus the ticks since).
    int64_t TimeOfTick(uint32_t tick) const;
    // The first reading at or after timeMs (Size() when none).
    size_t LowerBound(int64_t timeMs) const;
    // The same, known to be at or after `start`: gallops forward from there, so a walk through
    // the readings in steps touches only the memory near each step.
    size_t LowerBoundFrom(size_t start, int64_t timeMs) const;
    // The same, with a guess where it lies (at or after start): when the guess is close (readings
    // come at a steady rate), a few looks around it find the place.
    size_t LowerBoundNear(size_t start, size_t guess, int64_t timeMs) const;
    const std::deque<CaptureMark>& Marks() const { return marks_; }

    // The lowest and highest value of each quantity over the readings [begin, end), folded into
    // low and high (indexed by PowerQuantity). Whole blocks of readings are taken from their
    // summaries, so the cost follows the number of blocks rather than of readings.
    void FoldMinMax(size_t begin, size_t end, std::array<int32_t, kPowerQuantities>& low,
                    std::array<int32_t, kPowerQuantities>& high) const;

    // The readings [begin, end) as at most two runs of contiguous storage, in order: calls
    // run(times, values of each quantity, count) for each.
    template <typename Run>
    void ForEachRun(size_t begin, size_t end, Run run) const {
        while (begin < end) {
            const size_t p = Physical(begin);
            const size_t count = std::min(end - begin, time_.size() - p);
            run(time_.data() + p, mv_.data() + p, ma_.data() + p, mw_.data() + p, count);
            begin += count;
        }
    }

private:
    size_t Physical(size_t i) const {
        const size_t p = head_ + i;
        return p < time_.size() ? p : p - time_.size();
    }
    const std::vector<int32_t>& Column(PowerQuantity q) const {
        return q == PowerQuantity::Vbus ? mv_ : q == PowerQuantity::Current ? ma_ : mw_;
    }
    int64_t TickTime(uint32_t tick);
    void DropOld();
    void Store(size_t p, int64_t timeMs, const std::array<int32_t, kPowerQuantities>& values);
    void FoldStored(size_t p, size_t end, std::array<int32_t, kPowerQuantities>& low,
                    std::array<int32_t, kPowerQuantities>& high) const;

    // Readings are summarised in blocks of this many array places: the lowest and highest value
    // of each quantity in the places written since the block's first place was last written.
    // Places are written in order, so a block whose places are all kept is summarised whole.
    static constexpr size_t kBlock = 16;

    size_t capacity_;
    int64_t keptMs_;
    // The arrays grow to the capacity and then wrap. While they grow, the kept readings are the
    // tail of the arrays (head_ + size_ == the arrays' size).
    std::vector<int64_t> time_;
    std::vector<int32_t> mv_, ma_, mw_;
    std::array<std::vector<int32_t>, kPowerQuantities> blockLow_, blockHigh_;
    size_t head_ = 0;
    size_t size_ = 0;
    std::deque<CaptureMark> marks_;
    bool started_ = false;
    uint32_t lastTick_ = 0;
    int64_t lastTime_ = 0;
};

}  // namespace tq
