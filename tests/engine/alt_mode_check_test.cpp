// The checker's reading of alternate-mode traffic: what a DisplayPort, Thunderbolt 3 or USB4 entry
// reached, or where it stopped and why, and the findings of the VDM rules.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "checker/checker.h"
#include "misc/text.h"
#include "tests/support/alt_mode_session.h"

namespace tq {
namespace {

using namespace testing;

// Index 2 selects English for CheckCapture; the test below uses 0 and 1 for the two Chinese forms.
constexpr int kEnglish = 2;

// A set, so a rule firing twice counts once and the order of findings does not matter.
std::set<std::string> RulesOf(const TCheckReport& report) {
    std::set<std::string> rules;
    for (const TCheckFinding& f : report.Findings) rules.insert(f.Rule);
    return rules;
}

// The full list of findings is printed on failure, showing which unexpected rule fired.
std::string Listing(const TCheckReport& report) {
    std::string text;
    for (const TCheckFinding& f : report.Findings) text += f.Rule + ": " + f.Text + "\n";
    return text;
}

// For two DisplayPort captures, one Thunderbolt 3 capture and one USB4 capture, every VDM and
// Enter_USB message must have a good CRC and be marked delivered. The same index i reads both
// DecodeLists and Analysis, so those two lists must stay aligned.
TEST(AltModeSessions, DecodeWholeWithEveryVdmDelivered) {
    for (const TCaptureRecord& record : {DpCapture({}), DpCapture({.cable = AltCable::PassiveUsb2}),
                                         BuildCaptureRecord(TbtStored()), BuildCaptureRecord(Usb4Stored())}) {
        int vdms = 0;
        for (size_t i = 0; i < record.DecodeLists.Packets.size(); ++i) {
            const TPdPacket& p = record.DecodeLists.Packets[i];
            if (!p.Is(TPdMessageType::VendorDefined) && !p.Is(TPdMessageType::EnterUsb)) continue;
            ++vdms;
            EXPECT_TRUE(p.CrcOk);
            EXPECT_TRUE(record.Analysis.Packets[i].Delivered()) << i;
        }
        EXPECT_GE(vdms, 3);
    }
}

// reached is empty whenever the session did not reach a mode. rules must equal the whole set of
// rules that fired, so an extra finding fails the case.
struct VerdictCase {
    const char* name;
    TStoredCapture stored;
    std::string verdict;
    std::string reached;
    std::set<std::string> rules;  // the rules whose findings the session draws
};

// In the timing cases, a 20 ms answer breaks only tVDMReceiverResponse. A 35 ms answer is past the
// 30 ms tVDMSenderResponse named below, so it draws that rule and tVDMEnterMode as well, while the
// verdict still reads as a good entry.
TEST(AltModeCheck, EachSessionGetsItsOneLineVerdictAndOnlyItsFindings) {
    const std::vector<VerdictCase> cases = {
        {"DP pin D",
         DpStored({}),
         "DisplayPort entered: pin assignment D (2-lane DP + USB 3), HPD high",
         "displayport",
         {}},
        {"DP pin C",
         DpStored({.pinConfigured = PinBit('C')}),
         "DisplayPort entered: pin assignment C (4-lane DP), HPD high",
         "displayport",
         {}},
        {"no SVID 0xFF01",
         DpStored({.dpSvid = false}),
         "no DisplayPort: SVID 0xFF01 is not in Discover SVIDs",
         "",
         {}},
        {"Enter NAKed", DpStored({.enterNak = true}), "DisplayPort not entered: Enter Mode NAKed", "", {}},
        {"pin not offered",
         DpStored({.pinConfigured = PinBit('E')}),
         "DisplayPort configured on pin assignment E, which the other side does not offer (it offers C, D)",
         "",
         {"DP Configure"}},
        {"never connected",
         DpStored({.connected = 0, .hpd = false}),
         "DisplayPort entered, but the UFP's DP Status never reports connected (no monitor, or its link "
         "failed)",
         "",
         {}},
        {"HPD low",
         DpStored({.hpd = false}),
         "DisplayPort entered on pin assignment D, but HPD stays low (no monitor, or its link failed)",
         "",
         {}},
        {"Exit Mode", DpStored({.exitAfter = true}), "DisplayPort ended by Exit Mode", "", {}},
        {"Hard Reset",
         DpStored({.hardResetAfter = true}),
         "DisplayPort ended by a Hard Reset",
         "",
         {"HardReset"}},
        {"USB 2.0 cable",
         DpStored({.cable = AltCable::PassiveUsb2}),
         "the cable cannot carry DisplayPort: pin assignment D needs SuperSpeed pairs, and this is a passive "
         "USB "
         "2.0 cable",
         "",
         {"AltModeCable"}},
        {"USB 3.2 cable",
         DpStored({.cable = AltCable::PassiveUsb32}),
         "DisplayPort entered: pin assignment D (2-lane DP + USB 3), HPD high",
         "displayport",
         {}},
        {"BUSY then retried too soon",
         DpStored({.enterBusy = true}),
         "DisplayPort entered: pin assignment D (2-lane DP + USB 3), HPD high",
         "displayport",
         {"tVDMBusy"}},
        {"answers past tVDMReceiverResponse",
         DpStored({.responseMs = 20}),
         "DisplayPort entered: pin assignment D (2-lane DP + USB 3), HPD high",
         "displayport",
         {"tVDMReceiverResponse"}},
        {"answers past tVDMSenderResponse",
         DpStored({.responseMs = 35}),
         "DisplayPort entered: pin assignment D (2-lane DP + USB 3), HPD high",
         "displayport",
         {"tVDMSenderResponse", "tVDMEnterMode"}},
        {"TBT3", TbtStored(), "Thunderbolt 3 entered", "thunderbolt3", {}},
        {"TBT3 NAKed", TbtStored(false), "Thunderbolt 3 not entered: Enter Mode NAKed", "", {}},
        {"USB4", Usb4Stored(), "USB4 entered at 40 Gbit/s", "usb4", {}},
        {"USB4 slow cable",
         Usb4Stored(1),
         "USB4 not reached: the cable's speed (USB 3.2 Gen1) is below USB4's",
         "",
         {"AltModeCable"}},
        {"USB4 rejected", Usb4Stored(3, false), "USB4 not entered: Enter_USB rejected", "", {}},
    };
    for (const VerdictCase& c : cases) {
        // The case name is shown on every failure inside this loop iteration.
        SCOPED_TRACE(c.name);
        const TCheckReport report = CheckCapture(BuildCaptureRecord(c.stored), kEnglish);
        // ASSERT stops this case before the dereferences below when there is no alternate-mode
        // result.
        ASSERT_TRUE(report.AltMode.has_value());
        EXPECT_EQ(report.AltMode->Verdict, c.verdict);
        EXPECT_EQ(report.AltMode->Reached, c.reached);
        EXPECT_EQ(RulesOf(report), c.rules) << Listing(report);
    }
}

// Language 0 gives the simplified Chinese line and language 1 the traditional one. The facts are
// checked once, in English.
TEST(AltModeCheck, TheDisplayPortLineInEachLanguageAndItsFacts) {
    const TCaptureRecord record = DpCapture({});
    EXPECT_EQ(CheckCapture(record, 0).AltMode->Verdict,
              "DisplayPort 已进入：引脚分配D（2通道DP + USB 3），HPD 高");
    EXPECT_EQ(CheckCapture(record, 1).AltMode->Verdict,
              "DisplayPort 已進入：接腳分配D（2通道DP + USB 3），HPD 高");
    const TAltModeFacts facts = *CheckCapture(record, kEnglish).AltMode;
    EXPECT_EQ(facts.PinAssignment, 'D');
    EXPECT_EQ(facts.Hpd, true);
    // A charger's capture without modes has no display/data line.
    EXPECT_FALSE(CheckCapture(EprCapture({}), kEnglish).AltMode.has_value());
}

// Commands out of their order, an Enter Mode for a mode that was not discovered, a command from the
// wrong side, a command after a NAKed Enter Mode, a request that is never answered.
TEST(AltModeCheck, VdmRulesFireOnTheMessageThatBreaksThem) {
    using C = TVdmCommand;
    using K = TVdmCommandType;
    // Builds a capture by hand: a 5 V, 3 A contract, then each VDM sent 2 ms after the previous
    // one.
    Line line;
    Contract(line, {Fixed(5000, 3000)}, FixedRdo(1, 3000), 5000);
    auto vdm = [&](From from, std::vector<uint32_t> objects) {
        line.Send(from, TPdMessageType::VendorDefined, std::move(objects));
        line.After(2);
    };
    vdm(From::Source, {Vdm(kDisplayPortSvid, C::DiscoverModes)});  // before Discover Identity and SVIDs
    vdm(From::Sink, {Vdm(kDisplayPortSvid, C::DiscoverModes, K::Ack), DpCapabilities(PinBit('D'))});
    // Object position 3 is named, while the acknowledged Discover Modes above carried a single
    // mode object, which is what the ObjectPosition finding reports.
    vdm(From::Source, {Vdm(kDisplayPortSvid, C::EnterMode, K::Req, 3)});  // one mode only
    vdm(From::Sink, {Vdm(kDisplayPortSvid, C::EnterMode, K::Nak, 3)});
    vdm(From::Source, {Vdm(kDisplayPortSvid, C::DpConfigure, K::Req, 1), DpConfigure(PinBit('D'))});
    vdm(From::Sink, {Vdm(kDisplayPortSvid, C::DpConfigure, K::Nak, 1)});
    vdm(From::Sink, {Vdm(kDisplayPortSvid, C::DiscoverSvids)});  // the UFP starts a DFP's command
    // The 60 ms wait is past the 30 ms tVDMSenderResponse, so the last, unanswered Discover SVIDs
    // draws that finding.
    line.After(60);
    const TCheckReport report = CheckCapture(line.Record(), kEnglish);
    std::vector<std::string> seen;
    for (const TCheckFinding& f : report.Findings) seen.push_back(f.Rule + ": " + f.Text);
    // The findings must appear exactly in this order, which follows the order of the messages that
    // break the rules.
    const std::vector<std::string> expected = {
        "VDM Order: Discover Modes sent before Discover SVIDs",
        "VDM ObjectPosition: Enter Mode names object position 3, but Discover Modes gave 1 mode(s)",
        "VDM NAK: DisplayPort Configure sent although Enter Mode was NAKed",
        "VDM Initiator: Discover SVIDs started by the UFP: only the DFP may start it",
        "tVDMSenderResponse: Discover SVIDs got no answer (tVDMSenderResponse 30 ms)",
    };
    EXPECT_EQ(seen, expected) << Listing(report);
}

// Enter_USB asking for USB 3.2 over a Gen1 cable asks nothing of USB4: no USB4 verdict, no cable finding.
TEST(AltModeCheck, AnEnterUsbForUsb32IsNoUsb4Entry) {
    Line line;
    Contract(line, {Fixed(5000, 3000)}, FixedRdo(1, 3000), 5000);
    // Eudo(1) with kEudoUsbMode set to 1 is the Enter_USB request that the comment above describes
    // as asking for USB 3.2.
    line.Send(From::Source, TPdMessageType::EnterUsb, {With(Eudo(1), pdf::kEudoUsbMode, 1)});
    line.After(2).Send(From::Sink, TPdMessageType::Accept);
    const TCheckReport report = CheckCapture(line.Record(), kEnglish);
    // No alternate-mode result and no findings at all are expected, not even a cable finding.
    EXPECT_FALSE(report.AltMode.has_value());
    EXPECT_TRUE(RulesOf(report).empty()) << Listing(report);
}

}  // namespace
}  // namespace tq
