/*
 * Converts recording units to ticks of 0.1 us, rounding to the nearest.
 */
#include "interchange/logic_recording.h"

#include <climits>
#include <numeric>

namespace tq {

namespace {
constexpr uint64_t kTicksPerSecond = 10'000'000;
}  // namespace

int64_t RecordingUnitsToTicks(uint64_t units, uint64_t rate) {
    if (rate == 0) return 0;
    // Adding rate / 2 before dividing rounds to the nearest: 1 unit at 3 MHz gives (10'000'000 +
    // 1'500'000) / 3'000'000 = 3 ticks.
    unsigned __int128 scaled = static_cast<unsigned __int128>(units) * kTicksPerSecond + rate / 2;
    unsigned __int128 ticks = scaled / rate;
    return ticks > static_cast<unsigned __int128>(INT64_MAX / 2) ? INT64_MAX / 2
                                                                 : static_cast<int64_t>(ticks);
}

UnitsToTicks::UnitsToTicks(uint64_t rate) : rate_(rate) {
    if (rate == 0) return;
    uint64_t common = std::gcd(kTicksPerSecond, rate);
    numerator_ = kTicksPerSecond / common;
    denominator_ = rate / common;
    // limit_ keeps units * numerator_ under 2^62, so adding denominator_ / 2 cannot overflow;
    // larger units take the 128-bit path.
    limit_ = (uint64_t{1} << 62) / numerator_;
}

int64_t UnitsToTicks::operator()(uint64_t units) const {
    if (rate_ == 0 || units >= limit_) return RecordingUnitsToTicks(units, rate_);
    return static_cast<int64_t>((units * numerator_ + denominator_ / 2) / denominator_);
}

}  // namespace tq
