#pragma once
// Transmitters at the edges of what USB PD allows (270-330 kbit/s, half cells of unequal length,
// jitter), and one negotiation sent by them in turn, for the decoder's second reading.
#include <vector>

#include "capture/bmc_encoder.h"
#include "tests/support/encoded_negotiation.h"

namespace tq::testing {

inline const std::vector<BmcLine> kEdgeCaseLines = {
    {300'000.0, 0.0, 1.0, 0.0},   // the middle of the range
    {270'000.0, 0.0, 1.5, 0.0},   // slowest
    {330'000.0, 0.0, 1.5, 0.0},   // fastest
    {330'000.0, 4.0, 1.0, 0.0},   // fastest, half cells of 11 and 19 ticks
    {330'000.0, -4.0, 1.0, 0.0},  // the same with the other level longer
    {300'000.0, 4.0, 1.5, 0.0},   // half cells of 12.7 and 20.7 ticks
    {270'000.0, 5.0, 1.0, 0.0},   // slowest, half cells of 13.5 and 23.5 ticks
    {315'000.0, 4.5, 1.5, 0.0},
};

// The negotiation sent `rounds` times, message k by line k of kEdgeCaseLines (round robin), with
// idle time around every message; sampleRate puts the edges on an analyser's grid (0: none).
inline CaptureBuilder EdgeCaseNegotiation(int rounds, double sampleRate, uint32_t seed = 17) {
    CaptureBuilder builder(seed);
    builder.AddIdle(20000);
    size_t k = 0;
    for (int r = 0; r < rounds; ++r) {
        for (const EncodedMessage& m : kEncodedNegotiation) {
            BmcLine line = kEdgeCaseLines[k++ % kEdgeCaseLines.size()];
            line.SampleRate = sampleRate;
            builder.SetLine(line);
            builder.AddMessage(m);
            builder.AddIdle(600);
        }
    }
    builder.AddIdle(20000);
    return builder;
}

}  // namespace tq::testing
