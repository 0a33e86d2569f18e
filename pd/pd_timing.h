#pragma once
// The protocol-layer figures a capture's analysis reads delivery and sessions by, in ticks of 0.1 us.
// The checker quotes the same figures from checker/pd_limits.h, which takes them from here.
#include <cstdint>

namespace tq::timing {

inline constexpr int32_t kTicksPerMicro = 10;
inline constexpr int32_t kTicksPerMilli = 10000;

// USB PD R3.1, Table 6.68 (Time Values).
// tReceive: how long a sender waits for the GoodCRC before it retries.
inline constexpr int32_t kReceiveMax = 1100 * kTicksPerMicro;
// tRetry: from the end of tReceive to the start of the retry.
inline constexpr int32_t kRetryMax = 195 * kTicksPerMicro;
// A retransmission starts at most tReceive + tRetry after the try before it; half a millisecond more
// covers the preamble and the recorder's rounding.
inline constexpr int32_t kRetryWindow = kReceiveMax + kRetryMax + 500 * kTicksPerMicro;
// tSenderResponse: the sender gives up waiting for the answer. R2.0 and R3.0: 24..30 ms; R3.1 widened
// it to 27..33 ms, the wider maximum is used.
inline constexpr int32_t kSenderResponseMax = 33 * kTicksPerMilli;
// tDiscoverIdentity (Table 6.68: 40..50 ms): a port waits this long between two Discover Identity
// attempts to a cable plug.
inline constexpr int32_t kDiscoverIdentityMin = 40 * kTicksPerMilli;

// USB PD R3.1, Table 6.70 (Counter Parameters). nRetryCount is 3 in R2.0 (Table 6-34), 2 from R3.0 on.
inline constexpr int kRetryCountRev20 = 3;
inline constexpr int kRetryCountRev30 = 2;

// The retransmissions a sender may add after its first try, by the header's revision field.
constexpr int RetryCount(int revision) {
    return revision >= 2 ? kRetryCountRev30 : kRetryCountRev20;
}

}  // namespace tq::timing
