/*
 * Turns each decoded packet into a TPacketFacts record in two passes. The first reads the header
 * fields, pairs the packet with its CRC word from the decoder's word list and recomputes the CRC
 * from the header and data objects. The second copies the capture analysis's acknowledgement,
 * retry and delivery links for the same index. Resets get only their reset flag and keep the other
 * defaults.
 */
#include "checker/packet_facts.h"

#include <array>
#include <string_view>

#include "capture/bmc_encoder.h"
#include "pd/pd_timing.h"

namespace tq {
namespace {

// Rebuilds the bytes the CRC covers, low byte first: header 0x1161 becomes 0x61, 0x11, and each
// data object adds its four bytes from the lowest up. The buffer has room for the header and seven
// objects.
uint32_t CrcOfPacket(const TPdPacket& p) {
    std::array<uint8_t, 2 + 4 * 7> bytes{};
    size_t n = 0;
    bytes[n++] = static_cast<uint8_t>(p.Header);
    bytes[n++] = static_cast<uint8_t>(p.Header >> 8);
    for (int i = 0; i < p.ObjectCount(); ++i) {
        for (int b = 0; b < 4; ++b)
            bytes[n++] = static_cast<uint8_t>(p.Objects[static_cast<size_t>(i)] >> (8 * b));
    }
    return PdCrc32(std::span<const uint8_t>(bytes.data(), n));
}

bool IsCrcWord(const TWaveSegment& word) {
    return word.Kind == TSegmentKind::Crc;
}

}  // namespace

int RetryCount(int revision) {
    return timing::RetryCount(revision);
}

std::vector<TPacketFacts> GatherFacts(const TDecodeLists& lists, const TCaptureAnalysis& analysis) {
    const std::vector<TPdPacket>& packets = lists.Packets;
    std::vector<TPacketFacts> facts(packets.size());
    size_t word = 0;
    for (size_t i = 0; i < packets.size(); ++i) {
        const TPdPacket& p = packets[i];
        TPacketFacts& f = facts[i];
        f.HardReset = p.SopKind == kHardReset;
        f.CableReset = p.SopKind == kCableReset;
        if (p.IsReset()) continue;
        f.Type = p.Head.Type;
        f.Side = p.Head.Side;
        f.Id = p.Head.MessageId;
        f.Revision = p.Head.Revision;
        // The CRC word is the last word that ends inside the packet (the EOP follows it).
        while (word < lists.Words.size() && lists.Words[word].StartTick < p.StartTick) ++word;
        while (word < lists.Words.size() && lists.Words[word].EndTick <= p.EndTick) {
            // When more than one CRC word falls inside the packet, the last one read is kept.
            if (IsCrcWord(lists.Words[word])) {
                f.CrcFound = true;
                f.CrcReceived = static_cast<uint32_t>(lists.Words[word].Value);
            }
            ++word;
        }
        // Without a CRC word, CrcComputed stays 0 and CrcOk() reports true.
        if (f.CrcFound) f.CrcComputed = CrcOfPacket(p);
    }
    for (size_t i = 0; i < packets.size(); ++i) {
        // analysis.Packets is read by the same index, so it must cover exactly these packets in
        // the same order.
        const TPacketAnalysis& a = analysis.Packets[i];
        TPacketFacts& f = facts[i];
        f.AckIndex = a.AckIndex;
        f.RetryOf = a.RetryOf;
        f.NextTry = a.NextTry;
        f.Transmission = a.Transmission;
        f.AckOfLostTry = a.Delivery == TDelivery::AckedLostTry;
        f.LostMessage = a.Lost != TLostMessage::None;
        f.Delivery = a.Delivery;
    }
    return facts;
}

}  // namespace tq
