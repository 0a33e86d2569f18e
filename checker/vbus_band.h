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

}  // namespace tq
