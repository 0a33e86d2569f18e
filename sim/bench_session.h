#pragma once
// One recorded session of the virtual bench: the attach (offer, request for 5 V, contract) and one
// further request, as a single capture. The checker's tests and the check tab's pictures use it to see
// a clean and a faulty charger at work.
#include <cstdint>

#include "capture/stored_capture.h"
#include "sim/simulated_source.h"

namespace tq::sim {

// rdo: the instrument's second request (e.g. FixedRdo(4, 3000) for 20 V 3 A). With the EPR charger
// the attach enters EPR mode and the request goes out as an EPR_Request; keep-alives follow it.
TStoredCapture BenchSessionCapture(const SourceFaults& faults, uint32_t rdo, uint32_t seed = 5,
                                   SourceProfile profile = SourceProfile::Standard);
// The attach alone as one capture: the offer, the 5 V contract and what follows it on its own (EPR
// mode entry, the dock profile's DisplayPort entry), recorded a while after the last message.
TStoredCapture BenchAttachCapture(const SourceFaults& faults, uint32_t seed = 5,
                                  SourceProfile profile = SourceProfile::Standard);

}  // namespace tq::sim
