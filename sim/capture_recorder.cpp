/*
 * Codes a planned exchange into the instrument's raw capture records. A CaptureBuilder lays down
 * messages and idle time in 0.1 us ticks counted from ex.Start. VbusSampler shares that builder
 * and writes a VBUS value at every millisecond boundary the walk crosses and after each message.
 */
#include "sim/capture_recorder.h"

#include <algorithm>
#include <random>

#include "capture/bmc_encoder.h"
#include "pd/decode_lists.h"

namespace tq::sim {
namespace {

constexpr int32_t kTicksPerMicro = 10;
constexpr int32_t kTicksPerMilli = 10000;

// Walks the builder forward to tick target while it samples VBUS at each millisecond on the way.
class VbusSampler {
public:
    VbusSampler(CaptureBuilder& builder, const VbusCurve& vbus, SimMicros origin, uint32_t seed)
        : Builder(builder), Vbus(vbus), Origin(origin), Noise(seed ^ 0x9E3779B9u) {}

    // Samples at the current tick, then idles to each following millisecond boundary up to target
    // and samples there. From tick 12345 to 30000 it samples at 12345, 20000 and 30000, and the
    // final idle is zero.
    void IdleUntil(int32_t target) {
        while (true) {
            const int32_t now = Builder.Now();
            const int32_t nextMs = (now / kTicksPerMilli + 1) * kTicksPerMilli;
            Sample();
            if (nextMs > target) break;
            Builder.AddIdle(nextMs - now);
        }
        Builder.AddIdle(target - Builder.Now());
    }
    void Sample() {
        const SimMicros t = Origin + Builder.Now() / kTicksPerMicro;
        const int mv = Vbus.Output(t);
        // The instrument's ADC: a few millivolts of noise on a live bus.
        const int noise = mv > 500 ? static_cast<int>(Noise() % 21) - 10 : 0;
        Builder.SetVbus(static_cast<uint16_t>(std::clamp(mv + noise, 0, 65535)));
    }

private:
    CaptureBuilder& Builder;
    const VbusCurve& Vbus;
    SimMicros Origin;
    std::mt19937 Noise;
};

}  // namespace

std::vector<uint8_t> RecordExchange(const PlannedExchange& ex, SimMicros end, const VbusCurve& vbus,
                                    uint32_t seed) {
    CaptureBuilder builder(seed, kCaptureJitterTicks);
    VbusSampler sampler(builder, vbus, ex.Start, seed);
    for (const TimedMessage& tm : ex.Messages) {
        sampler.IdleUntil(static_cast<int32_t>((tm.Start - ex.Start) * kTicksPerMicro));
        // A hard reset is recorded as a reset, not as a coded message.
        if (tm.Message.SopKind == kHardReset) {
            builder.AddReset(kHardReset);
        } else {
            builder.AddMessage(tm.Message);
        }
        sampler.Sample();
    }
    sampler.IdleUntil(static_cast<int32_t>((std::max(end, ex.LastMessageEnd) - ex.Start) * kTicksPerMicro));
    return builder.RawData();
}

}  // namespace tq::sim
