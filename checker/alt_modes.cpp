/*
 * Walks the capture's packets once, in order, and folds each delivered message into a state record
 * for the current session. From that state it adds VDM findings to the report and builds one
 * verdict on what alternate mode was reached. Take routes each packet: a Hard Reset closes open
 * waits and wipes the state, Enter_USB starts a USB4 attempt, and structured VDMs go to Request or
 * Answer, keyed by SOP kind, SVID and command. A request opens a wait, and the matching answer
 * closes it with a response-time check. After the last packet, Verdict reads the final state in a
 * fixed priority order.
 */
#include "checker/alt_modes.h"

#include <algorithm>
#include <bit>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "checker/pd_limits.h"
#include "pd/alt_mode_fields.h"
#include "pd/message_catalogue.h"
#include "pd/pd_vdm_decode.h"

namespace tq {
namespace {

using S = TCheckSeverity;
using T = TCheckText;
using C = TVdmCommand;
using K = TVdmCommandType;

// Commands only the DFP starts on SOP (Discover Identity and Attention may come from either side).
bool OnlyDfpStarts(int command) {
    // Casting the raw number to the enum sends every command not listed to default, so those may
    // come from either side.
    switch (C(command)) {
        case C::DiscoverSvids:
        case C::DiscoverModes:
        case C::EnterMode:
        case C::ExitMode:
        case C::DpStatusUpdate:
        case C::DpConfigure:
            return true;
        default:
            return false;
    }
}

// Turns a one-hot pin-assignment mask into its letter: bit 0 gives 'A', and mask 0x4 gives 'C'. A
// mask of 0 gives the null character, and when several bits are set the lowest one decides.
char PinLetter(uint32_t pinBit) {
    return pinBit ? char('A' + std::countr_zero(pinBit)) : 0;
}

// A request waiting for its answer: (SOP kind, SVID, command) -> the request's packet.
using TVdmKey = std::tuple<int, uint32_t, int>;

// How a DisplayPort mode entered earlier ended: by an ACKed Exit Mode or by a Hard Reset. It is
// held in the reader rather than in TAltState, so the state wipe on Hard Reset does not erase it.
enum class TDpEnd { None, Exit, HardReset };

// What one session of alternate-mode traffic has done so far.
struct TAltState {
    bool OfferSeen = false;  // the session is in the capture from its first offer: order can be judged
    // Set by a Discover Identity ACK on SOP; CheckOrder wants it before Discover SVIDs.
    bool IdentityAnswered = false;
    // Set by a Discover SVIDs ACK on SOP; CheckOrder wants it before Discover Modes.
    bool SvidsAnswered = false;
    // Every nonzero SVID from Discover SVIDs ACKs, appended in arrival order without removing
    // repeats.
    std::vector<uint32_t> Svids;
    std::map<uint32_t, int> Modes;  // SVID -> modes its Discover Modes ACK gave (SOP)
    // SVID -> entered: set by an Enter Mode ACK and cleared by an Exit Mode ACK. Const code reads
    // it through Entered(), because operator[] inserts false entries.
    std::map<uint32_t, bool> Entered;
    // SVID -> the last Enter Mode got a NAK; a later Enter Mode ACK clears it.
    std::map<uint32_t, bool> EnterNaked;
    // Open requests, each mapped to the request's packet index; a key holds one wait, and a newer
    // request replaces the older one after judging it.
    std::map<TVdmKey, int> Pending;
    // End tick of a BUSY answer per key, so the next request with that key can be judged for
    // retrying too early.
    std::map<TVdmKey, int32_t> BusyEnd;
    // DisplayPort
    std::optional<uint32_t> DpCapabilities;
    bool StatusUpdateSent = false;
    uint32_t PinRequested = 0;  // the last DP Configure's pin assignment
    // Copied from PinRequested when a DisplayPort Configure is ACKed; it stays 0 until then.
    uint32_t PinConfigured = 0;
    bool ConfigureNaked = false;
    // Latches true once any UFP status reports connected and is not cleared within the session.
    bool Connected = false;
    std::optional<bool> Hpd;
    // USB4
    std::optional<uint32_t> Eudo;
    // Packet index of an Enter_USB still waiting for Accept or Reject, or -1 when none is waiting.
    int EnterUsbIndex = -1;
    bool Usb4Accepted = false;
    bool Usb4Rejected = false;
    // the cable, by its plug's Discover Identity ACK
    std::optional<TCableRating> Cable;
    int LastCommandIndex = -1;  // the last structured VDM on SOP
};

// Reads one capture: construct it, then call Read once.
class TAltModeReader {
public:
    explicit TAltModeReader(const TCheckContext& c) : c(c) {}

