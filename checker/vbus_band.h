#pragma once
// The band VBUS must settle into after a contract: vSrcNew around a fixed supply's voltage, the
// programmable supply's output tolerance around a PPS or AVS request. The checker and the charger
// sweep both judge VBUS by it.
#include <algorithm>

#include "checker/pd_limits.h"

namespace tq {

struct TVbusBand {
    int Low = 0;
    int High = 0;
    bool Holds(int mv) const { return mv >= Low && mv <= High; }
};

// programmable: the request points at a PPS or AVS object.
inline TVbusBand VbusBandOf(int requestMv, bool programmable) {
    int margin =
        requestMv * (programmable ? limits::kPpsTolerancePercent : limits::kSrcNewTolerancePercent) / 100;
    if (programmable) margin = std::max(margin, limits::kPpsToleranceFloorMv);
    return {requestMv - margin, requestMv + margin};
}

// tSrcSettle counts from the start of the transition, and the source starts it no earlier than
// tSrcTransition after the Accept: the earliest start a sound source can have, from the end of the
// Accept (its GoodCRC follows within tTransmit, so this start is never later than the true one).
inline int32_t TransitionStartTick(int32_t acceptEndTick) {
    return acceptEndTick + limits::kSrcTransitionMin;
}

}  // namespace tq
