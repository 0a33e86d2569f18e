#pragma once
// What the checker reads off each decoded packet before it judges anything: the message type, who
// sent it, its MessageID, its CRC word against the CRC of its bytes, and, from the capture's analysis,
// the GoodCRC that answered it, the earlier try it repeats, whether it arrived and what proves it.
#include <cstdint>
#include <vector>

#include "pd/capture_analysis.h"
#include "pd/decode_lists.h"

namespace tq {

struct TPacketFacts {
    TPdMessageType Type = TPdMessageType::None;  // None for the resets
    bool HardReset = false;
    bool CableReset = false;
    int Side = 0;           // on SOP the power role (1 source), on SOP'/SOP'' 1 = cable plug
    int Id = 0;             // MessageID
    int Revision = 0;       // 0 = 1.0, 1 = 2.0, 2 = 3.x
    bool CrcFound = false;  // the CRC word of the packet was found among the decoded words
    uint32_t CrcReceived = 0;
    uint32_t CrcComputed = 0;
    int AckIndex = -1;     // the GoodCRC answering this packet, -1 when none followed
    int RetryOf = -1;      // the earlier, unanswered try of the same message this one repeats
    int Transmission = 1;  // 1 for a first try, 2 for the first retry, ...
    int NextTry = -1;      // the retry that follows this try, -1 when this is the last try
    // The GoodCRC answered a retry the capture lost: the message arrived, its answer's time is unknown.
    bool AckOfLostTry = false;
    // A GoodCRC that answers no captured message: the message it answers was lost by the capture.
    bool LostMessage = false;
    TDelivery Delivery = TDelivery::NotMessage;

    bool CrcOk() const { return !CrcFound || CrcReceived == CrcComputed; }
    bool Acked() const { return AckIndex >= 0; }
    bool LastTry() const { return NextTry < 0; }
};

// The facts of every packet, in the packets' order. Packets and words come from the decoder of one
// capture (both in time order), analysis from AnalyseCapture over the same packets.
std::vector<TPacketFacts> GatherFacts(const TDecodeLists& lists, const TCaptureAnalysis& analysis);

// The retransmissions a sender may add after its first try, by the header's revision field.
int RetryCount(int revision);

}  // namespace tq
