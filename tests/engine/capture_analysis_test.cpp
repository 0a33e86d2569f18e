// The capture's analysis on the patterns of real traffic, one session each (made with the BMC
// encoder): what arrived and what proves it, where a session restarts, which contract is in force;
// and what the checker says about each pattern.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "checker/checker.h"
#include "tests/support/pd_session.h"

namespace tq {
namespace {

using namespace tq::testing;
using T = TPdMessageType;
using S = TCheckSeverity;
constexpr int kEnglish = 2;

const std::vector<uint32_t> kFourObjects = {Fixed(5000, 3000), Fixed(9000, 3000), Fixed(15000, 3000),
                                            Fixed(20000, 3250)};

// A cable discovery answered by the cable, then a 9 V contract: the port's and the cable's counters
// stand at 1 on SOP', the source's at 3 and the sink's at 1 on SOP.
void DiscoverAndContract(Line& line, const std::vector<uint32_t>& offer) {
    line.Send(From::Port, T::VendorDefined, {DiscoverIdentityRequest()});
    line.After(0.5).Send(From::Cable, T::VendorDefined, CableIdentityAck());
    line.After(2);
    Contract(line, offer, FixedRdo(2, 3000), 9000);
}

// The port restarts: Discover Identity with MessageID 0 in another revision, the cable's fresh ACK, a
// different offer with MessageID 0 and a new contract.
TCaptureRecord Restart(double gapMs) {
    Line line;
    DiscoverAndContract(line, kFourObjects);
    line.After(gapMs);
    line.Reset();
    line.Revision = 1;
    DiscoverAndContract(line, kSprOffer);
    return line.Record();
}

// A request whose GoodCRC the capture lost; then what the case says.
TCaptureRecord LostRequestAck(const std::function<void(Line&)>& after) {
    Line line;
    line.Send(From::Source, T::SourceCapabilities, kFourObjects);
    line.After(2).Send(From::Sink, T::Request, {FixedRdo(2, 3000)}, false);
    after(line);
    line.After(100);
    return line.Record();
}

// The source's Accept (MessageID 1) and its GoodCRC were lost: only the sink's GoodCRC for it is left.
void LostAcceptThenPsRdy(Line& line) {
    line.After(0.2).GoodCrc(From::Sink, 1);
    line.After(30).Vbus(9000).After(257).Send(From::Source, T::PsRdy, {}, true, 2);
}

// Discover Identity that no cable plug answers: the tries of one attempt 1 ms apart (same MessageID),
// attempts spacedMs further apart (each with the next MessageID).
TCaptureRecord UnansweredDiscovery(int attempts, int tries, double spacedMs) {
    Line line;
    for (int a = 0; a < attempts; ++a) {
        for (int t = 0; t < tries; ++t) {
            line.Send(From::Port, T::VendorDefined, {DiscoverIdentityRequest()}, false, a & 7);
        }
        line.After(spacedMs);
    }
    Contract(line, kFourObjects, FixedRdo(2, 3000), 9000);
    return line.Record();
}

// EPR entry as the standard orders it: the cable's Discover Identity between Enter Acknowledged and
// Enter Succeeded.
TCaptureRecord EprEntryWithCableDiscovery() {
    Line line;
    Contract(line, kSprOffer, FixedRdo(4, 3000, true), 20000);
    line.Send(From::Sink, T::EprMode, {EprMode(TEprModeAction::Enter, 140)});
    line.After(2).Send(From::Source, T::EprMode, {EprMode(TEprModeAction::EnterAcknowledged)});
    line.After(5).Send(From::Port, T::VendorDefined, {DiscoverIdentityRequest()});
    line.After(0.5).Send(From::Cable, T::VendorDefined, CableIdentityAck());
    line.After(100).Send(From::Source, T::EprMode, {EprMode(TEprModeAction::EnterSucceeded)});
    line.After(200);
    return line.Record();
}

TCaptureRecord RequestForObjectNeverOffered() {
    Line line;
    Contract(line, kFourObjects, FixedRdo(9, 3000), 5000);
    return line.Record();
}

TCaptureRecord SinkNeverAnswers(int offers) {
    Line line;
    for (int i = 0; i < offers; ++i) {
        line.Send(From::Source, T::SourceCapabilities, kFourObjects, false);
        line.After(150);
    }
    return line.Record();
}

TCaptureRecord ContractThenHardReset() {
    Line line;
    Contract(line, kFourObjects, FixedRdo(2, 3000), 9000);
    line.After(20).HardReset();
    line.After(30);
    return line.Record();
}

struct SessionCase {
    const char* Name;
    std::function<TCaptureRecord()> Make;
    bool Errors;           // the checker finds an error
    const char* Rule;      // a finding of this rule is expected ("" for none)
    S Severity;            // ... with this severity
    const char* Verdict;   // the verdict holds this text
    int ContractPosition;  // the contract in force at the end (0: none)
};

TEST(CaptureAnalysis, EachPatternOfRealTrafficReadsRight) {
    const std::vector<SessionCase> cases = {
        {"restart on SOP' after 48 ms", [] { return Restart(48); }, false, "Session", S::Note,
         "9.0V 3.00A (27W) in force", 2},
        {"restart on SOP' after 178 ms", [] { return Restart(178); }, false, "Session", S::Note,
         "9.0V 3.00A (27W) in force", 2},
        {"lost GoodCRC and Accept, proved by the orphan GoodCRC",
         [] { return LostRequestAck(LostAcceptThenPsRdy); }, false, "GoodCRC", S::Note,
         "9.0V 3.00A (27W) in force", 2},
        {"lost GoodCRC, proved by the Accept",
         [] {
             return LostRequestAck([](Line& line) {
                 line.After(0.5).Send(From::Source, T::Accept);
                 line.After(30).Vbus(9000).After(30).Send(From::Source, T::PsRdy);
             });
         },
         false, "GoodCRC", S::Note, "9.0V 3.00A (27W) in force", 2},
        {"lost GoodCRC without proof", [] { return LostRequestAck([](Line&) {}); }, true, "GoodCRC", S::Error,
         "no contract seen", 0},
        {"Discover Identity unanswered once", [] { return UnansweredDiscovery(1, 1, 50); }, false, "eMarker",
         S::Note, "in force", 2},
        {"Discover Identity unanswered on 1 + nRetryCount tries",
         [] { return UnansweredDiscovery(1, 3, 50); }, false, "eMarker", S::Note, "in force", 2},
        {"Discover Identity attempts spaced by tDiscoverIdentity",
         [] { return UnansweredDiscovery(3, 3, 45); }, false, "eMarker", S::Note, "in force", 2},
        {"Discover Identity 68 times without spacing", [] { return UnansweredDiscovery(68, 1, 0.48); }, true,
         "tDiscoverIdentity", S::Error, "in force", 2},
        {"EPR entry with the cable discovered after Enter Acknowledged", EprEntryWithCableDiscovery, false,
         "", S::Note, "20.0V 3.00A (60W) in force", 4},
        {"accepted request for an object never offered", RequestForObjectNeverOffered, true, "ObjectPosition",
         S::Error, "no valid contract: the source accepted a request for object 9, but offers only 4", 0},
        {"sink never answers", [] { return SinkNeverAnswers(16); }, false, "", S::Note,
         "the source offered 16 times up to 20V 3.25A (65W), and no sink answered", 0},
        {"contract ended by a Hard Reset", ContractThenHardReset, false, "", S::Note,
         "no contract in force: the last one, 9.0V 3.00A (27W), ended with a Hard Reset", 0},
    };
    for (const SessionCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const TCaptureRecord record = c.Make();
        const TCheckReport report = CheckCapture(record, kEnglish);
        std::string listing = report.Verdict + "\n";
        bool ruleFound = std::string(c.Rule).empty();
        for (const TCheckFinding& f : report.Findings) {
            listing += std::string(SeverityName(f.Severity)) + " #" + std::to_string(f.PacketIndex + 1) +
                       " " + f.Rule + ": " + f.Text + "\n";
            if (f.Rule == c.Rule && f.Severity == c.Severity) ruleFound = true;
        }
        EXPECT_EQ(report.HasErrors(), c.Errors) << listing;
        EXPECT_TRUE(ruleFound) << listing;
        EXPECT_NE(report.Verdict.find(c.Verdict), std::string::npos) << listing;
        ASSERT_EQ(report.Contract.has_value(), c.ContractPosition > 0) << listing;
        if (report.Contract) {
            EXPECT_EQ(report.Contract->Position, c.ContractPosition);
        }
        // The analysis the record keeps says the same as the checker.
        const TContractAnalysis* final = record.Analysis.FinalContract();
        ASSERT_EQ(final != nullptr, c.ContractPosition > 0);
        if (final) {
            EXPECT_EQ(final->Contract.Request.Position, c.ContractPosition);
        }
    }
}

TEST(CaptureAnalysis, RestartIsASessionOfItsOwnWithItsEvidence) {
    const TCaptureRecord record = Restart(48);
    const TCaptureAnalysis& a = record.Analysis;
    ASSERT_EQ(a.Sessions.size(), 2u);
    const TSessionAnalysis& restart = a.Sessions[1];
    EXPECT_EQ(restart.Cause, TSessionCause::Restart);
    EXPECT_EQ(record.DecodeLists.Packets[size_t(restart.FirstPacket)].SopKind, kSopPrime);
    EXPECT_TRUE(restart.Evidence & kRestartNewRevision);
    EXPECT_TRUE(restart.Evidence & kRestartOnEverySop);
    // Two contracts, the first ended by the restart.
    ASSERT_EQ(a.Contracts.size(), 2u);
    EXPECT_EQ(a.Contracts[0].End, TContractEnd::NewSession);
}

TEST(CaptureAnalysis, LostAcceptIsInferredAndTheRequestDelivered) {
    const TCaptureRecord record = LostRequestAck(LostAcceptThenPsRdy);
    const std::vector<TPdPacket>& packets = record.DecodeLists.Packets;
    const TCaptureAnalysis& a = record.Analysis;
    int request = -1, orphan = -1;
    for (size_t i = 0; i < packets.size(); ++i) {
        if (packets[i].Is(T::Request)) request = int(i);
        if (a.Packets[i].Lost != TLostMessage::None) orphan = int(i);
    }
    ASSERT_GE(request, 0);
    ASSERT_GE(orphan, 0);
    EXPECT_EQ(a.Packets[size_t(request)].Delivery, TDelivery::Inferred);
    EXPECT_EQ(a.Packets[size_t(request)].Evidence, TDeliveryEvidence::PeerGoodCrc);
    EXPECT_EQ(a.Packets[size_t(request)].EvidenceIndex, orphan);
    EXPECT_EQ(a.Packets[size_t(orphan)].Lost, TLostMessage::Accept);
    EXPECT_EQ(a.Packets[size_t(orphan)].Step, TNegotiationStep::Accepted);
    EXPECT_EQ(a.Contracts.size(), 1u);
}

}  // namespace
}  // namespace tq