    // Packets are taken in index order; the waits still open at the end are then judged against
    // EndTick. Read returns nullopt unless a USB4 Enter_USB or an SOP structured VDM other than
    // Discover Identity was seen.
    std::optional<TAltModeFacts> Read() {
        for (int i = 0; i < int(c.Packets.size()); ++i) Take(i);
        EndWaits(c.EndTick);
        if (!Seen) return std::nullopt;
        return Verdict();
    }

private:
    const TPdPacket& P(int i) const { return c.Packets[size_t(i)]; }

    void Take(int i) {
        const TPdPacket& p = P(i);
        // Hard Reset is handled before the delivery filter below, so it clears the session state
        // whatever that filter would say.
        if (p.SopKind == kHardReset) return HardReset(p.StartTick);
        // Other resets, and packets the analysis did not find delivered, leave the state
        // untouched.
        if (p.IsReset() || !c.At(i).Delivered()) return;
        // A Source_Capabilities on SOP shows that the session's start is in the capture, which
        // turns on the order checks in CheckOrder.
        if (p.Is(TPdMessageType::SourceCapabilities) && p.SopKind == kSop) s.OfferSeen = true;
        if (p.Is(TPdMessageType::EnterUsb)) return EnterUsb(i);
        // While an Enter_USB waits, the first Accept or Reject on SOP with data role 0 settles it
        // and clears the wait; other messages leave it open.
        if (s.EnterUsbIndex >= 0 && p.SopKind == kSop && p.Head.DataRole == 0) {
            if (p.Is(TPdMessageType::Accept)) s.Usb4Accepted = true;
            if (p.Is(TPdMessageType::Reject)) s.Usb4Rejected = true;
            if (p.Is(TPdMessageType::Accept) || p.Is(TPdMessageType::Reject)) s.EnterUsbIndex = -1;
        }
        // Beyond the header, this test keeps ObjectCount at 1 or more, so the VDO span built in
        // Answer never gets a negative length.
        if (!p.Is(TPdMessageType::VendorDefined) || p.ObjectCount() < 1) return;
        const uint32_t header = p.Objects[0];
        if (!VdmIsStructured(header)) return;
        // A Discover Identity alone does not mark the capture as having alternate-mode traffic,
        // and neither does traffic on non-SOP kinds.
        if (p.SopKind == kSop && !VdmIs(header, C::DiscoverIdentity)) {
            Seen = true;
            s.LastCommandIndex = i;
        }
        // Every type that is not a request (ACK, NAK, BUSY) is handled as an answer.
        if (VdmTypeOf(header) == K::Req)
            Request(i, header);
        else
            Answer(i, header);
    }

    void EnterUsb(int i) {
        const TPdPacket& p = P(i);
        // An Enter_USB for USB 3.2 or USB 2.0 asks for no USB4: its cable speed is judged by nothing here.
        if (p.SopKind != kSop || p.ObjectCount() < 1 ||
            PdWordValue(pdf::kEudoUsbMode, p.Objects[0]) != kEudoUsb4Mode)
            return;
        Seen = true;
        s.Eudo = p.Objects[0];
        s.EnterUsbIndex = i;
        // A new attempt forgets any earlier outcome, so the verdict reflects the last Enter_USB.
        s.Usb4Accepted = s.Usb4Rejected = false;
        const uint32_t speed = PdWordValue(pdf::kEudoCableSpeed, p.Objects[0]);
        // Verdict repeats this speed test if the request is accepted, to give the slow-cable line
        // instead of USB4 reached.
        if (speed < kUsb4LowestCableSpeed)
            c.Add(S::Error, i, T::Usb4CableTooSlow, {PdFieldOf(pdf::kEudoCableSpeed, speed).Text});
    }

