#include "checker/packet_facts.h"

#include <array>
#include <string_view>

#include "checker/pd_limits.h"
#include "capture/bmc_encoder.h"

namespace tq {
namespace {

TMessageKind ControlKind(int type) {
    switch (type) {
        case 1:
            return TMessageKind::GoodCrc;
        case 3:
            return TMessageKind::Accept;
        case 4:
            return TMessageKind::Reject;
        case 6:
            return TMessageKind::PsRdy;
        case 12:
            return TMessageKind::Wait;
        case 13:
            return TMessageKind::SoftReset;
        default:
            return TMessageKind::Other;
    }
}

TMessageKind DataKind(int type) {
    switch (type) {
        case 1:
            return TMessageKind::SourceCaps;
        case 2:
            return TMessageKind::Request;
        case 4:
            return TMessageKind::SinkCaps;
        case 15:
            return TMessageKind::Vdm;
        default:
            return TMessageKind::Other;
    }
}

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
    return std::string_view(word.Label).starts_with("CRC:");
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
    return fb.Kind == TMessageKind::GoodCrc && b.SopKind == a.SopKind && fb.Side != fa.Side &&
           fb.Id == fa.Id && b.StartTick >= a.EndTick;
}

}  // namespace

TMessageKind KindOf(const TPdPacket& packet) {
    if (packet.SopKind == kHardReset) return TMessageKind::HardReset;
    if (packet.SopKind == kCableReset) return TMessageKind::CableReset;
    if (packet.Header & 0x8000) return TMessageKind::Other;  // extended message
    const int type = packet.Header & 0x1F;
    return packet.ObjectCount() == 0 ? ControlKind(type) : DataKind(type);
}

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
        f.Kind = KindOf(p);
        if (p.IsReset()) continue;
        f.Side = (p.Header >> 8) & 1;
        f.Id = (p.Header >> 9) & 7;
        f.Revision = (p.Header >> 6) & 3;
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
        if (facts[i].Kind == TMessageKind::GoodCrc || packets[i].IsReset()) continue;
        const TPdPacket& next = packets[i + 1];
        if (Answers(packets[i], facts[i], next, facts[i + 1])) {
            facts[i].AckIndex = static_cast<int>(i + 1);
        } else if (SameMessage(packets[i], next) &&
                   next.StartTick - packets[i].EndTick <= limits::kRetryWindow) {
            facts[i].NextTry = static_cast<int>(i + 1);
            facts[i + 1].RetryOf = static_cast<int>(i);
            facts[i + 1].Transmission = facts[i].Transmission + 1;
        }
    }
    return facts;
}

}  // namespace tq
