#pragma once
// The PD messages the virtual bench exchanges: headers, power and request objects, the cable's
// identity, each built from its fields as a real port or cable plug would send it.
#include <cstdint>

#include "capture/bmc_encoder.h"

namespace tq::sim {

// Message types (header bits 4..0).
inline constexpr int kGoodCrc = 1;
inline constexpr int kAccept = 3;
inline constexpr int kReject = 4;
inline constexpr int kPsRdy = 6;
inline constexpr int kSourceCapabilitiesMessage = 1;
inline constexpr int kRequestMessage = 2;
inline constexpr int kVendorDefinedMessage = 15;

// Revision field (header bits 7..6) the bench speaks: revision 3.0, needed for PPS.
inline constexpr int kRevision30 = 2;

// Who sends a message. On SOP the header carries the power and data roles; on SOP' the cable-plug
// bit marks a cable's own messages.
enum class Sender { Source, Sink, CablePlug };

// The MessageID counter of one sender (3 bits, wraps).
class MessageCounter {
public:
    uint8_t Next() { return static_cast<uint8_t>(Value++ & 7); }
    void Reset() { Value = 0; }

private:
    uint32_t Value = 0;
};

uint16_t MakeHeader(Sender from, int type, int objectCount, uint8_t messageId);

// A control message (no objects) or a data message from one sender, on SOP (or SOP' for cable
// traffic).
EncodedMessage MakeMessage(Sender from, int32_t sopKind, int type, uint8_t messageId,
                           std::vector<uint32_t> objects = {});

// The GoodCRC with which the receiver of m acknowledges it: same SOP, same MessageID.
EncodedMessage GoodCrcFor(const EncodedMessage& m, Sender receiver);

// Power data objects of a source.
uint32_t FixedPdo(int millivolts, int milliamps, bool firstObjectFlags);
uint32_t PpsApdo(int minMillivolts, int maxMillivolts, int milliamps);

// Request data objects of a sink: a fixed request asks for the operating current, with the same
// value as its maximum; a programmable request carries the output voltage (20 mV units) and the
// operating current (50 mA units).
uint32_t FixedRdo(int objectPosition, int operatingMilliamps);
uint32_t PpsRdo(int objectPosition, int outputMillivolts, int operatingMilliamps);

// Structured VDM header for Discover Identity (PD SID 0xFF00), as a request or an ACK.
uint32_t DiscoverIdentityVdmHeader(bool acknowledge);

// The identity of the bench's cable: a passive USB 3.2 Gen 2 cable, 1 m, rated 5 A at 20 V.
struct CableIdentity {
    uint32_t IdHeaderVdo = 0;
    uint32_t CertStatVdo = 0;
    uint32_t ProductVdo = 0;
    uint32_t CableVdo = 0;
};
CableIdentity BenchCableIdentity();

}  // namespace tq::sim