    // The steps run in order: first the earlier wait with the same key is judged, then the gap
    // since a BUSY, and only then is the new wait opened.
    void Request(int i, uint32_t header) {
        const TPdPacket& p = P(i);
        const uint32_t svid = VdmSvid(header);
        const int command = VdmCommand(header);
        const TVdmKey key{p.SopKind, svid, command};
        // A repeat request while its key is still open means the earlier one got no matching
        // answer; it is judged against this request's start tick.
        if (const auto waiting = s.Pending.find(key); waiting != s.Pending.end()) {
            Unanswered(waiting->second, p.StartTick);
            s.Pending.erase(waiting);
        }
        if (const auto busy = s.BusyEnd.find(key); busy != s.BusyEnd.end()) {
            // The gap runs from the end of the BUSY answer to the start of the retry. The BUSY
            // entry is erased either way, so only the first retry after a BUSY is judged.
            const int32_t gap = p.StartTick - busy->second;
            if (gap < limits::kVdmBusyMin)
                c.Add(S::Warning, i, T::VdmBusyRetryEarly, {MillisText(gap), VdmCommandNameOf(header)});
            s.BusyEnd.erase(busy);
        }
        // Attention expects no answer, so it never opens a wait.
        if (C(command) != C::Attention) s.Pending[key] = i;
        if (p.SopKind != kSop) return;
        // A DFP-only command not sent with data role 1 gets the initiator error and skips the
        // order checks and the DisplayPort bookkeeping.
        if (OnlyDfpStarts(command) && p.Head.DataRole != 1)
            return c.Add(S::Error, i, T::VdmNotFromDfp, {VdmCommandNameOf(header)});
        CheckOrder(i, header);
        if (C(command) == C::EnterMode) CheckPosition(i, header);
        // From here on, only requests with the DisplayPort SVID update the DisplayPort state.
        if (svid != kDisplayPortSvid) return;
        if (C(command) == C::DpStatusUpdate) s.StatusUpdateSent = true;
        if (C(command) == C::DpConfigure && p.ObjectCount() > 1) Configure(i, p.Objects[1]);
        // Attention carries a DisplayPort status in its first VDO after the header.
        if (C(command) == C::Attention && p.ObjectCount() > 1) Status(p.Objects[1]);
    }

    // Reports one missing step at most: each check returns after its finding, except the last one,
    // Configure before Status Update.
    void CheckOrder(int i, uint32_t header) {
        const uint32_t svid = VdmSvid(header);
        const C command = C(VdmCommand(header));
        const std::string name = VdmCommandNameOf(header);
        auto before = [&](C first) { c.Add(S::Warning, i, T::VdmOrder, {name, VdmCommandName(int(first))}); };
        const bool dpCommand = command == C::DpStatusUpdate || command == C::DpConfigure;
        // The NAK rule runs even when the session's start is missing from the capture, because it
        // depends only on messages that were seen.
        if (dpCommand && s.EnterNaked[svid] && !s.Entered[svid])
            return c.Add(S::Error, i, T::VdmGoesOnAfterNak, {name});
        if (!s.OfferSeen) return;  // the capture joined the session later: its start is not known
        if (command == C::DiscoverSvids && !s.IdentityAnswered) return before(C::DiscoverIdentity);
        if (command == C::DiscoverModes && !s.SvidsAnswered) return before(C::DiscoverSvids);
        // Any Discover Modes ACK for the SVID satisfies this, even one with zero VDOs.
        if (command == C::EnterMode && !s.Modes.count(svid)) return before(C::DiscoverModes);
        if (dpCommand && !s.Entered[svid]) return before(C::EnterMode);
        if (command == C::DpConfigure && !s.StatusUpdateSent) {
            // Builds a header with its command field set to Status Update, only to put that
            // command's name in the text.
            uint32_t status = PdWordWith(pdf::kVdmCommand, header, uint32_t(C::DpStatusUpdate));
            c.Add(S::Warning, i, T::VdmOrder, {name, VdmCommandNameOf(status)});
        }
    }

    // Object positions count from 1. For example, a Discover Modes ACK with 2 VDOs allows
    // positions 1 and 2, so position 3 is an error. Without a Discover Modes ACK for the SVID,
    // nothing is checked.
    void CheckPosition(int i, uint32_t header) {
        const auto modes = s.Modes.find(VdmSvid(header));
        const int position = VdmObjectPosition(header);
        if (modes != s.Modes.end() && (position < 1 || position > modes->second))
            c.Add(S::Error, i, T::VdmPositionMismatch,
                  {std::to_string(position), std::to_string(modes->second)});
    }

