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

namespace tq {
namespace {

using sim::Sender;
constexpr int kEnglish = 2;
constexpr int32_t kTicksPerMs = 10000;

// A CC line written message by message: each message from its sender with its own MessageID counter,
// answered by a GoodCRC unless told otherwise.
class Line {
public:
    Line() { Builder.SetVbus(5000); }

    Line& At(double ms) {
        const auto tick = static_cast<int32_t>(ms * kTicksPerMs);
        if (tick > Builder.Now()) Builder.AddIdle(tick - Builder.Now());
        return *this;
    }
    Line& After(double ms) { return At(static_cast<double>(Builder.Now()) / kTicksPerMs + ms); }
    Line& Vbus(int mv) {
        Builder.SetVbus(static_cast<uint16_t>(mv));
        return *this;
    }
    // Sends and returns the message; the GoodCRC follows goodCrcGapUs later (none when negative).
    EncodedMessage Send(Sender from, int type, std::vector<uint32_t> objects = {}, double goodCrcGapUs = 60,
                        int sop = kSop) {
        EncodedMessage m = sim::MakeMessage(from, sop, type, Counter(from).Next(), std::move(objects));
        Put(m, goodCrcGapUs);
        return m;
    }
    // Sends m as it stands (a retry, a chosen MessageID, a damaged CRC).
    void Put(const EncodedMessage& m, double goodCrcGapUs = 60) {
        Builder.AddMessage(m);
        if (goodCrcGapUs < 0) return;
        After(goodCrcGapUs / 1000.0);
        const bool source = (m.Header >> 8) & 1;
        Builder.AddMessage(sim::GoodCrcFor(m, m.SopKind != kSop ? (source ? Sender::Sink : Sender::CablePlug)
                                                                : (source ? Sender::Sink : Sender::Source)));
    }
    void HardReset() {
        Builder.AddReset(kHardReset);
        Source = {};
        Sink = {};
    }
    // Preamble, SOP and a header, then symbols that are no data: nothing the decoder can read.
    void Garbage() {
        std::vector<uint8_t> symbols = {kSymSync1,     kSymSync1, kSymSync1, kSymSync2, FourBFiveB(1),
                                        FourBFiveB(2), 0,         0,         0};
        Builder.AddSymbols(symbols);
        Builder.AddIdle(200);
    }
    TCaptureRecord Record() {
        After(5);
        return BuildCaptureRecord(Builder.Stored(0));
    }

private:
    sim::MessageCounter& Counter(Sender s) {
        return s == Sender::Source ? Source : s == Sender::Sink ? Sink : Cable;
    }
    CaptureBuilder Builder{11, 1.0};
    sim::MessageCounter Source, Sink, Cable;
};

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

// Offer, Request, Accept, VBUS move, PS_RDY, then quiet.
void Negotiate(Line& line, const Negotiation& n) {
    line.Send(Sender::Source, sim::kSourceCapabilitiesMessage, n.Offer);
    line.After(n.RequestAfter).Send(Sender::Sink, sim::kRequestMessage, {n.Rdo});
    line.After(n.AcceptAfter).Send(Sender::Source, sim::kAccept);
    line.After(std::min(30.0, n.PsRdyAfter - 1)).Vbus(n.TargetMv);
    line.After(n.PsRdyAfter - std::min(30.0, n.PsRdyAfter - 1)).Send(Sender::Source, sim::kPsRdy);
    line.After(50);
}

TCaptureRecord Negotiated(const Negotiation& n) {
    Line line;
    line.At(1);
    Negotiate(line, n);
    return line.Record();
}

TCaptureRecord Bench(sim::SourceFaults faults, uint32_t rdo = sim::FixedRdo(4, 3000)) {
    return BuildCaptureRecord(sim::BenchSessionCapture(faults, rdo));
}

bool Fires(const TCheckReport& report, TCheckSeverity severity, const std::string& rule) {
    for (const TCheckFinding& f : report.Findings) {
        if (f.Severity == severity && f.Rule == rule) return true;
    }
    return false;
}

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

TEST(Checker, EachRuleFiresOnItsFault) {
    using S = TCheckSeverity;
    const std::vector<FaultCase> cases = {
        {"bad CRC on the bench's Accept", [] { return Bench({.BadCrc = true}); }, S::Error, "CRC"},
        {"bad CRC answered anyway",
         [] {
             Line line;
             EncodedMessage caps = sim::MakeMessage(Sender::Source, kSop, 1, 0, kOffer);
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
             line.At(1).Send(Sender::Source, 1, kOffer, 600);
             return line.Record();
         },
         S::Warning, "GoodCRC"},
        {"GoodCRC past tReceive",
         [] {
             Line line;
             line.At(1).Send(Sender::Sink, 2, {sim::FixedRdo(1, 1000)}, 1500);
             return line.Record();
         },
         S::Error, "GoodCRC"},
        {"four tries of a revision 3 message",
         [] {
             Line line;
             const EncodedMessage m = sim::MakeMessage(Sender::Sink, kSop, 2, 0, {sim::FixedRdo(1, 1000)});
             line.At(1);
             for (int i = 0; i < 3; ++i) line.Put(m, -1), line.After(1.1);
             line.Put(m);
             return line.Record();
         },
         S::Error, "nRetryCount"},
        {"MessageID repeated",
         [] {
             Line line;
             line.At(1).Put(sim::MakeMessage(Sender::Source, kSop, 1, 2, kOffer));
             line.After(40).Put(sim::MakeMessage(Sender::Source, kSop, 3, 2));
             return line.Record();
         },
         S::Error, "MessageID"},
        {"MessageID skips one",
         [] {
             Line line;
             line.At(1).Put(sim::MakeMessage(Sender::Source, kSop, 1, 2, kOffer));
             line.After(40).Put(sim::MakeMessage(Sender::Source, kSop, 1, 4, kOffer));
             return line.Record();
         },
         S::Warning, "MessageID"},
        {"unreadable transmission",
         [] {
             Line line;
             line.At(1).Send(Sender::Source, 1, kOffer);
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
             line.At(1).Send(Sender::Source, 1, kOffer);
             line.After(2).Send(Sender::Sink, 2, {sim::FixedRdo(3, 3000)});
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
             for (int i = 0; i < 3; ++i) line.HardReset(), line.After(900);
             return line.Record();
         },
         S::Error, "nHardResetCount"},
        {"offer never answered",
         [] {
             Line line;
             line.At(1);
             for (int i = 0; i < 51; ++i) line.Send(Sender::Source, 1, {kOffer[0]}, -1), line.After(150);
             return line.Record();
         },
         S::Warning, "nCapsCount"},
        {"PPS contract without a Request for 11 s",
         [] {
             Line line;
             line.At(1);
             Negotiate(line, {.Rdo = sim::PpsRdo(4, 9000, 2000), .TargetMv = 9000});
             line.After(11000).Send(Sender::Sink, 2, {sim::PpsRdo(4, 9000, 2000)});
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
             line.At(1).Send(Sender::CablePlug, 15,
                             {sim::DiscoverIdentityVdmHeader(true), id.IdHeaderVdo, id.CertStatVdo,
                              id.ProductVdo, id.CableVdo},
                             60, kSopPrime);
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
            const TCheckRule* rule = FindCheckRule(f.Rule);
            ASSERT_NE(rule, nullptr) << c.Name << ": " << f.Rule;
            EXPECT_GE(int(f.Severity), int(rule->Worst)) << c.Name << ": " << f.Rule;
        }
    }
}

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
        const bool verdict =
            (text >= TCheckText::NoContractSinkSilent && text <= TCheckText::ContractEnded) ||
            (text >= TCheckText::AltModeLabel && text <= TCheckText::DpLanes2Usb);
        const bool verdictPart =
            text == TCheckText::SinkNotEprCapable || text == TCheckText::CableNotEprCapable;
        const int expected = notFindings.count(text) || verdict || verdictPart ? 0 : 1;
        EXPECT_EQ(owners[text], expected) << "text " << i << ": " << CheckText(text, kEnglish);
    }
}

TEST(Checker, TextsQuoteTheirLimitsInsteadOfRetypingThem) {
    // A figure with a unit, or a bare count in brackets, typed into a text would drift from the limit
    // the rule judges by; a mark no limit answers to would reach the user as it stands.
    const std::regex retyped(
        R"((^|[^A-Za-z0-9])[0-9]+(\.[0-9]+)? ?(ms|µs|s|V|A)([^A-Za-z]|$)|[（(][0-9]+[）)])");
    const std::regex unknownMark(R"(\{[^}])");
    for (int i = 0; i < static_cast<int>(TCheckText::Count_); ++i) {
        for (int language = 0; language < 3; ++language) {
            const std::string_view pattern = CheckTextPattern(static_cast<TCheckText>(i), language);
            EXPECT_FALSE(std::regex_search(std::string(pattern), retyped)) << pattern;
            EXPECT_FALSE(std::regex_search(QuoteLimits(pattern), unknownMark)) << pattern;
        }
    }
    EXPECT_EQ(CheckText(TCheckText::PsRdyMissing, kEnglish, {"600.0"}),
              "no PS RDY within 600.0 ms after Accept (tPSTransition 550 ms)");
    EXPECT_EQ(CheckText(TCheckText::GoodCrcTooLate, 0, {"1200"}),
              "GoodCRC在消息后1200 µs才开始，发送方的tReceive（1.1 ms）已过");
    EXPECT_EQ(CheckText(TCheckText::PpsRequestGap, kEnglish, {"12000.0"}),
              "no Request for 12000.0 ms in a PPS contract, past tPPSRequest (10 s)");
}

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
    const CaptureReadResult read = ReadCaptureFile(kCapturesDir / name);
    EXPECT_TRUE(read.Ok()) << name;
    return BuildCaptureRecord(read.Capture);
}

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
        retriesReported |= f.Rule == "GoodCRC" && f.Severity == TCheckSeverity::Error &&
                           f.PacketIndex == 12 && f.Text == "PS RDY got no GoodCRC after 3 tries";
    }
    EXPECT_TRUE(retriesReported) << Listing(report);
    int hardResets = 0;
    for (const TCheckFinding& f : report.Findings) hardResets += f.Rule == "HardReset" ? 1 : 0;
    EXPECT_EQ(hardResets, 2) << Listing(report);
}

