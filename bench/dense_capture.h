#pragma once
// A full capture of dense PD traffic for the benchmarks: close to 200,000 edges of capabilities with
// six objects, requests, accepts, PS_RDY, a vendor message, GoodCRCs and now and then a Hard Reset,
// built by the BMC encoder with jitter, VBUS stepping between 5 V and 20 V.
#include <cstdint>

#include "capture/capture_record.h"
#include "capture/bmc_encoder.h"

namespace tq {

inline TStoredCapture DenseCapture(uint32_t seed) {
    const EncodedMessage conversation[] = {
        {0, 0x61A1, {0x0A01912C, 0x0002D12C, 0x0003C12C, 0x0004B12C, 0x00064145, 0xC1A4213C}},
        {0, 0x0041, {}},
        {0, 0x1082, {0x5304B12C}},
        {0, 0x0241, {}},
        {0, 0x03A3, {}},
        {0, 0x0441, {}},
        {0, 0x05A6, {}},
        {0, 0x0641, {}},
        {1, 0x118F, {0xFF008001}},
        {0, 0x0841, {}},
    };
    CaptureBuilder builder(seed, 1.5);
    builder.SetVbus(5000);
    builder.AddIdle(3000);
    for (int round = 0;; ++round) {
        for (const EncodedMessage& m : conversation) {
            if (builder.EdgeCount() + 700 > static_cast<size_t>(kMaxEdgeTimes)) return builder.Stored(0);
            builder.AddMessage(m);
            builder.AddIdle(300 + 97 * (round % 7));
        }
        if (round % 20 == 19) builder.AddReset(kHardReset);
        builder.SetVbus(round % 2 ? 5000 : 20000);
    }
}

}  // namespace tq