    // PinRequested is overwritten by every Configure with a second object, even one later NAKed.
    // It is compared with the UFP_D pin assignments from the first VDO of the DisplayPort Discover
    // Modes ACK, if one arrived.
    void Configure(int i, uint32_t configuration) {
        s.PinRequested = PdWordValue(pdf::kDpConfigPins, configuration);
        if (s.PinRequested == 0) return;  // a configuration for USB: no pins
        const std::string pin(1, PinLetter(s.PinRequested));
        if (s.DpCapabilities) {
            const uint32_t offered = DpUfpDPinAssignments(*s.DpCapabilities);
            if ((offered & s.PinRequested) == 0)
                c.Add(S::Error, i, T::DpPinNotOffered, {pin, DpPinAssignmentLetters(offered)});
        }
        if (CableIsUsb2Only()) c.Add(S::Error, i, T::DpCableUsb2Only, {pin});
    }

    // A passive cable whose plug identity gives USB speed 0; false while no cable identity has
    // been read.
    bool CableIsUsb2Only() const { return s.Cable && !s.Cable->Active && s.Cable->UsbSpeed == 0; }

    // A DisplayPort Status the UFP sent (in Attention or its Status Update ACK).
    void Status(uint32_t status) {
        // Connected latches on, while HPD follows the latest status.
        if (PdWordValue(pdf::kDpStatusConnected, status) != 0) s.Connected = true;
        s.Hpd = PdWordValue(pdf::kDpStatusHpd, status) != 0;
    }

    // The matching wait is closed with its timing check before any state changes.
    void Answer(int i, uint32_t header) {
        const TPdPacket& p = P(i);
        const uint32_t svid = VdmSvid(header);
        const int command = VdmCommand(header);
        const K type = VdmTypeOf(header);
        const TVdmKey key{p.SopKind, svid, command};
        if (const auto waiting = s.Pending.find(key); waiting != s.Pending.end()) {
            CheckResponseTime(waiting->second, i, header);
            s.Pending.erase(waiting);
        }
        // BUSY records when it ended, so that the next request's gap can be measured.
        if (type == K::Busy) s.BusyEnd[key] = p.EndTick;
        // For a header-only answer the span is empty.
        const std::span<const uint32_t> vdos(p.Objects.data() + 1, size_t(p.ObjectCount() - 1));
        // Answers on non-SOP kinds only feed the cable rating.
        if (p.SopKind != kSop) return CableAnswer(p, header);
        // Marks the SVID as NAKed; only a later Enter Mode ACK clears the mark.
        if (type == K::Nak && C(command) == C::EnterMode) s.EnterNaked[svid] = true;
        if (type != K::Ack) {
            if (type == K::Nak && C(command) == C::DpConfigure) s.ConfigureNaked = true;
            return;
        }
        switch (C(command)) {
            case C::DiscoverIdentity:
                s.IdentityAnswered = true;
                break;
            case C::DiscoverSvids:
                s.SvidsAnswered = true;
                for (const uint32_t vdo : vdos) {
                    // Each VDO packs two SVIDs, and a zero half is not recorded.
                    for (const TPdBits& half : {pdf::kSvidN, pdf::kSvidNPlus1})
                        if (PdWordValue(half, vdo) != 0) s.Svids.push_back(PdWordValue(half, vdo));
                }
                break;
            case C::DiscoverModes:
                // The mode count is the number of VDOs after the header; it later bounds Enter
                // Mode object positions.
                s.Modes[svid] = int(vdos.size());
                if (svid == kDisplayPortSvid && !vdos.empty()) s.DpCapabilities = vdos[0];
                break;
            case C::EnterMode:
                s.Entered[svid] = true;
                s.EnterNaked[svid] = false;
                // A new DisplayPort entry forgets how an earlier one ended.
                if (svid == kDisplayPortSvid) DpEnded = TDpEnd::None;
                break;
            case C::ExitMode:
                // An exit is remembered only when the DisplayPort mode had been entered.
                if (svid == kDisplayPortSvid && s.Entered[svid]) DpEnded = TDpEnd::Exit;
                s.Entered[svid] = false;
                break;
            case C::DpStatusUpdate:
                if (svid == kDisplayPortSvid && !vdos.empty()) Status(vdos[0]);
                break;
            case C::DpConfigure:
                // The configured pin is whatever the last Configure asked for, which is 0 for a
                // USB configuration.
                if (svid == kDisplayPortSvid) s.PinConfigured = s.PinRequested;
                break;
            default:
                break;
        }
    }

