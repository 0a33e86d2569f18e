#pragma once
// The USB Power Delivery figures the checker judges a capture by, in ticks of 0.1 us, millivolts and
// counts. Where two revisions differ the wider limit is taken, so a device of either revision that
// keeps its own limit is never blamed.
#include <cstdint>

#include "pd/contract_tracker.h"
#include "pd/pd_timing.h"

namespace tq::limits {

inline constexpr int32_t kTicksPerMicro = 10;
inline constexpr int32_t kTicksPerMilli = 10000;

// USB PD R3.1, Table 6.68 (Time Values); R2.0 has the same figures unless said otherwise.
// tTransmit: from the end of a received message to the start of its GoodCRC.
inline constexpr int32_t kTransmitMax = 195 * kTicksPerMicro;
// tReceive, tRetry and the window a retransmission falls in: the capture's analysis reads retries by
// the same figures (pd/pd_timing.h).
inline constexpr int32_t kReceiveMax = timing::kReceiveMax;
inline constexpr int32_t kRetryMax = timing::kRetryMax;
inline constexpr int32_t kRetryWindow = timing::kRetryWindow;
// tReceiverResponse: the receiver of a message that needs an answer answers within 15 ms.
inline constexpr int32_t kReceiverResponseMax = 15 * kTicksPerMilli;
// tSenderResponse: the sender gives up waiting for the answer (27..33 ms in R3.1, the wider maximum).
inline constexpr int32_t kSenderResponseMax = timing::kSenderResponseMax;
// tDiscoverIdentity (40..50 ms): the least time between two Discover Identity attempts.
inline constexpr int32_t kDiscoverIdentityMin = timing::kDiscoverIdentityMin;
// tSrcTransition: after the Accept the source waits 25..35 ms before it changes VBUS.
inline constexpr int32_t kSrcTransitionMin = 25 * kTicksPerMilli;
// tPSTransition (SPR): the sink waits at most 550 ms for PS_RDY after the Accept.
inline constexpr int32_t kPsTransitionMax = 550 * kTicksPerMilli;
// tPPSRequest: in a PPS contract the sink sends a Request at least every 10 s.
inline constexpr int64_t kPpsRequestMax = 10'000LL * kTicksPerMilli;

// tTypeCSinkWaitCap (USB PD R3.2, Table 6.68: 310..620 ms): a source silent for longer before it
// offers again with MessageID 0 was detached or restarted; the contract tracker uses the same figure.
inline constexpr int32_t kTypeCSinkWaitCapMax = kTypeCSinkWaitCapMaxTicks;
static_assert(kTypeCSinkWaitCapMax == 620 * kTicksPerMilli);
// tSinkEPRKeepAlive (R3.2, Table 6.68: 250..500 ms): in EPR Mode the sink sends a message, at least an
// EPR_KeepAlive, this often.
inline constexpr int32_t kSinkEprKeepAliveMax = 500 * kTicksPerMilli;
// tSourceEPRKeepAlive (R3.2, Table 6.68: 750..1000 ms): the source leaves EPR Mode with a Hard Reset
// when the sink stays silent longer.
inline constexpr int32_t kSourceEprKeepAliveMax = 1000 * kTicksPerMilli;
// tEnterEPR (R3.2, Table 6.68: 450..550 ms): from the sink's EPR_Mode Enter to Enter Succeeded.
inline constexpr int32_t kEnterEprMax = 550 * kTicksPerMilli;
// EPR Mode needs a cable rated 50 V (R3.2, section 6.4.10 and the cable VDOs).
inline constexpr int kEprCableMinMv = 50000;
// A PDP rating is given in whole watts; an offer may exceed it by the rounding of its own fields.
inline constexpr int64_t kPdpSlackMw = 1000;

// Structured VDMs (USB PD R3.1, Table 6.68). tVDMReceiverResponse: a responder answers within 15 ms;
// tVDMSenderResponse (24..30 ms): the initiator stops waiting; tVDMEnterMode and tVDMExitMode: the
// answer to Enter Mode and Exit Mode comes within 25 ms; tVDMBusy: after a BUSY the initiator waits at
// least 50 ms before it asks again.
inline constexpr int32_t kVdmReceiverResponseMax = 15 * kTicksPerMilli;
inline constexpr int32_t kVdmSenderResponseMax = 30 * kTicksPerMilli;
inline constexpr int32_t kVdmEnterModeMax = 25 * kTicksPerMilli;
inline constexpr int32_t kVdmExitModeMax = 25 * kTicksPerMilli;
inline constexpr int32_t kVdmBusyMin = 50 * kTicksPerMilli;

// USB PD R3.1, Table 6.70 (Counter Parameters). nRetryCount is 3 in R2.0 (Table 6-34), 2 from R3.0 on.
inline constexpr int kRetryCountRev20 = timing::kRetryCountRev20;
inline constexpr int kRetryCountRev30 = timing::kRetryCountRev30;
inline constexpr int kCapsCount = 50;
inline constexpr int kHardResetCount = 2;

// USB PD R3.1, Table 7.22 (Source Electrical Parameters) and, for vSafe5V, Table 7.24 (Common
// Source/Sink Electrical Parameters).
// vSrcNew: a fixed supply settles within +-5 % of its new voltage.
inline constexpr int kSrcNewTolerancePercent = 5;
// vSrcValid: during a transition VBUS stays within 0.5 V outside the vSrcNew band.
inline constexpr int kSrcValidMarginMv = 500;
// tSrcSettle: the new voltage is reached within 275 ms of the start of the transition.
inline constexpr int32_t kSrcSettleMax = 275 * kTicksPerMilli;
// vPpsNew: a programmable supply holds the requested voltage within +-5 % (and never closer than
// 100 mV, the supply's own step and the meter's noise).
inline constexpr int kPpsTolerancePercent = 5;
inline constexpr int kPpsToleranceFloorMv = 100;
// vSafe5V: 4.75 V is the lowest VBUS a sink may see while 5 V (or more) is supplied.
inline constexpr int kSafe5VMinMv = 4750;

// USB Type-C: a cable without an e-marker carries at most 3 A at 20 V.
inline constexpr int kUnmarkedCableMa = 3000;

}  // namespace tq::limits
