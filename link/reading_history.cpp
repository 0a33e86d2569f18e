/*
 * Keeps timed VBUS readings in a ring of parallel arrays of time, mV, mA and mW that grows up to
 * capacity and then reuses the oldest places, with per-block minima and maxima so a min-max fold
 * over a long run reads one value per whole block. Ticks become times that never go back, and
 * after each add readings and capture marks more than keptMs behind the newest time are dropped.
 * Searches and folds take logical positions, oldest first, turned into places in the arrays by
 * Physical, and rely on times rising with position.
 */
#include "link/reading_history.h"

namespace tq {

int32_t PowerMilliwatts(int32_t millivolts, int32_t milliamps) {
    const int64_t microwatts = static_cast<int64_t>(millivolts) * milliamps;
    // Rounds half away from zero because division truncates towards zero: 1500 µW gives 2 mW and
    // -1500 µW gives -2 mW.
    const int64_t half = microwatts < 0 ? -500 : 500;
    return static_cast<int32_t>((microwatts + half) / 1000);
}

ReadingHistory::ReadingHistory(size_t capacity, int64_t keptMs)
    : capacity_(std::max<size_t>(capacity, 1)), keptMs_(keptMs) {}

int64_t ReadingHistory::TimeOfTick(uint32_t tick) const {
    // Signed, so a tick taken just before the last one lands just before it.
    return started_ ? lastTime_ + static_cast<int32_t>(tick - lastTick_) : 0;
}

int64_t ReadingHistory::TickTime(uint32_t tick) {
    // The max keeps times from going back: with last time 5000 at tick 1000, tick 990 returns 5000
    // again, but lastTick_ moves to 990, so tick 1000 then gives 5010.
    lastTime_ = std::max(lastTime_, TimeOfTick(tick));
    lastTick_ = tick;
    started_ = true;
    return lastTime_;
}

void ReadingHistory::Add(uint32_t tick, const LiveReadingValues& reading) {
    AddAt(TickTime(tick), reading.VbusMillivolts, reading.VbusMilliamps);
}

void ReadingHistory::AddAt(int64_t timeMs, int32_t millivolts, int32_t milliamps) {
    if (size_ > 0) timeMs = std::max(timeMs, NewestTime());  // the scans rely on the order
    const std::array<int32_t, kPowerQuantities> values = {millivolts, milliamps,
                                                          PowerMilliwatts(millivolts, milliamps)};
    // Until the arrays reach capacity they grow by one place; after that the reading goes into the
    // place after the newest, and when every place is in use the oldest is given up first.
    if (time_.size() < capacity_) {
        time_.push_back(0);
        mv_.push_back(0);
        ma_.push_back(0);
        mw_.push_back(0);
        Store(time_.size() - 1, timeMs, values);
    } else {
        if (size_ == capacity_) {
            head_ = Physical(1);
            --size_;
        }
        Store(Physical(size_), timeMs, values);
    }
    ++size_;
    DropOld();
}

void ReadingHistory::Store(size_t p, int64_t timeMs, const std::array<int32_t, kPowerQuantities>& values) {
    time_[p] = timeMs;
    mv_[p] = values[0];
    ma_[p] = values[1];
    mw_[p] = values[2];
    // The first place of a block resets its minimum and maximum, so after the ring wraps a block
    // describes only the places rewritten since.
    const size_t block = p / kBlock;
    for (size_t q = 0; q < values.size(); ++q) {
        // The block arrays grow along with the stored arrays.
        if (blockLow_[q].size() <= block) {
            blockLow_[q].resize(block + 1);
            blockHigh_[q].resize(block + 1);
        }
        if (p % kBlock == 0) {
            blockLow_[q][block] = values[q];
            blockHigh_[q][block] = values[q];
        } else {
            blockLow_[q][block] = std::min(blockLow_[q][block], values[q]);
            blockHigh_[q][block] = std::max(blockHigh_[q][block], values[q]);
        }
    }
}

void ReadingHistory::FoldMinMax(size_t begin, size_t end, std::array<int32_t, kPowerQuantities>& low,
                                std::array<int32_t, kPowerQuantities>& high) const {
    while (begin < end) {
        const size_t p = Physical(begin);
        // A range that wraps past the end of the arrays is folded in runs that stop at the array
        // end.
        const size_t count = std::min(end - begin, time_.size() - p);
        FoldStored(p, p + count, low, high);
        begin += count;
    }
}

void ReadingHistory::FoldStored(size_t p, size_t end, std::array<int32_t, kPowerQuantities>& low,
                                std::array<int32_t, kPowerQuantities>& high) const {
    const std::array<const int32_t*, kPowerQuantities> columns = {mv_.data(), ma_.data(), mw_.data()};
    auto foldPlaces = [&](size_t from, size_t to) {
        for (size_t q = 0; q < columns.size(); ++q) {
            int32_t l = low[q];
            int32_t h = high[q];
            for (size_t i = from; i < to; ++i) {
                l = std::min(l, columns[q][i]);
                h = std::max(h, columns[q][i]);
            }
            low[q] = l;
            high[q] = h;
        }
    };
    // Places up to the first block boundary and after the last one are folded one by one, the
    // whole blocks between through their stored values; were kBlock 4, p 2 and end 11 would fold
    // places 2 and 3, block 1 (places 4 to 7), then places 8 to 10.
    const size_t firstWhole = std::min(end, (p + kBlock - 1) / kBlock * kBlock);
    foldPlaces(p, firstWhole);
    // When the run ends inside its first block, wholeEnd stays at firstWhole, which is then end,
    // so no block is read and the last fold is empty.
    const size_t wholeEnd = std::max(firstWhole, end / kBlock * kBlock);
    for (size_t q = 0; q < columns.size(); ++q) {
        int32_t l = low[q];
        int32_t h = high[q];
        for (size_t block = firstWhole / kBlock; block < wholeEnd / kBlock; ++block) {
            l = std::min(l, blockLow_[q][block]);
            h = std::max(h, blockHigh_[q][block]);
        }
        low[q] = l;
        high[q] = h;
    }
    foldPlaces(wholeEnd, end);
}

void ReadingHistory::AddCaptureMark(uint32_t tick, uint64_t fingerprint) {
    // A mark takes its time from the same tick clock as the readings, so it moves lastTime_ too
    // and can age readings out.
    marks_.push_back({TickTime(tick), fingerprint});
    DropOld();
}

void ReadingHistory::DropOld() {
    // The newest time is the later of the last tick and the newest reading; readings are dropped
    // from the oldest until one is at or after keepFrom, then marks likewise.
    const int64_t keepFrom = std::max(lastTime_, NewestTime()) - keptMs_;
    while (size_ > 0 && time_[head_] < keepFrom) {
        head_ = Physical(1);
        --size_;
    }
    while (!marks_.empty() && marks_.front().TimeMs < keepFrom) marks_.pop_front();
}

void ReadingHistory::Clear() {
    time_.clear();
    mv_.clear();
    ma_.clear();
    mw_.clear();
    // The block arrays are emptied for every quantity; Store grows them again.
    for (auto* blocks : {&blockLow_, &blockHigh_}) {
        for (std::vector<int32_t>& b : *blocks) b.clear();
    }
    head_ = 0;
    size_ = 0;
    marks_.clear();
    // lastTick_ is kept, but with started_ false the next tick restarts the times at 0.
    started_ = false;
    lastTime_ = 0;
}

size_t ReadingHistory::LowerBound(int64_t timeMs) const {
    return LowerBoundFrom(0, timeMs);
}

size_t ReadingHistory::LowerBoundNear(size_t start, size_t guess, int64_t timeMs) const {
    // The guess is clamped into [start, size_]; when the reading at the guess is still before
    // timeMs, the place lies after it and is searched forward.
    guess = std::clamp(guess, start, size_);
    if (guess < size_ && TimeAt(guess) < timeMs) return LowerBoundFrom(guess, timeMs);
    // The place is in [start, guess]: double the step back from the guess until a reading before
    // timeMs, then halve the interval.
    size_t high = guess;
    size_t step = 1;
    while (high > start + step && TimeAt(high - step) >= timeMs) {
        high -= step;
        step *= 2;
    }
    // low is either high - step, whose reading is before timeMs, or start, so the binary search
    // below covers the place.
    size_t low = high > start + step ? high - step : start;
    while (low < high) {
        const size_t mid = low + (high - low) / 2;
        if (TimeAt(mid) < timeMs) {
            low = mid + 1;
        } else {
            high = mid;
        }
    }
    return low;
}

size_t ReadingHistory::LowerBoundFrom(size_t start, int64_t timeMs) const {
    // When start is already at or after timeMs, or past the end, the answer is start, capped at
    // size_.
    if (start >= size_ || TimeAt(start) >= timeMs) return std::min(start, size_);
    // TimeAt(low) < timeMs; double the step until a reading at or after timeMs (or the end).
    size_t low = start;
    size_t step = 1;
    // Example: the first reading at or after timeMs is at position 6 and start is 0: low moves 0,
    // 1, 3, then position 7 is at or after, so high is 7.
    while (low + step < size_ && TimeAt(low + step) < timeMs) {
        low += step;
        step *= 2;
    }
    size_t high = std::min(low + step, size_);
    // low's reading is known to be before timeMs, so the search starts just after it; in the
    // example it covers 4 to 6 and returns 6.
    ++low;
    while (low < high) {
        const size_t mid = low + (high - low) / 2;
        if (TimeAt(mid) < timeMs) {
            low = mid + 1;
        } else {
            high = mid;
        }
    }
    return low;
}

}  // namespace tq
