#include "checker/packet_facts.h"

#include <array>
#include <string_view>

#include "capture/bmc_encoder.h"
#include "checker/pd_limits.h"

namespace tq {
namespace {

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

bool SameMessage(const TPdPacket& a, const TPdPacket& b) {
    if (a.SopKind != b.SopKind || a.Header != b.Header) return false;
    for (int i = 0; i < a.ObjectCount(); ++i) {
        if (a.Objects[static_cast<size_t>(i)] != b.Objects[static_cast<size_t>(i)]) return false;
    }
    return true;
}

// b is the GoodCRC with which the other end of a's SOP answers a.
bool Answers(const TPdPacket& a, const TPacketFacts& fa, const TPdPacket& b, const TPacketFacts& fb) {
    return fb.Type == TPdMessageType::GoodCrc && b.SopKind == a.SopKind && fb.Side != fa.Side &&
           fb.Id == fa.Id && b.StartTick >= a.EndTick;
}

// A GoodCRC that follows no message of its own: the capture lost what it answers. When the sender's
// last captured try of a message with that MessageID went unanswered, the GoodCRC answers a retry of
// it that the capture lost; otherwise a whole message was lost.
void MatchOrphanGoodCrcs(const std::vector<TPdPacket>& packets, std::vector<TPacketFacts>& facts) {
    for (size_t g = 0; g < packets.size(); ++g) {
        const TPacketFacts& fg = facts[g];
        if (fg.Type != TPdMessageType::GoodCrc) continue;
        if (g > 0 && facts[g - 1].AckIndex == static_cast<int>(g)) continue;
        facts[g].LostMessage = true;
        // The sender's last message on this SOP before the GoodCRC.
        for (size_t k = g; k-- > 0;) {
            const TPdPacket& p = packets[k];
            const TPacketFacts& fk = facts[k];
            if (p.IsReset()) break;
            if (p.SopKind != packets[g].SopKind || fk.Side == fg.Side || fk.Type == TPdMessageType::GoodCrc)
                continue;
            if (fk.Id == fg.Id && !fk.Acked() && fk.LastTry() &&
                packets[g].StartTick - p.EndTick <= limits::kRetryWindow * (limits::kRetryCountRev20 + 1)) {
                facts[k].AckIndex = static_cast<int>(g);
                facts[k].AckOfLostTry = true;
                facts[g].LostMessage = false;
            }
            break;
        }
    }
}

}  // namespace

int RetryCount(int revision) {
    return revision >= 2 ? limits::kRetryCountRev30 : limits::kRetryCountRev20;
}

std::vector<TPacketFacts> GatherFacts(const TDecodeLists& lists) {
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
            if (IsCrcWord(lists.Words[word])) {
                f.CrcFound = true;
                f.CrcReceived = static_cast<uint32_t>(lists.Words[word].Value);
            }
            ++word;
        }
        if (f.CrcFound) f.CrcComputed = CrcOfPacket(p);
    }
    // A GoodCRC answers the packet right before it; an unanswered try repeated at once is a retry.
    for (size_t i = 0; i + 1 < packets.size(); ++i) {
        if (facts[i].Type == TPdMessageType::GoodCrc || packets[i].IsReset()) continue;
        const TPdPacket& next = packets[i + 1];
        if (Answers(packets[i], facts[i], next, facts[i + 1])) {
            facts[i].AckIndex = static_cast<int>(i + 1);
            // Later than a retry of the message could have ended: it answers a retry the capture lost.
            const int32_t gap = next.StartTick - packets[i].EndTick;
            facts[i].AckOfLostTry =
                gap > limits::kReceiveMax + limits::kRetryMax + (packets[i].EndTick - packets[i].StartTick);
        } else if (SameMessage(packets[i], next) &&
                   next.StartTick - packets[i].EndTick <= limits::kRetryWindow) {
            facts[i].NextTry = static_cast<int>(i + 1);
            facts[i + 1].RetryOf = static_cast<int>(i);
            facts[i + 1].Transmission = facts[i].Transmission + 1;
        }
    }
    MatchOrphanGoodCrcs(packets, facts);
    return facts;
}

}  // namespace tq
