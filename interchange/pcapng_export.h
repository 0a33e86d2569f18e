#pragma once
// Decoded captures as a pcapng file for packet analysers. There is no link type for USB PD, so the
// packets go out under LINKTYPE_USER0: each packet is a small fixed pseudo-header followed by the
// message as it went over the line (header, data objects, CRC, little-endian); a reset carries the
// pseudo-header only. One interface per capture, its time resolution 10^-7 s, so that the timestamp of
// a packet is the capture's date and time plus the packet's start tick, exactly.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "pd/decode_lists.h"

namespace tq {

struct TCaptureRecord;
struct TPdPacket;
struct TStoredCaptureHeader;

inline constexpr uint16_t kLinkTypeUser0 = 147;

// The pseudo-header in front of every packet (8 bytes):
//   0     version (1)
//   1     SOP kind: 0 SOP, 1 SOP', 2 SOP'', 3 SOP'_Debug, 4 SOP''_Debug, 5 Hard Reset, 6 Cable Reset
//   2     flags (kPdFlag...)
//   3     a Request's or EPR_Request's kind of power object pointed at, as the full decode reads it:
//         1 + TPdoType (1 Fixed ... 7 Reserved APDO); 0 for every other packet
//   4..5  VBUS in mV at the packet's start (0 when the capture has no sample there)
//   6..7  the packet's length on the line in ticks of 0.1 us (65535 for longer)
inline constexpr size_t kPdPseudoHeaderSize = 8;
inline constexpr uint8_t kPdPseudoHeaderVersion = 1;
inline constexpr uint8_t kPdFlagCrcOk = 0x01;      // the CRC sent matches the header and objects
inline constexpr uint8_t kPdFlagRecovered = 0x02;  // bits were recovered by the decoder
inline constexpr uint8_t kPdFlagVbus = 0x04;       // bytes 4..5 hold a VBUS sample
inline constexpr uint8_t kPdFlagCc2 = 0x08;        // captured on CC2 (otherwise CC1)
inline constexpr uint8_t kPdFlagDamaged = 0x10;    // a damaged frame (DamagedFrameBytes), not a message

// A damaged frame's packet: the pseudo-header (kPdFlagDamaged set, CRC ok clear, byte 3 zero), then
// what was read (4 bytes):
//   8..9   symbols read after the preamble, the ordered set's four included (little-endian)
//   10     whole data words read after the header (255 for more)
//   11     where the reading stopped (kPdDamagedStops)
// then the message header's two bytes when it was read.
inline constexpr size_t kPdDamagedReadSize = 4;
struct TPdDamagedStop {
    TFrameStop Stop;
    uint8_t Code;
};
inline constexpr TPdDamagedStop kPdDamagedStops[] = {{TFrameStop::HeaderSymbol, 1},
                                                     {TFrameStop::ObjectSymbol, 2},
                                                     {TFrameStop::LineEnded, 3},
                                                     {TFrameStop::WrongCrc, 4}};

// The capture's date and time in ticks (0.1 us) since 1970-01-01 UTC. The instrument's captures carry
// the local time of the computer that received them; it is read in this computer's time zone. A header
// without a valid date gives 0.
int64_t CaptureEpochTicks(const TStoredCaptureHeader& header);

// The CRC word as captured for a message packet (the last word the decoder found before its end), or
// the CRC computed from its header and objects where the capture holds none.
uint32_t SentCrc(const TCaptureRecord& record, const TPdPacket& packet);

// Byte 3 of every packet's pseudo-header: for a Request or EPR_Request whose offer the capture holds,
// 1 + the kind of the object it points at, as the negotiation reads it; 0 for every other packet.
std::vector<uint8_t> PointedKinds(const TCaptureRecord& record);

// The pseudo-header of the record's packet; pointsAt: its byte 3 (PointedKinds).
std::array<uint8_t, kPdPseudoHeaderSize> PdPseudoHeader(const TCaptureRecord& record, const TPdPacket& packet,
                                                        uint8_t pointsAt = 0);

// The bytes of one packet: pseudo-header, then header, objects and CRC (none for a reset).
std::string PdPacketBytes(const TCaptureRecord& record, const TPdPacket& packet, uint8_t pointsAt = 0);

// A damaged frame (a transmission that broke off after its SOP) as a packet: the pseudo-header with
// the damaged flag, what was read and where the reading stopped, then the header's two bytes when it
// was read; nothing more was read whole.
std::string DamagedFrameBytes(const TCaptureRecord& record, const TDamagedFrame& frame);

// The interface of a capture: its CC line and its date and time, after the caller's label (the slot
// or the file it came from): "slot 3 CC1 2026-12-13 19:30:05.25".
std::string InterfaceName(const TStoredCaptureHeader& header, std::string_view label = {});
std::string InterfaceName(const TCaptureRecord& record, std::string_view label = {});

// The order a file's captures go out in: by capture time, earliest first, the given order among equal
// times, so that the file's timestamps never run backwards.
std::vector<size_t> PcapngTimeOrder(std::span<const TStoredCaptureHeader* const> headers);

// A whole pcapng file: one section, one interface per record (named by InterfaceName with the record's
// label, the capture's name as its description), one packet per decoded message, reset and damaged frame in
// capture order. The records go out in the order of their capture times (earliest first, the given order
// among equal times), so that the file's timestamps never run backwards. labels: one per record, or none.
std::string CapturesPcapng(std::span<const TCaptureRecord* const> records,
                           std::span<const std::string> labels = {});
std::string CapturePcapng(const TCaptureRecord& record);

// The same file in pieces, for many captures in bounded memory: the head (the section and one
// interface per capture, made from the headers alone), then each capture's packets in turn, decoded
// one capture at a time. Head and packets in order are CapturesPcapng's bytes exactly when the headers
// come in PcapngTimeOrder. labels: one per header, or none.
std::string PcapngHead(std::span<const TStoredCaptureHeader* const> headers,
                       std::span<const std::string> labels = {});
std::string PcapngPackets(const TCaptureRecord& record, uint32_t interface);

}  // namespace tq
