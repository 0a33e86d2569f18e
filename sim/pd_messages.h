#pragma once
// The PD messages the virtual bench exchanges: headers, power and request objects, the cable's
// identity, each built from its fields as a real port or cable plug would send it.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "capture/bmc_encoder.h"
#include "pd/alt_mode_fields.h"
#include "pd/extended_chunks.h"
#include "pd/message_fields.h"
#include "pd/pd_header.h"

namespace tq::sim {

// Message type numbers (header bits 4..0) of what the bench sends.
inline constexpr int kGoodCrc = PdMessageNumber(TPdMessageType::GoodCrc);
inline constexpr int kAccept = PdMessageNumber(TPdMessageType::Accept);
inline constexpr int kReject = PdMessageNumber(TPdMessageType::Reject);
inline constexpr int kPsRdy = PdMessageNumber(TPdMessageType::PsRdy);
inline constexpr int kSourceCapabilitiesMessage = PdMessageNumber(TPdMessageType::SourceCapabilities);
inline constexpr int kRequestMessage = PdMessageNumber(TPdMessageType::Request);
inline constexpr int kEprRequestMessage = PdMessageNumber(TPdMessageType::EprRequest);
inline constexpr int kEprModeMessage = PdMessageNumber(TPdMessageType::EprMode);
inline constexpr int kVendorDefinedMessage = PdMessageNumber(TPdMessageType::VendorDefined);
// Extended message types (header bit 15 set).
inline constexpr int kExtendedControlMessage = PdMessageNumber(TPdMessageType::ExtendedControl);
inline constexpr int kEprSourceCapabilitiesMessage = PdMessageNumber(TPdMessageType::EprSourceCapabilities);

using EprModeAction = TEprModeAction;
inline constexpr int kEprKeepAlive = static_cast<int>(TExtendedControlType::EprKeepAlive);
inline constexpr int kEprKeepAliveAck = static_cast<int>(TExtendedControlType::EprKeepAliveAck);
// The data of one chunk of an extended message: at most 26 bytes.
inline constexpr size_t kMaxChunkBytes = size_t(kMaxExtendedChunkBytes);
// An EPR offer holds the SPR objects in positions 1..7 (zero-padded), the EPR objects from 8 on.
inline constexpr size_t kSprObjectSlots = 7;

// Revision field (header bits 7..6) the bench speaks: revision 3.x, needed for PPS.
inline constexpr int kRevision30 = 2;

// Who sends a message. On SOP the header carries the power and data roles; on SOP' the cable-plug
// bit marks a cable's own messages, and a port's messages to the cable carry neither role.
enum class Sender { Source, Sink, CablePlug, PortToCable };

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

// One chunk of an extended message: the extended header (chunked, chunk number, data size of the
// whole message) and the chunk's part of data, padded to whole objects.
EncodedMessage MakeExtendedChunk(Sender from, int type, uint8_t messageId, const std::vector<uint8_t>& data,
                                 int chunkNumber);
// The receiver's request for the next chunk of an extended message.
EncodedMessage MakeChunkRequest(Sender from, int type, uint8_t messageId, int chunkNumber);
// How many chunks an extended message of size bytes takes.
int ChunkCount(size_t size);
// Objects as the bytes of an extended message (each object little-endian).
std::vector<uint8_t> ObjectBytes(const std::vector<uint32_t>& objects);

// The GoodCRC with which the receiver of m acknowledges it: same SOP, same MessageID.
EncodedMessage GoodCrcFor(const EncodedMessage& m, Sender receiver);

// Power data objects of a source. The first fixed object states the source's abilities: always
// unconstrained power, EPR mode capable when asked.
uint32_t FixedPdo(int millivolts, int milliamps, bool firstObjectFlags, bool eprCapable = false);
uint32_t PpsApdo(int minMillivolts, int maxMillivolts, int milliamps);
// SPR AVS: 9 V up to 15 V at the first current, up to 20 V at the second (0: no 15..20 V range).
uint32_t SprAvsApdo(int milliamps15V, int milliamps20V);
// EPR AVS: a range of at most 48 V, limited by its power (whole watts).
uint32_t EprAvsApdo(int minMillivolts, int maxMillivolts, int watts);

// Request data objects of a sink: a fixed request asks for the operating current, with the same
// value as its maximum; a programmable request carries the output voltage (PPS: 20 mV units, AVS:
// 25 mV units with the lowest two bits clear, so in 100 mV steps) and the operating current (50 mA
// units). An EPR-capable sink says so in every request.
uint32_t FixedRdo(int objectPosition, int operatingMilliamps, bool eprCapable = false);
uint32_t PpsRdo(int objectPosition, int outputMillivolts, int operatingMilliamps, bool eprCapable = false);
uint32_t AvsRdo(int objectPosition, int outputMillivolts, int operatingMilliamps, bool eprCapable = true);

// EPR_Mode data object: the action and its byte of data (Enter: the sink's power in watts).
uint32_t EprModeDo(EprModeAction action, int data = 0);
// Extended_Control data: its type and one byte of data.
std::vector<uint8_t> ExtendedControlData(int type);

// A structured VDM header (SVDM version 2.0).
uint32_t StructuredVdm(uint32_t svid, TVdmCommand command, TVdmCommandType type = TVdmCommandType::Req,
                       int objectPosition = 0);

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
// The cable of the EPR bench: passive, 5 A at 50 V, EPR mode capable.
CableIdentity EprCableIdentity();

}  // namespace tq::sim