TEST(Checker, VerdictNamesWhatHoldsTheContractBack) {
    const std::vector<std::pair<TCaptureRecord, std::string>> cases = {
        {RealCapture("negotiation-20v.pdw"), "20.0V 3.25A (65W) in force: the most the source offers"},
        {Negotiated({}), "20.0V 3.00A (60W) in force: source offers 20V 3.25A (65W), the sink chose less"},
        {[] {
             Line line;
             line.At(1).Send(Sender::Sink, 4,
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
             line.At(1).Send(Sender::CablePlug, 15,
                             {sim::DiscoverIdentityVdmHeader(true), id.IdHeaderVdo, id.CertStatVdo,
                              id.ProductVdo, id.CableVdo},
                             60, kSopPrime);
             Negotiate(line.After(5), {});
             return line.Record();
         }(),
         "20.0V 3.00A (60W) in force: source offers 20V 3.25A (65W), the cable is rated 3A, so the cable "
         "limits it"},
        {Line().Record(), "no PD messages"},
    };
    for (const auto& [record, verdict] : cases) EXPECT_EQ(CheckCapture(record, kEnglish).Verdict, verdict);
    EXPECT_EQ(CheckCapture(Negotiated({}), 0).Verdict,
              "当前合约20.0V 3.00A (60W)：电源最高20V 3.25A (65W)，受电端选了较低的一档");
}

}  // namespace
}  // namespace tq
