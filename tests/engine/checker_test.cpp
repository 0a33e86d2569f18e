// The protocol checker: each rule fires on a capture that holds its fault (made by the BMC encoder or
// the virtual bench with a faulty charger), and clean negotiations fire no error.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "capture/bmc_encoder.h"
#include "capture/capture_record.h"
#include "checker/check_rules.h"
#include "checker/checker.h"
#include "checker/limit_quotes.h"
#include "files/capture_file.h"
#include "sim/bench_session.h"
#include "sim/pd_messages.h"
#include "tests/support/pd_session.h"

namespace tq {
namespace {

using testing::From;
using testing::Line;
using T = TPdMessageType;
// Language index 2 gives the English texts and index 0 gives Chinese, as the expected strings
// below show.
constexpr int kEnglish = 2;

// Four objects: fixed 5 V 3 A, 9 V 3 A and 20 V 3.25 A, plus a PPS range of 3.3 to 21 V at 3 A. So
// object positions 1 to 4 exist, and 20 V 3.25 A is the most on offer.
const std::vector<uint32_t> kOffer = {sim::FixedPdo(5000, 3000, true), sim::FixedPdo(9000, 3000, false),
                                      sim::FixedPdo(20000, 3250, false), sim::PpsApdo(3300, 21000, 3000)};

// The steps of a negotiation with their delays in ms, each of which a case may change.
struct Negotiation {
    uint32_t Rdo = sim::FixedRdo(3, 3000);  // 20 V 3 A
    double RequestAfter = 2;
    double AcceptAfter = 1.5;
    double PsRdyAfter = 60;
    int TargetMv = 20000;
    std::vector<uint32_t> Offer = kOffer;
};

// Offer, Request, Accept, VBUS move, PS_RDY, then quiet; each delay counted from the GoodCRC before.
void Negotiate(Line& line, const Negotiation& n) {
    line.Put(line.Next(From::Source, T::SourceCapabilities, n.Offer));
    line.After(n.RequestAfter).Put(line.Next(From::Sink, T::Request, {n.Rdo}));
    line.After(n.AcceptAfter).Put(line.Next(From::Source, T::Accept));
    // VBUS moves min(30, PsRdyAfter - 1) after the Accept and PS_RDY follows by the rest. PS_RDY
    // therefore still comes PsRdyAfter after the Accept: 60 splits into 30 + 30, and 8 into 7 + 1.
    line.After(std::min(30.0, n.PsRdyAfter - 1)).Vbus(n.TargetMv);
    line.After(n.PsRdyAfter - std::min(30.0, n.PsRdyAfter - 1)).Put(line.Next(From::Source, T::PsRdy));
    // The trailing quiet keeps the capture from ending at PS_RDY, so the settled VBUS is seen.
    line.After(50);
}

TCaptureRecord Negotiated(const Negotiation& n) {
    Line line;
    line.At(1);
    Negotiate(line, n);
    return line.Record();
}

// The virtual bench plays a source with the given faults against a sink sending rdo, and the
// result is decoded like a real capture.
TCaptureRecord Bench(sim::SourceFaults faults, uint32_t rdo = sim::FixedRdo(4, 3000)) {
    return BuildCaptureRecord(sim::BenchSessionCapture(faults, rdo));
}

// A finding counts only when both its severity and its rule match.
bool Fires(const TCheckReport& report, TCheckSeverity severity, const std::string& rule) {
    for (const TCheckFinding& f : report.Findings) {
        if (f.Severity == severity && f.Rule == rule) return true;
    }
    return false;
}

// This uses the CLI's text layout: the verdict, then one line per finding with a 1-based packet
// index.
std::string Listing(const TCheckReport& report) {
    std::string text = report.Verdict + "\n";
    for (const TCheckFinding& f : report.Findings) {
        text += std::string(SeverityName(f.Severity)) + " #" + std::to_string(f.PacketIndex + 1) + " " +
                f.Rule + ": " + f.Text + "\n";
    }
    return text;
}

struct FaultCase {
    const char* Name;
    std::function<TCaptureRecord()> Make;
    TCheckSeverity Severity;
    const char* Rule;
};

// Each case builds its capture lazily, and the expected severity and rule must be among the
// findings. The Current and Contract cases, and the two SlowVbus cases, build the same capture, so
// one fault must fire both rules.
TEST(Checker, EachRuleFiresOnItsFault) {
    using S = TCheckSeverity;
    const std::vector<FaultCase> cases = {
        {"bad CRC on the bench's Accept", [] { return Bench({.BadCrc = true}); }, S::Error, "CRC"},
        {"bad CRC answered anyway",
         [] {
             Line line;
             EncodedMessage caps = line.Next(From::Source, T::SourceCapabilities, kOffer);
             // CrcFlip makes the sent CRC disagree with the message, while Put still sends it as
             // usual.
             caps.CrcFlip = 1;
             line.At(1).Put(caps);
             return line.Record();
         },
         S::Error, "CRC"},
        {"bench source drops the Request's GoodCRC", [] { return Bench({.DropGoodCrc = true}); }, S::Error,
         "GoodCRC"},
        {"late GoodCRC",
         [] {
             Line line;
             // By the case names, Put's second argument sets how late the GoodCRC comes. 600 draws
             // only a warning, while the 1500 below passes tReceive and is an error.
             line.At(1).Put(line.Next(From::Source, T::SourceCapabilities, kOffer), 600);
             return line.Record();
         },
         S::Warning, "GoodCRC"},
        {"GoodCRC past tReceive",
         [] {
             Line line;
             line.At(1).Put(line.Next(From::Sink, T::Request, {sim::FixedRdo(1, 1000)}), 1500);
             return line.Record();
         },
         S::Error, "GoodCRC"},
        {"four tries of a revision 3 message",
         [] {
             Line line;
             const EncodedMessage m = line.Next(From::Sink, T::Request, {sim::FixedRdo(1, 1000)});
             line.At(1);
             // The same message, with the same MessageID, goes out four times 1.1 apart; the first
             // three are put with -1.
             for (int i = 0; i < 3; ++i) line.Put(m, -1), line.After(1.1);
             line.Put(m);
             return line.Record();
         },
         S::Error, "nRetryCount"},
        {"MessageID repeated",
         [] {
             Line line;
             // The last argument of Next is the MessageID here: 2 twice is an error, while 2 then
             // 4 in the next case skips one and is only a warning.
             line.At(1).Put(line.Next(From::Source, T::SourceCapabilities, kOffer, 2));
             line.After(40).Put(line.Next(From::Source, T::Accept, {}, 2));
             return line.Record();
         },
         S::Error, "MessageID"},
        {"MessageID skips one",
         [] {
             Line line;
             line.At(1).Put(line.Next(From::Source, T::SourceCapabilities, kOffer, 2));
             line.After(40).Put(line.Next(From::Source, T::SourceCapabilities, kOffer, 4));
             return line.Record();
         },
         S::Warning, "MessageID"},
        {"unreadable transmission",
         [] {
             Line line;
             line.At(1).Put(line.Next(From::Source, T::SourceCapabilities, kOffer));
             // A transmission that decodes to no message, right after the offer, is reported as a
             // Collision warning.
             line.After(1).Garbage();
             return line.Record();
         },
         S::Warning, "Collision"},
        {"Request 20 ms after the offer", [] { return Negotiated({.RequestAfter = 20}); }, S::Warning,
         "tReceiverResponse"},
        {"Request 40 ms after the offer", [] { return Negotiated({.RequestAfter = 40}); }, S::Error,
         "tSenderResponse"},
        {"no answer to the Request",
         [] {
             Line line;
             line.At(1).Send(From::Source, T::SourceCapabilities, kOffer);
             line.After(2).Send(From::Sink, T::Request, {sim::FixedRdo(3, 3000)});
             // Nothing follows the Request for 100, so its tSenderResponse time runs out.
             line.After(100);
             return line.Record();
         },
         S::Error, "tSenderResponse"},
        {"bench source sends PS_RDY late", [] { return Bench({.LatePsRdy = true}); }, S::Error,
         "tPSTransition"},
        {"PS_RDY before tSrcTransition", [] { return Negotiated({.PsRdyAfter = 8}); }, S::Warning,
         "tSrcTransition"},
        {"three Hard Resets in a row",
         [] {
             Line line;
             line.At(1);
             // Three Hard Resets, 900 apart, with no messages between them.
             for (int i = 0; i < 3; ++i) line.HardReset(), line.After(900);
             return line.Record();
         },
         S::Error, "nHardResetCount"},
        {"offer never answered",
         [] {
             Line line;
             line.At(1);
             for (int i = 0; i < 51; ++i)
                 line.Send(From::Source, T::SourceCapabilities, {kOffer[0]}, false), line.After(150);
             return line.Record();
         },
         S::Warning, "nCapsCount"},
        {"PPS contract without a Request for 11 s",
         [] {
             Line line;
             line.At(1);
             Negotiate(line, {.Rdo = sim::PpsRdo(4, 9000, 2000), .TargetMv = 9000});
             // The Request comes 11000 after the trailing 50 of quiet, past the 10 s of
             // tPPSRequest.
             line.After(11000).Send(From::Sink, T::Request, {sim::PpsRdo(4, 9000, 2000)});
             return line.Record();
         },
         S::Warning, "tPPSRequest"},
        {"object position beyond the offer", [] { return Negotiated({.Rdo = sim::FixedRdo(6, 1000)}); },
         S::Error, "ObjectPosition"},
        {"bench source accepts 5 A from a 3 A object",
         [] { return Bench({.AcceptBeyondOffer = true}, sim::FixedRdo(2, 5000)); }, S::Error, "Current"},
        {"bench source accepts a request that breaks its object",
         [] { return Bench({.AcceptBeyondOffer = true}, sim::FixedRdo(2, 5000)); }, S::Error, "Contract"},
        {"PPS voltage above the APDO", [] { return Negotiated({.Rdo = sim::PpsRdo(4, 22000, 1000)}); },
         S::Error, "PPS"},
        {"PPS current above the APDO",
         [] { return Negotiated({.Rdo = sim::PpsRdo(4, 9000, 4000), .TargetMv = 9000}); }, S::Error, "PPS"},
        {"Capability Mismatch", [] { return Negotiated({.Rdo = sim::FixedRdo(3, 3000) | (1u << 26)}); },
         S::Note, "CapabilityMismatch"},
        {"bench VBUS still rising at PS_RDY", [] { return Bench({.SlowVbus = true}); }, S::Error, "vSrcNew"},
        {"bench VBUS settles slowly", [] { return Bench({.SlowVbus = true}); }, S::Warning, "tSrcSettle"},
        {"bench VBUS overshoots", [] { return Bench({.VbusOvershoot = true}); }, S::Warning, "vSrcValid"},
        {"VBUS steady 1.5 V low", [] { return Negotiated({.TargetMv = 18500}); }, S::Error, "vSrcNew"},
        {"VBUS droops below vSafe5V",
         [] {
             Line line;
             line.At(1);
             Negotiate(line, {.Rdo = sim::FixedRdo(1, 3000), .TargetMv = 5000});
             line.Vbus(4400).After(3).Vbus(5000).After(20);
             return line.Record();
         },
         S::Error, "vSafe5V"},
        {"contract above a 3 A cable",
         [] {
             Line line;
             sim::CableIdentity id = sim::BenchCableIdentity();
             id.CableVdo = (id.CableVdo & ~(3u << 5)) | (1u << 5);  // 3 A
             line.At(1).Send(From::Cable, T::VendorDefined,
                             {sim::DiscoverIdentityVdmHeader(true), id.IdHeaderVdo, id.CertStatVdo,
                              id.ProductVdo, id.CableVdo});
             // Object 3 at 3.25 A asks for more current than the 3 A the cable reports.
             Negotiate(line.After(5), {.Rdo = sim::FixedRdo(3, 3250)});
             return line.Record();
         },
         S::Warning, "Cable"},
    };
    for (const FaultCase& c : cases) {
        const TCheckReport report = CheckCapture(c.Make(), kEnglish);
        EXPECT_TRUE(Fires(report, c.Severity, c.Rule))
            << c.Name << ": expected " << SeverityName(c.Severity) << " " << c.Rule << "\n"
            << Listing(report);
        // Every finding names a rule of the table, no more severe than its entry says.
        for (const TCheckFinding& f : report.Findings) {
            // Severity values grow as severity falls, so a finding's value may not be below its
            // rule's Worst.
            const TCheckRule* rule = FindCheckRule(f.Rule);
            ASSERT_NE(rule, nullptr) << c.Name << ": " << f.Rule;
            EXPECT_GE(int(f.Severity), int(rule->Worst)) << c.Name << ": " << f.Rule;
        }
    }
}

// Rule ids are unique, each citation names USB PD, and every finding text from CrcMismatch up to
// TabTitle belongs to exactly one rule. Verdict texts, verdict parts and the listed exceptions
// belong to none.
TEST(Checker, EachRuleIdHasOneEntryWithItsCitationAndItsOwnTexts) {
    std::set<std::string_view> ids;
    std::map<TCheckText, int> owners;
    for (const TCheckRule& rule : CheckRules()) {
        EXPECT_TRUE(ids.insert(rule.Id).second) << rule.Id;
        EXPECT_NE(rule.Citation.find("USB PD"), std::string_view::npos) << rule.Id;
        EXPECT_FALSE(rule.Texts.empty()) << rule.Id;
        for (const TCheckText text : rule.Texts) ++owners[text];
    }
    // Texts that are not findings of their own: verdict lines, parts of a finding, the tab's captions.
    const std::set<TCheckText> notFindings = {
        TCheckText::CrcAckedAnyway,    TCheckText::CrcNotAcked,        TCheckText::RestartIdZero,
        TCheckText::RestartOnEverySop, TCheckText::RestartNewRevision, TCheckText::RestartNewOffer,
        TCheckText::EndedByHardReset,  TCheckText::EndedByNewSession,  TCheckText::EndedByRequest,
    };
    for (int i = static_cast<int>(TCheckText::CrcMismatch); i < static_cast<int>(TCheckText::TabTitle); ++i) {
        const auto text = static_cast<TCheckText>(i);
        // These ranges rely on the verdict texts and the alt-mode texts being contiguous in the
        // enum.
        const bool verdict =
            (text >= TCheckText::NoContractSinkSilent && text <= TCheckText::ContractEnded) ||
            (text >= TCheckText::AltModeLabel && text <= TCheckText::DpLanes2Usb);
        const bool verdictPart =
            text == TCheckText::SinkNotEprCapable || text == TCheckText::CableNotEprCapable;
        // owners yields 0 for a text that no rule lists, so an orphaned finding text fails here.
        const int expected = notFindings.count(text) || verdict || verdictPart ? 0 : 1;
        EXPECT_EQ(owners[text], expected) << "text " << i << ": " << CheckText(text, kEnglish);
    }
}

// retyped matches a number with a unit (ms, µs, s, V or A) that is not glued to letters, or a bare
// number in ASCII or full-width brackets. Every text in all three languages must be free of both.
TEST(Checker, TextsQuoteTheirLimitsInsteadOfRetypingThem) {
    // A figure with a unit, or a bare count in brackets, typed into a text would drift from the limit
    // the rule judges by; a mark no limit answers to would reach the user as it stands.
    const std::regex retyped(
        R"((^|[^A-Za-z0-9])[0-9]+(\.[0-9]+)? ?(ms|µs|s|V|A)([^A-Za-z]|$)|[（(][0-9]+[）)])");
    // After QuoteLimits, a brace followed by anything other than a closing brace is a mark that no
    // limit replaced. A plain {} argument hole still passes.
    const std::regex unknownMark(R"(\{[^}])");
    for (int i = 0; i < static_cast<int>(TCheckText::Count_); ++i) {
        for (int language = 0; language < 3; ++language) {
            const std::string_view pattern = CheckTextPattern(static_cast<TCheckText>(i), language);
            EXPECT_FALSE(std::regex_search(std::string(pattern), retyped)) << pattern;
            EXPECT_FALSE(std::regex_search(QuoteLimits(pattern), unknownMark)) << pattern;
        }
    }
    // The argument fills the hole, and the limit in brackets comes from QuoteLimits rather than
    // from the text itself.
    EXPECT_EQ(CheckText(TCheckText::PsRdyMissing, kEnglish, {"600.0"}),
              "no PS RDY within 600.0 ms after Accept (tPSTransition 550 ms)");
    EXPECT_EQ(CheckText(TCheckText::GoodCrcTooLate, 0, {"1200"}),
              "GoodCRC在消息后1200 µs才开始，发送方的tReceive（1.1 ms）已过");
    EXPECT_EQ(CheckText(TCheckText::PpsRequestGap, kEnglish, {"12000.0"}),
              "no Request for 12000.0 ms in a PPS contract, past tPPSRequest (10 s)");
}

// Clean negotiations may not raise any finding at all, notes included.
TEST(Checker, CleanNegotiationsFireNothing) {
    const std::vector<std::pair<const char*, TCaptureRecord>> clean = {
        {"encoded 20 V", Negotiated({})},
        {"encoded PPS 9 V", Negotiated({.Rdo = sim::PpsRdo(4, 9000, 2000), .TargetMv = 9000})},
        {"bench 20 V", Bench({})},
        {"bench PPS 11 V", Bench({}, sim::PpsRdo(5, 11000, 2000))},
    };
    for (const auto& [name, record] : clean) {
        const TCheckReport report = CheckCapture(record, kEnglish);
        EXPECT_TRUE(report.Findings.empty()) << name << "\n" << Listing(report);
    }
}

const std::filesystem::path kCapturesDir = std::filesystem::path(TQ740_SOURCE_DIR) / "captures";

TCaptureRecord RealCapture(const char* name) {
    // EXPECT rather than ASSERT lets a failed read still return a record, so the calling test
    // reports its own failure.
    const CaptureReadResult read = ReadCaptureFile(kCapturesDir / name);
    EXPECT_TRUE(read.Ok()) << name;
    return BuildCaptureRecord(read.Capture);
}

// Real captures may still carry notes, so only errors and warnings are counted.
TEST(Checker, RealCleanCapturesFireNoErrorOrWarning) {
    for (const char* name : {"negotiation-20v.pdw", "phone-get-source-cap-ext.pdw"}) {
        const TCheckReport report = CheckCapture(RealCapture(name), kEnglish);
        EXPECT_EQ(report.Count(TCheckSeverity::Error), 0) << name << "\n" << Listing(report);
        EXPECT_EQ(report.Count(TCheckSeverity::Warning), 0) << name << "\n" << Listing(report);
    }
}

TEST(Checker, RealHardResetCaptureReportsTheUnansweredRetriesAndTheResets) {
    const TCheckReport report = CheckCapture(RealCapture("hard-reset.pdw"), kEnglish);
    // Packets 11..13: PS_RDY sent three times, never answered; packets 14 and 15: the Hard Resets.
    // (Packets 2, 3, 8 and 9 are the source's GoodCRCs and Accepts only the decoder's second reading finds.)
    bool retriesReported = false;
    for (const TCheckFinding& f : report.Findings) {
        // PacketIndex 12 counts from 0, so it is packet 13 in the comment's numbering: the third
        // PS_RDY.
        retriesReported |= f.Rule == "GoodCRC" && f.Severity == TCheckSeverity::Error &&
                           f.PacketIndex == 12 && f.Text == "PS RDY got no GoodCRC after 3 tries";
    }
    EXPECT_TRUE(retriesReported) << Listing(report);
    // Exactly two HardReset findings are expected, one for each reset.
    int hardResets = 0;
    for (const TCheckFinding& f : report.Findings) hardResets += f.Rule == "HardReset" ? 1 : 0;
    EXPECT_EQ(hardResets, 2) << Listing(report);
}

// The verdict names the contract and whatever limits it: the offer itself, the sink's choice, the
// sink's stated needs or the cable's rating. A capture with no messages says so.
TEST(Checker, VerdictNamesWhatHoldsTheContractBack) {
    const std::vector<std::pair<TCaptureRecord, std::string>> cases = {
        {RealCapture("negotiation-20v.pdw"), "20.0V 3.25A (65W) in force: the most the source offers"},
        {Negotiated({}), "20.0V 3.00A (60W) in force: source offers 20V 3.25A (65W), the sink chose less"},
        {[] {
             Line line;
             line.At(1).Send(From::Sink, T::SinkCapabilities,
                             {sim::FixedPdo(5000, 3000, true), sim::FixedPdo(20000, 3000, false)});
             Negotiate(line.After(5), {});
             return line.Record();
         }(),
         "20.0V 3.00A (60W) in force: source offers 20V 3.25A (65W), the sink asks for at most 60W, so the "
         "sink's "
         "needs limit it"},
        {[] {
             Line line;
             sim::CableIdentity id = sim::BenchCableIdentity();
             id.CableVdo = (id.CableVdo & ~(3u << 5)) | (1u << 5);  // 3 A
             line.At(1).Send(From::Cable, T::VendorDefined,
                             {sim::DiscoverIdentityVdmHeader(true), id.IdHeaderVdo, id.CertStatVdo,
                              id.ProductVdo, id.CableVdo});
             Negotiate(line.After(5), {});
             return line.Record();
         }(),
         "20.0V 3.00A (60W) in force: source offers 20V 3.25A (65W), the cable is rated 3A, so the cable "
         "limits it"},
        {Line().Record(), "no PD messages"},
    };
    for (const auto& [record, verdict] : cases) EXPECT_EQ(CheckCapture(record, kEnglish).Verdict, verdict);
    // The same verdict in language 0 comes out in Chinese.
    EXPECT_EQ(CheckCapture(Negotiated({}), 0).Verdict,
              "当前合约20.0V 3.00A (60W)：电源最高20V 3.25A (65W)，受电端选了较低的一档");
}

}  // namespace
}  // namespace tq