    // Cable changes only when ReadCableRating accepts a Discover Identity answer; it is handed
    // every object, header included.
    void CableAnswer(const TPdPacket& p, uint32_t header) {
        TCableRating rating;
        if (VdmIs(header, C::DiscoverIdentity) &&
            ReadCableRating({p.Objects.data(), size_t(p.ObjectCount())}, rating))
            s.Cable = rating;
    }

    // The wait runs to the answer's start from the end of the request's GoodCRC, when the analysis
    // found one, or else from the end of the request itself. Enter and Exit Mode are judged only
    // against their own limits. Other commands get an error past the sender limit and a warning
    // past the receiver limit.
    void CheckResponseTime(int request, int answer, uint32_t header) {
        const TPacketAnalysis& sent = c.At(request);
        const int32_t from = sent.AckIndex >= 0 ? P(sent.AckIndex).EndTick : P(request).EndTick;
        const int32_t wait = P(answer).StartTick - from;
        const std::string ms = MillisText(wait);
        const C command = C(VdmCommand(header));
        if (command == C::EnterMode || command == C::ExitMode) {
            const bool enter = command == C::EnterMode;
            if (wait > (enter ? limits::kVdmEnterModeMax : limits::kVdmExitModeMax))
                c.Add(S::Error, answer, enter ? T::VdmEnterLate : T::VdmExitLate, {ms});
            return;
        }
        if (wait > limits::kVdmSenderResponseMax)
            c.Add(S::Error, answer, T::VdmResponseTooLate, {VdmCommandNameOf(header), ms});
        else if (wait > limits::kVdmReceiverResponseMax)
            c.Add(S::Warning, answer, T::VdmResponseLate, {VdmCommandNameOf(header), ms});
    }

    // A request still waiting at tick: unanswered when its initiator's patience ran out before.
    void Unanswered(int request, int32_t tick) {
        // A request closed before the sender limit ran out adds nothing, even though no answer
        // came.
        if (tick - P(request).EndTick > limits::kVdmSenderResponseMax)
            c.Add(S::Error, request, T::VdmNoResponse, {VdmCommandNameOf(P(request).Objects[0])});
    }

    // Clearing the map afterwards keeps a wait from being judged twice.
    void EndWaits(int32_t tick) {
        for (const auto& [key, request] : s.Pending) Unanswered(request, tick);
        s.Pending.clear();
    }

    // Waits are judged at the reset tick before the wipe, and the DisplayPort end is read from the
    // state before the reset. DpEnded and Seen survive the wipe.
    void HardReset(int32_t tick) {
        EndWaits(tick);
        if (s.Entered[kDisplayPortSvid]) DpEnded = TDpEnd::HardReset;
        s = {};
    }

