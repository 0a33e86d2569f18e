// Link-layer rules: every message's CRC, the GoodCRC that answers it, retries and MessageIDs.
#include <array>

#include "checker/check_context.h"
#include "checker/pd_limits.h"
#include "misc/number_text.h"
#include "pd/message_fields.h"

namespace tq {
namespace {

using S = TCheckSeverity;

bool IsMessage(const TPacketFacts& f) {
    return !f.HardReset && !f.CableReset;
}

// Who sent a message, by SOP kind and header bit 8.
std::string SenderName(int32_t sopKind, int side) {
    if (sopKind == kSop) return side ? "SRC" : "SNK";
    return side ? "Cable" : "Port";
}

// A port's Discover Identity request to a cable plug.
bool IsCableDiscovery(const TPdPacket& p) {
    return (p.SopKind == kSopPrime || p.SopKind == kSopDoublePrime) && p.Head.Side == 0 &&
           p.Is(TPdMessageType::VendorDefined) && p.ObjectCount() > 0 && VdmIsStructured(p.Objects[0]) &&
           VdmCommand(p.Objects[0]) == 1 && VdmCommandType(p.Objects[0]) == 0;
}

std::string PacketRef(const TCheckContext& c, int index) {
    return "#" + std::to_string(index + 1) + " " + c.Name(index);
}

void CheckCrc(const TCheckContext& c, int i) {
    const TPacketFacts& f = c.Facts[static_cast<size_t>(i)];
    if (f.CrcOk()) return;
    const std::string answer = c.Text(f.Acked() ? TCheckText::CrcAckedAnyway : TCheckText::CrcNotAcked);
    c.Add(S::Error, i, TCheckText::CrcMismatch,
          {HexUpper(f.CrcReceived, 8), HexUpper(f.CrcComputed, 8), answer});
}

// Whether the capture goes on long enough after packet i to tell that no GoodCRC came.
bool Judgeable(const TCheckContext& c, size_t i) {
    return i + 1 < c.Packets.size() || c.EndTick - c.Packets[i].EndTick > limits::kReceiveMax;
}

void CheckAnswer(const TCheckContext& c, int i, bool sinkHasSpoken, bool& cableNoted) {
    const auto& p = c.Packets[static_cast<size_t>(i)];
    const TPacketFacts& f = c.Facts[static_cast<size_t>(i)];
    if (f.AckOfLostTry) {
        // Answered, but on a try the capture lost: neither its time nor its try count is known.
    } else if (f.Acked()) {
        const int32_t gap = c.Packets[static_cast<size_t>(f.AckIndex)].StartTick - p.EndTick;
        if (gap > limits::kReceiveMax) {
            c.Add(S::Error, f.AckIndex, TCheckText::GoodCrcTooLate, {MicrosText(gap)});
        } else if (gap > limits::kTransmitMax) {
            c.Add(S::Warning, f.AckIndex, TCheckText::GoodCrcLate, {MicrosText(gap)});
        }
        if (f.Transmission > 1) {
            c.Add(S::Note, i, TCheckText::AckedAfterRetries, {std::to_string(f.Transmission)});
        }
    } else if (f.Delivery == TDelivery::Inferred) {
        const TPacketAnalysis& a = c.At(i);
        const bool byAnswer = a.Evidence != TDeliveryEvidence::PeerGoodCrc;
        c.Add(S::Note, i, byAnswer ? TCheckText::DeliveryProvedByAnswer : TCheckText::DeliveryProvedByGoodCrc,
              {c.Name(i),
               byAnswer ? PacketRef(c, a.EvidenceIndex) : "#" + std::to_string(a.EvidenceIndex + 1)});
    } else if (f.LastTry() && f.CrcOk() && f.Delivery != TDelivery::Unknown &&
               Judgeable(c, static_cast<size_t>(i))) {
        // A cable without an e-Marker answers nothing on SOP': the normal case of a 3 A cable.
        if (IsCableDiscovery(p) && f.Transmission <= RetryCount(f.Revision) + 1) {
            if (!cableNoted) c.Add(S::Note, i, TCheckText::CableNoEmarker);
            cableNoted = true;  // once per session
        } else if (f.Type == TPdMessageType::SourceCapabilities && !sinkHasSpoken) {
            // A source offers its capabilities before a sink listens; nCapsCount covers those.
            c.Add(S::Note, i, TCheckText::SinkNotAnswering, {c.Name(i)});
        } else {
            c.Add(S::Error, i, TCheckText::GoodCrcMissing, {c.Name(i), std::to_string(f.Transmission)});
        }
    }
    if (f.Transmission == RetryCount(f.Revision) + 2) {  // one try more than allowed
        c.Add(S::Error, i, TCheckText::RetriesBeyondCount,
              {std::to_string(f.Transmission), std::to_string(RetryCount(f.Revision))});
    }
}

// The MessageID each sender used last in an acknowledged message, per SOP kind (0..4) and side.
// -1: unknown (capture start, a failed transmission); 7 after a reset, so that 0 comes next.
class MessageIds {
public:
    MessageIds() { Forget(); }
    void Forget() {
        for (auto& sop : Last) sop = {-1, -1};
    }
    void ResetAll() {
        for (auto& sop : Last) sop = {7, 7};
    }
    void ResetSop(int sop) { Last[static_cast<size_t>(sop)] = {7, 7}; }
    int& At(int sop, int side) { return Last[static_cast<size_t>(sop)][static_cast<size_t>(side)]; }

private:
    std::array<std::array<int, 2>, 5> Last{};
};

void CheckMessageId(const TCheckContext& c, int i, MessageIds& ids) {
    const auto& p = c.Packets[static_cast<size_t>(i)];
    const TPacketFacts& f = c.Facts[static_cast<size_t>(i)];
    if (f.RetryOf >= 0) return;  // a retry keeps its ID; the first try was judged
    if (f.Type == TPdMessageType::SoftReset) {
        ids.ResetSop(p.SopKind);
    } else if (const int last = ids.At(p.SopKind, f.Side); last >= 0) {
        const int expected = (last + 1) & 7;
        if (f.Id == last) {
            c.Add(S::Error, i, TCheckText::RepeatedMessageId, {std::to_string(f.Id)});
        } else if (f.Id != expected) {
            c.Add(S::Warning, i, TCheckText::MessageIdNotAdvancing,
                  {std::to_string(f.Id), std::to_string(expected)});
        }
    }
    // The outcome of the whole exchange (all its tries) decides what the sender counts from.
    int last = i;
    while (c.Facts[static_cast<size_t>(last)].NextTry >= 0) last = c.Facts[static_cast<size_t>(last)].NextTry;
    ids.At(p.SopKind, f.Side) = c.At(last).Delivered() ? f.Id : -1;
}

// A session that starts again (attach, restart): both ends count from 0; a restart is named with its
// evidence.
void OnSessionStart(const TCheckContext& c, int i, MessageIds& ids) {
    const TSessionAnalysis& s = c.Analysis.Sessions[static_cast<size_t>(c.At(i).Session)];
    if (s.Cause == TSessionCause::Attach) {
        ids.ResetAll();
        return;
    }
    if (s.Cause != TSessionCause::Restart) return;
    // What the other senders count next is not known until they speak.
    ids.Forget();
    const TPdPacket& p = c.Packets[static_cast<size_t>(i)];
    std::string evidence =
        c.Text(TCheckText::RestartIdZero, {SenderName(p.SopKind, p.Head.Side) + " " + p.SopName});
    const std::string separator = c.Text(TCheckText::ListSeparator);
    const std::pair<uint8_t, TCheckText> more[] = {{kRestartOnEverySop, TCheckText::RestartOnEverySop},
                                                   {kRestartNewRevision, TCheckText::RestartNewRevision},
                                                   {kRestartNewOffer, TCheckText::RestartNewOffer}};
    for (const auto& [bit, text] : more) {
        if (s.Evidence & bit) evidence += separator + c.Text(text);
    }
    c.Add(S::Note, i, TCheckText::SessionRestart, {evidence});
}

// Discover Identity attempts to a cable plug, one after another: the port waits tDiscoverIdentity
// between two of them. Reported once per run of attempts that come too fast.
class DiscoverySpacing {
public:
    void Attempt(const TCheckContext& c, int i) {
        const TPdPacket& p = c.Packets[static_cast<size_t>(i)];
        if (LastEnd_ >= 0) {
            const int32_t gap = p.StartTick - LastEnd_;
            if (gap < limits::kDiscoverIdentityMin && !Reported_) {
                Reported_ = true;
                c.Add(S::Error, i, TCheckText::DiscoverIdentityUnspaced,
                      {MillisText(gap), MillisText(limits::kDiscoverIdentityMin)});
            } else if (gap >= limits::kDiscoverIdentityMin) {
                Reported_ = false;
            }
        }
        int last = i;
        while (c.Facts[static_cast<size_t>(last)].NextTry >= 0)
            last = c.Facts[static_cast<size_t>(last)].NextTry;
        // An answered attempt ends the discovery; the next one is a new discovery.
        LastEnd_ =
            c.Facts[static_cast<size_t>(last)].Acked() ? -1 : c.Packets[static_cast<size_t>(last)].EndTick;
    }

private:
    int32_t LastEnd_ = -1;
    bool Reported_ = false;
};

}  // namespace

// A preamble that no packet starts with: two ports talked at once, or the signal was damaged. The
// finding sits where the decoder's damaged frame of that transmission starts, and names that frame,
// when the decoder kept one.
void CheckUnreadable(const TCheckContext& c, const std::vector<TWaveSegment>& symbols,
                     const std::vector<TDamagedFrame>& damaged) {
    size_t packet = 0, frame = 0;
    for (const TWaveSegment& s : symbols) {
        if (s.Kind != TSegmentKind::Preamble) continue;
        while (packet < c.Packets.size() && c.Packets[packet].EndTick < s.StartTick) ++packet;
        const bool inPacket = packet < c.Packets.size() && c.Packets[packet].StartTick <= s.StartTick;
        if (inPacket) continue;
        while (frame < damaged.size() && damaged[frame].EndTick < s.StartTick) ++frame;
        const bool inFrame = frame < damaged.size() && damaged[frame].StartTick <= s.EndTick;
        const int near = packet < c.Packets.size() ? static_cast<int>(packet) : static_cast<int>(packet) - 1;
        c.AddAt(S::Warning, near, inFrame ? damaged[frame].StartTick : s.StartTick, TCheckText::Collision, {},
                inFrame ? static_cast<int>(frame) : -1);
    }
}

void CheckLinkLayer(const TCheckContext& c, const std::vector<TWaveSegment>& symbols,
                    const std::vector<TDamagedFrame>& damaged) {
    CheckUnreadable(c, symbols, damaged);
    MessageIds ids;
    DiscoverySpacing discovery;
    bool sinkHasSpoken = false;
    bool cableNoted = false;
    for (size_t k = 0; k < c.Packets.size(); ++k) {
        const int i = static_cast<int>(k);
        const TPdPacket& p = c.Packets[k];
        const TPacketFacts& f = c.Facts[k];
        if (c.At(i).StartsSession) cableNoted = false;
        if (f.HardReset) {
            ids.ResetAll();
            sinkHasSpoken = false;
            continue;
        }
        if (f.CableReset) {
            ids.ResetSop(kSopPrime);
            ids.ResetSop(kSopDoublePrime);
            continue;
        }
        if (!IsMessage(f)) continue;
        if (p.SopKind == kSop && f.Side == 0) sinkHasSpoken = true;
        CheckCrc(c, i);
        if (f.Type == TPdMessageType::GoodCrc) {
            if (c.At(i).Lost == TLostMessage::Accept) {
                c.Add(S::Note, i, TCheckText::LostAccept, {std::to_string(f.Id)});
                ids.At(p.SopKind, 1 - f.Side) = f.Id;
            } else if (f.LostMessage) {
                // Its sender received a message with this MessageID: count on from it.
                const int sender = 1 - f.Side;
                c.Add(S::Note, i, TCheckText::OrphanGoodCrc,
                      {SenderName(p.SopKind, sender), std::to_string(f.Id)});
                if (p.SopKind <= kSopDoublePrimeDebug) ids.At(p.SopKind, sender) = f.Id;
            }
            continue;
        }
        if (c.At(i).StartsSession) OnSessionStart(c, i, ids);
        if (p.SopKind > kSopDoublePrimeDebug) continue;
        if (IsCableDiscovery(p) && f.RetryOf < 0) discovery.Attempt(c, i);
        CheckAnswer(c, i, sinkHasSpoken, cableNoted);
        CheckMessageId(c, i, ids);
    }
}

}  // namespace tq
