#pragma once
// The full decode of a capture's packets against the USB PD R3.2 message set: every message named as
// the standard spells it, every data object read field by field, chunked extended messages put back
// together across their chunks (shown on the packet of the last chunk), request objects read as the
// kind of power object they point at. It sits beside the designed list and tree and changes neither.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "pd/capture_analysis.h"
#include "pd/decode_lists.h"
#include "pd/extended_chunks.h"
#include "pd/pd_fields.h"

namespace tq {

struct TPdDecode {
    std::string Message;  // the standard's name, e.g. "EPR_Source_Capabilities"; resets: "Hard Reset"
    bool Extended = false;
    int Chunk = -1;         // extended messages: Chunk Number
    int DataSize = -1;      // extended messages: Data Size
    bool Complete = false;  // extended messages: this packet completes the message
    // The message's data objects; for an extended message its data block as 32-bit words (the whole
    // reassembled block on the packet that completes it, otherwise the chunk's part).
    std::vector<uint32_t> Objects;
    std::vector<TPdField> Fields;
};

// Carries what one packet's decode needs from the packets before it: the partly received chunked
// messages; the offer a request is read against comes from the capture's analysis.
class TPdDecoder {
public:
    TPdDecoder();  // without an analysis: a request reads by its own look
    explicit TPdDecoder(const TCaptureAnalysis& analysis);

    // Decodes the next packet of a capture (packets arrive in capture order).
    TPdDecode Decode(const TPdPacket& packet);
    // Takes the next packet in without building its fields (faster, same state afterwards).
    void Pass(const TPdPacket& packet);

private:
    void Step(const TPdPacket& packet, TPdDecode* out);
    void StepExtended(const TPdPacket& packet, std::span<const uint8_t> bytes, TPdDecode* out);
    void AddDataMessageFields(const TPdPacket& packet, TPdDecode& out) const;

    const TCaptureAnalysis* Analysis_ = nullptr;
    size_t Next_ = 0;     // the index of the packet Decode or Pass takes next
    size_t Current_ = 0;  // the packet under way
    TChunkAssembler Chunks_;
};

// Every packet's decode, in order; analysis: the capture's analysis of packets.
std::vector<TPdDecode> DecodeAllPackets(std::span<const TPdPacket> packets, const TCaptureAnalysis& analysis);
// The decode of packets[index], with what the packets before it carry.
TPdDecode DecodePacketAt(std::span<const TPdPacket> packets, const TCaptureAnalysis& analysis, size_t index);
// The same for packets without a capture record (they are analysed first).
std::vector<TPdDecode> DecodeAllPackets(std::span<const TPdPacket> packets);
TPdDecode DecodePacketAt(std::span<const TPdPacket> packets, size_t index);

// The decode as text: one line per field, "name = value  (meaning)", four blanks per level.
std::string PdDecodeText(const TPdDecode& decode);

}  // namespace tq