    // Picks one line in a fixed priority: USB4 accepted, Thunderbolt 3 entered, DisplayPort
    // entered, how DisplayPort ended, USB4 rejected, Enter Mode NAKs, no useful SVID listed, and
    // otherwise the last SOP command. Because Hard Reset wipes s, only what came after the last
    // reset counts, apart from DpEnded.
    TAltModeFacts Verdict() const {
        TAltModeFacts facts;
        const auto say = [&](T text, std::initializer_list<std::string_view> args = {}) {
            facts.Verdict = c.Text(text, args);
            return facts;
        };
        // A USB4 entry whose cable speed is below the lowest USB4 speed is reported as slow, not
        // as reached.
        if (s.Usb4Accepted && s.Eudo) {
            const uint32_t speed = PdWordValue(pdf::kEudoCableSpeed, *s.Eudo);
            if (speed < kUsb4LowestCableSpeed)
                return say(T::AltUsb4CableSlow, {PdFieldOf(pdf::kEudoCableSpeed, speed).Text});
            facts.Reached = "usb4";
            facts.Usb4Gbps = Usb4Gbps(speed);
            return say(T::AltUsb4Entered, {std::to_string(facts.Usb4Gbps)});
        }
        if (Entered(kThunderboltSvid)) {
            facts.Reached = "thunderbolt3";
            return say(T::AltTbtEntered);
        }
        if (Entered(kDisplayPortSvid)) return DisplayPortVerdict(facts);
        if (DpEnded == TDpEnd::Exit) return say(T::AltEndedByExit);
        if (DpEnded == TDpEnd::HardReset) return say(T::AltEndedByHardReset);
        if (s.Usb4Rejected) return say(T::AltUsb4Rejected);
        if (Naked(kDisplayPortSvid)) return say(T::AltEnterNak);
        if (Naked(kThunderboltSvid)) return say(T::AltTbtEnterNak);
        const bool listed = std::any_of(s.Svids.begin(), s.Svids.end(), [](uint32_t svid) {
            return svid == kDisplayPortSvid || svid == kThunderboltSvid;
        });
        // The lack of DisplayPort and Thunderbolt SVIDs is reported only once Discover SVIDs has
        // been answered.
        if (s.SvidsAnswered && !listed) return say(T::AltNoDpSvid);
        // With no SOP command seen, the stopping point is named as Discover Identity.
        const std::string last = s.LastCommandIndex >= 0
                                     ? VdmCommandNameOf(P(s.LastCommandIndex).Objects[0])
                                     : std::string(VdmCommandName(int(C::DiscoverIdentity)));
        return say(T::AltStopped, {last});
    }

    // Another priority chain: pin not offered, Configure NAKed, USB 2.0-only cable, not connected,
    // not configured, HPD low, and otherwise DisplayPort reached.
    TAltModeFacts DisplayPortVerdict(TAltModeFacts facts) const {
        const auto say = [&](T text, std::initializer_list<std::string_view> args = {}) {
            facts.Verdict = c.Text(text, args);
            return facts;
        };
        facts.Hpd = s.Hpd;
        const std::string requested(1, PinLetter(s.PinRequested));
        if (s.PinRequested && s.DpCapabilities) {
            const uint32_t offered = DpUfpDPinAssignments(*s.DpCapabilities);
            if ((offered & s.PinRequested) == 0)
                return say(T::AltPinNotOffered, {requested, DpPinAssignmentLetters(offered)});
        }
        if (s.ConfigureNaked) return say(T::AltConfigureNak, {requested});
        if (s.PinConfigured && CableIsUsb2Only()) return say(T::AltCableUsb2, {requested});
        if (!s.Connected) return say(T::AltNotConnected);
        if (!s.PinConfigured) return say(T::AltStopped, {VdmCommandNameOf(P(s.LastCommandIndex).Objects[0])});
        facts.PinAssignment = PinLetter(s.PinConfigured);
        const std::string pin(1, facts.PinAssignment);
        // An HPD state never reported counts as low.
        if (!s.Hpd.value_or(false)) return say(T::AltHpdLow, {pin});
        facts.Reached = "displayport";
        // A multi-function pin assignment gets the DpLanes2Usb text; any other gets DpLanes4.
        const std::string lanes =
            c.Text(DpPinIsMultiFunction(s.PinConfigured) ? T::DpLanes2Usb : T::DpLanes4);
        return say(T::AltDpEntered, {pin, lanes});
    }

    // Uses find so that the const verdict code inserts no map entries, as operator[] would.
    bool Entered(uint32_t svid) const {
        const auto found = s.Entered.find(svid);
        return found != s.Entered.end() && found->second;
    }
    bool Naked(uint32_t svid) const {
        const auto found = s.EnterNaked.find(svid);
        return found != s.EnterNaked.end() && found->second;
    }

    const TCheckContext& c;
    TAltState s;
    TDpEnd DpEnded = TDpEnd::None;  // how a DisplayPort mode entered earlier ended
    // Set by a USB4 Enter_USB or by any SOP structured VDM other than Discover Identity. It
    // survives Hard Resets, so traffic seen before a reset still counts.
    bool Seen = false;
};

}  // namespace

// Each call uses a fresh reader, so no state is carried from one capture to the next.
std::optional<TAltModeFacts> CheckAltModes(const TCheckContext& c) {
    return TAltModeReader(c).Read();
}

}  // namespace tq
