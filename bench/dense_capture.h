#pragma once
// A full capture of dense PD traffic for the benchmarks: close to 200,000 edges of capabilities with
// six objects, requests, accepts, PS_RDY, a vendor message, GoodCRCs and now and then a Hard Reset,
// built by the BMC encoder with jitter, VBUS stepping between 5 V and 20 V.
#include <cstdint>
#include <vector>

#include "capture/bmc_encoder.h"
#include "capture/capture_record.h"
#include "tests/support/encoded_negotiation.h"

namespace tq {

// With skewedEvery > 0, every skewedEvery-th message comes from a transmitter the decoder's fixed
// windows lose: 330 kbit/s, half cells of about 11 and 19 ticks, recorded on a 4 MHz grid.
inline TStoredCapture DenseCapture(uint32_t seed, int skewedEvery = 0) {
    std::vector<EncodedMessage> conversation = testing::kEncodedNegotiation;
    conversation.push_back({1, 0x118F, {0xFF008001}});
    conversation.push_back({0, 0x0841, {}});
    const BmcLine usual{.JitterTicks = 1.5};
    const BmcLine skewed{330'000.0, 4.0, 1.0, 4e6};
    CaptureBuilder builder(seed, usual);
    builder.SetVbus(5000);
    builder.AddIdle(3000);
    int sent = 0;
    for (int round = 0;; ++round) {
        for (const EncodedMessage& m : conversation) {
            if (builder.EdgeCount() + 700 > static_cast<size_t>(kMaxEdgeTimes)) return builder.Stored(0);
            const bool skew = skewedEvery > 0 && ++sent % skewedEvery == 0;
            if (skew) builder.SetLine(skewed);
            builder.AddMessage(m);
            if (skew) builder.SetLine(usual);
            builder.AddIdle(300 + 97 * (round % 7));
        }
        if (round % 20 == 19) builder.AddReset(kHardReset);
        builder.SetVbus(round % 2 ? 5000 : 20000);
    }
}

}  // namespace tq
