// What a PD message means, read once: the field tables (one entry per id), the header, requests read
// as the object they point at, the contract tracker, and the checker rules that rest on them. The
// captures are made with the BMC encoder; every header and object is built from the table entries.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "capture/bmc_encoder.h"
#include "capture/capture_record.h"
#include "checker/checker.h"
#include "pd/capability_entries.h"
#include "pd/contract_tracker.h"
#include "pd/message_catalogue.h"
#include "pd/message_fields.h"
#include "pd/pd_full_decode.h"
#include "pd/power_objects.h"
#include "tests/support/pd_session.h"

namespace tq {
namespace {

using namespace tq::testing;
using T = TPdMessageType;
// Language selector passed to every CheckCapture call; the verdict and finding texts asserted
// below are the English ones.
constexpr int kEnglish = 2;

// True only when one finding matches both the severity and the rule name exactly. The same rule
// reported at another severity does not count, so an EPR warning does not satisfy a check that
// expects an EPR error.
bool Fires(const TCheckReport& report, TCheckSeverity severity, const std::string& rule) {
    for (const TCheckFinding& f : report.Findings)
        if (f.Severity == severity && f.Rule == rule) return true;
    return false;
}

// Joins every finding as a "Rule: Text" line. Assertions stream it as their failure message, so a
// failing check prints the whole report, not just the rule that was missing.
std::string Findings(const TCheckReport& report) {
    std::string text;
    for (const TCheckFinding& f : report.Findings) text += f.Rule + ": " + f.Text + "\n";
    return text;
}

// Returns a pointer into record.DecodeLists.Packets, so it is valid only while the record lives.
// Returns null when no packet of that type was decoded.
const TPdPacket* FirstOf(const TCaptureRecord& record, T type) {
    for (const TPdPacket& p : record.DecodeLists.Packets)
        if (p.Is(type)) return &p;
    return nullptr;
}

TEST(PdFieldTables, EachIdHasOneEntry) {
    // Keyed by id. emplace keeps the first entry seen, and each later entry with that id is
    // compared against it.
    std::map<std::string_view, TPdBits> seen;
    size_t fields = 0;
    for (TPdTable table : AllPdTables()) {
        for (const TPdBits& bits : table) {
            ++fields;
            SCOPED_TRACE(std::string(bits.Id));
            ASSERT_FALSE(bits.Id.empty());
            // Every id is dotted, as in "rdo.position", and only lower-case letters, digits, dots
            // and underscores are allowed.
            EXPECT_NE(bits.Id.find('.'), std::string_view::npos);
            for (char ch : bits.Id)
                EXPECT_TRUE(ch == '.' || ch == '_' || std::isdigit(ch) || std::islower(ch));
            // fresh is false when the id already came from an earlier table; that is the only path
            // into the comparisons below.
            auto [it, fresh] = seen.emplace(bits.Id, bits);
            if (fresh) continue;
            // The same id in two tables is the same entry: same bits, scale and meaning.
            const TPdBits& first = it->second;
            EXPECT_EQ(first.Name, bits.Name);
            EXPECT_EQ(first.HighBit, bits.HighBit);
            EXPECT_EQ(first.LowBit, bits.LowBit);
            EXPECT_EQ(first.Byte, bits.Byte);
            EXPECT_EQ(first.Width, bits.Width);
            EXPECT_EQ(first.Kind, bits.Kind);
            EXPECT_EQ(first.Step, bits.Step);
            // Name lists are compared by data pointer, so both tables must share one array; equal
            // contents held in two copies would fail.
            EXPECT_EQ(first.Names.data(), bits.Names.data());
        }
    }
    // Strictly greater means at least one id is counted in more than one table.
    EXPECT_GT(fields, seen.size());  // shared entries exist (the request and header fields)
    for (std::string_view id : {"rdo.position", "pdo.fixed.voltage", "apdo.avs.epr.max_voltage",
                                "vdo.cable.passive.max_vbus", "header.message_id", "ext_header.data_size"})
        EXPECT_TRUE(seen.count(id)) << id;
    // rdo.position spans bits 31..28, which is four bits, so a request can encode positions up to
    // 15 whatever the offer holds.
    EXPECT_EQ(seen.at("rdo.position").HighBit, 31);
    EXPECT_EQ(seen.at("rdo.position").LowBit, 28);
}

TEST(PdHeader, ReadOnceWithClassTypeAndRoles) {
    // Each word is a raw USB PD header. Worked example for 0x0DA6: bits 4..0 = 6 (PS_RDY), the
    // revision field holds 2, the power-role bit 8 is 1, the MessageID in bits 11..9 is 6, and the
    // object count is 0. Type number 1 reads as GoodCRC with no objects, as Source_Capabilities
    // with objects, and as Source_Capabilities_Extended when the extended bit is also set.
    struct Case {
        uint16_t word;
        int32_t sop;
        T type;
        int objects, id, side, revision;
    } cases[] = {
        {0x0DA6, kSop, T::PsRdy, 0, 6, 1, 2},
        {0x1161, kSop, T::SourceCapabilities, 1, 0, 1, 1},
        {0x81C1, kSop, T::GoodCrc, 0, 0, 1, 3},  // extended bit without objects: no extended header
        {0x91C1, kSop, T::SourceCapabilitiesExtended, 1, 0, 1, 3},
        {0x9291, kSop, T::EprSourceCapabilities, 1, 1, 0, 2},
        {0x004E, kSop, T::DataReset, 0, 0, 0, 1},
        {0x114F, kSopPrime, T::VendorDefined, 1, 0, 1, 1},
        {0x1048, kSop, T::EnterUsb, 1, 0, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        const TPdHeader h = ReadPdHeader(c.word, c.sop);
        EXPECT_EQ(h.Type, c.type);
        EXPECT_EQ(h.ObjectCount, c.objects);
        EXPECT_EQ(h.MessageId, c.id);
        EXPECT_EQ(h.Side, c.side);
        EXPECT_EQ(h.Revision, c.revision);
        // Coming from the source needs both SOP and role bit 1. The SOP' case has bit 1 set too,
        // yet it is expected not to count as the source.
        EXPECT_EQ(h.FromSource(), c.sop == kSop && c.side == 1);
    }
}

// Positions 1..13 are read with four bits; a position the offer lacks is an error, never another object.
TEST(PdRequests, PositionsReadWithFourBits) {
    // Four fixed objects, so positions 5..13 point past the end of the offer.
    const std::vector<uint32_t> offer = {Fixed(5000, 3000), Fixed(9000, 3000), Fixed(15000, 3000),
                                         Fixed(20000, 3000)};
    for (int position = 1; position <= 13; ++position) {
        SCOPED_TRACE(position);
        Line line;
        // Builds the offer, the request and a VBUS level of 5000. Every position requests 1000 mA
        // from whatever object it names.
        Contract(line, offer, FixedRdo(position, 1000), 5000);
        const TCaptureRecord record = line.Record();
        const TPdPacket* request = FirstOf(record, T::Request);
        ASSERT_NE(request, nullptr);
        // The position is read back from the four RDO bits even when it exceeds the offer; it is
        // never clamped or mapped to another object.
        EXPECT_EQ(RdoObjectPosition(request->Objects[0]), position);
        EXPECT_NE(request->Description.find(std::to_string(position) + "档"), std::string::npos);
        const TCheckReport report = CheckCapture(record, kEnglish);
        // ObjectPosition fires exactly when the position exceeds the four offered objects. In that
        // case the Contract rule must fire as well, because no object is in force.
        EXPECT_EQ(Fires(report, TCheckSeverity::Error, "ObjectPosition"), position > 4) << Findings(report);
        if (position > 4) {
            EXPECT_TRUE(Fires(report, TCheckSeverity::Error, "Contract"));
        }
    }
}

// A request reads as the kind of the object it points at: the list's description, the check tab's
// verdict and the contract for scripts.
TEST(PdRequests, ReadAsTheObjectTheyPointAt) {
    struct Case {
        const char* name;
        std::vector<uint32_t> offer;
        uint32_t rdo;
        int vbus;
        std::string description, verdictHead, kind;
        // description is the list text, verdictHead a substring of the verdict, and kind,
        // voltageMv and currentMa the contract the checker reports.
        int voltageMv, currentMa;
    } cases[] = {
        {"fixed with EPR Mode Capable", kSprOffer, FixedRdo(4, 3000, true), 20000, "请求3.00A取自4档3.00A",
         "20.0V 3.00A (60W) in force", "fixed", 20000, 3000},
        {"PPS 5.02 V 5 A",
         {Fixed(5000, 3000), Pps(3300, 11000, 5000)},
         PpsRdo(2, 5020, 5000),
         5020,
         "PPS请求2档5.02V/5.00A",
         "PPS 5.02V 5.00A",
         "pps",
         5020,
         5000},
        {"SPR AVS 15 V 3 A", kSprOffer, AvsRdo(5, 15000, 3000), 15000, "AVS请求5档15.00V/3.00A",
         "AVS 15.00V 3.00A (45W) in force", "avs", 15000, 3000},
        {"SPR AVS 18.5 V in 25 mV steps", kSprOffer, AvsRdo(5, 18500, 2000), 18500, "AVS请求5档18.50V/2.00A",
         "AVS 18.50V 2.00A", "avs", 18500, 2000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Line line;
        Contract(line, c.offer, c.rdo, c.vbus);
        const TCaptureRecord record = line.Record();
        // Dereferenced without a check: each case's Contract is expected to contain a Request.
        EXPECT_EQ(FirstOf(record, T::Request)->Description, c.description);
        const TCheckReport report = CheckCapture(record, kEnglish);
        EXPECT_EQ(report.Count(TCheckSeverity::Error), 0) << Findings(report);
        EXPECT_NE(report.Verdict.find(c.verdictHead), std::string::npos) << report.Verdict;
        ASSERT_TRUE(report.Contract);
        EXPECT_EQ(report.Contract->Kind, c.kind);
        EXPECT_EQ(report.Contract->VoltageMv, c.voltageMv);
        EXPECT_EQ(report.Contract->CurrentMa, c.currentMa);
        // None of these contracts is EPR, not even the first case, whose RDO sets EPR Mode
        // Capable. That flag alone does not make an EPR contract.
        EXPECT_FALSE(report.Contract->Epr);
    }
}

TEST(PdRequests, AvsOutsideItsRangeOrCurrent) {
    struct Case {
        uint32_t rdo;
        const char* rule;
    } cases[] = {
        {AvsRdo(5, 8000, 1000), "AVS"},   // below 9 V
        {AvsRdo(5, 21000, 1000), "AVS"},  // above 20 V
        {AvsRdo(5, 18000, 3000), "AVS"},  // 3 A above 15 V where the object gives 2.25 A
    };
    for (const Case& c : cases) {
        Line line;
        Contract(line, kSprOffer, c.rdo, 5000);
        const TCheckReport report = CheckCapture(line.Record(), kEnglish);
        EXPECT_TRUE(Fires(report, TCheckSeverity::Error, c.rule)) << Findings(report);
        // The faults must be reported under the AVS rule. They must not be reported under PPS,
        // because a request is judged by the kind of object it points at.
        EXPECT_FALSE(Fires(report, TCheckSeverity::Error, "PPS"));
    }
}

TEST(PdEpr, SessionReadsRightEverywhere) {
    // Default session: all EprSession fields keep their defaults, and the case table below changes
    // one field at a time.
    const TCaptureRecord record = EprCapture({});
    const std::vector<TPdPacket>& packets = record.DecodeLists.Packets;
    const TCheckReport report = CheckCapture(record, kEnglish);
    EXPECT_EQ(report.Count(TCheckSeverity::Error), 0) << Findings(report);
    EXPECT_EQ(report.Count(TCheckSeverity::Warning), 0) << Findings(report);
    EXPECT_NE(report.Verdict.find("EPR AVS 28.00V 5.00A (140W) in force"), std::string::npos)
        << report.Verdict;
    ASSERT_TRUE(report.Contract);
    EXPECT_EQ(report.Contract->Position, 9);
    EXPECT_EQ(report.Contract->Kind, "avs");
    EXPECT_TRUE(report.Contract->Epr);

    // The list: names by the extended and data tables, the request by its object.
    EXPECT_EQ(FirstOf(record, T::EprMode)->TypeName, "EPR Mode");
    EXPECT_EQ(FirstOf(record, T::EprMode)->Description, "Enter");
    EXPECT_EQ(FirstOf(record, T::EprSourceCapabilities)->TypeName, "EPR Source Cap");
    EXPECT_EQ(FirstOf(record, T::EprRequest)->TypeName, "EPR Request");
    EXPECT_EQ(FirstOf(record, T::EprRequest)->Description, "AVS请求9档28.00V/5.00A");
    EXPECT_EQ(FirstOf(record, T::ExtendedControl)->Description, "EPR_KeepAlive");

    // The capability list: the EPR offer, the EPR AVS object marked in force.
    const auto entries = BuildCapabilityEntries(packets);
    ASSERT_TRUE(entries);
    // Seven entries, yet the last carries position 9. ObjectPosition is the object's place in the
    // offer, not its index in this list.
    ASSERT_EQ(entries->size(), 7u);
    EXPECT_EQ(entries->back().ObjectPosition, 9);
    EXPECT_EQ(entries->back().Text, "15.00-28.00V/5.00A");
    // ObjectInForce agrees with the checker's contract position of 9.
    EXPECT_EQ(ObjectInForce(packets), 9);

    // The full decode points the request at the EPR AVS object.
    const TPdDecode decode = DecodePacketAt(packets, size_t(FirstOf(record, T::EprRequest) - packets.data()));
    const std::string text = PdDecodeText(decode);
    EXPECT_NE(text.find("Points at = EPR AVS  (PDO 9: EPR AVS 15.00-28.00 V 140 W)"), std::string::npos)
        << text;
    EXPECT_NE(text.find("Output Voltage = 28.00 V"), std::string::npos) << text;
}

TEST(PdEpr, EntryAndKeepAliveRules) {
    struct Case {
        const char* name;
        // Designated initializers set one field; the rest keep the defaults of the clean session
        // above.
        EprSession session;
        TCheckSeverity severity;
        const char* rule;
    } cases[] = {
        {"entry without an SPR contract", {.contractFirst = false}, TCheckSeverity::Error, "EPR"},
        {"entry with no cable identity", {.cable = false}, TCheckSeverity::Warning, "EPR"},
        {"keep-alive late", {.keepAliveEvery = 700}, TCheckSeverity::Error, "tSinkEPRKeepAlive"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TCheckReport report = CheckCapture(EprCapture(c.session), kEnglish);
        EXPECT_TRUE(Fires(report, c.severity, c.rule)) << Findings(report);
    }
}

// A GoodCRC whose message the capture lost: the message arrived, and MessageIDs count on from it.
TEST(PdLostFrames, OrphanGoodCrcs) {
    {  // the Request's retry was lost; its GoodCRC was captured
        Line line;
        line.Send(From::Source, T::SourceCapabilities, kSprOffer);
        // The final false leaves the Request without its usual capture, so only the GoodCRC below
        // shows that it arrived.
        line.After(2).Send(From::Sink, T::Request, {FixedRdo(2, 3000)}, false);
        // The source acknowledges MessageID 0, the Request's ID, though no Request frame with that
        // ID sits before it.
        line.After(1.2).GoodCrc(From::Source, 0);
        line.After(1.5).Send(From::Source, T::Accept);
        line.After(29).Vbus(9000);
        line.After(30).Send(From::Source, T::PsRdy);
        const TCheckReport report = CheckCapture(line.Record(), kEnglish);
        EXPECT_EQ(report.Count(TCheckSeverity::Error), 0) << Findings(report);
        EXPECT_EQ(report.Count(TCheckSeverity::Warning), 0) << Findings(report);
        // The checker must take the orphan GoodCRC as proof that the request arrived. The contract
        // then reads as position 2 at the 9000 mV VBUS, with no error or warning.
        EXPECT_NE(report.Verdict.find("9.0V 3.00A"), std::string::npos) << report.Verdict;
    }
    {  // a whole message of the sink was lost: one note, and its ID counts
        Line line;
        line.Send(From::Source, T::SourceCapabilities, kSprOffer);
        line.After(2).Send(From::Sink, T::Request, {FixedRdo(1, 3000)});
        line.After(1.5).Send(From::Source, T::Accept);
        line.After(30).Send(From::Source, T::PsRdy);
        // Acknowledges sink MessageID 1, which no captured sink message carried.
        line.After(100).GoodCrc(From::Source, 1);  // the sink's MessageID 1 went unseen
        // The sink's next message uses ID 2, continuing from the unseen ID 1. A MessageID warning
        // here would mean the orphan's ID was not counted.
        line.After(2).Send(From::Sink, T::GetSourceCap, {}, true, 2);
        const TCheckReport report = CheckCapture(line.Record(), kEnglish);
        int notes = 0;
        // Counts findings by exact text; the lost message must be noted once, not once per later
        // message.
        for (const TCheckFinding& f : report.Findings)
            notes += f.Text == "a message from SNK with MessageID 1 was not captured";
        EXPECT_EQ(notes, 1) << Findings(report);
        EXPECT_FALSE(Fires(report, TCheckSeverity::Warning, "MessageID")) << Findings(report);
        EXPECT_EQ(report.Count(TCheckSeverity::Error), 0) << Findings(report);
    }
}

// A source detached or restarted offers again with MessageID 0: a new session, no duplicate.
TEST(PdSessions, ReattachStartsOver) {
    Line line;
    Contract(line, kSprOffer, FixedRdo(2, 3000), 9000);
    line.Send(From::Sink, T::GetSourceCap);
    line.After(2000).Vbus(5000);
    // After Reset, the second Contract starts again at MessageID 0. The checker must read this as
    // a new session, not as repeated IDs.
    line.Reset();
    Contract(line, kSprOffer, FixedRdo(1, 3000), 5000);
    const TCaptureRecord record = line.Record();
    const TCheckReport report = CheckCapture(record, kEnglish);
    EXPECT_FALSE(Fires(report, TCheckSeverity::Error, "MessageID")) << Findings(report);
    EXPECT_FALSE(Fires(report, TCheckSeverity::Warning, "MessageID")) << Findings(report);
    // The verdict follows the latest session: position 1 at 5000 mV, not the earlier 9 V contract.
    EXPECT_NE(report.Verdict.find("5.0V 3.00A"), std::string::npos) << report.Verdict;
    // The tracker's session counter reads 1 after this single restart.
    EXPECT_EQ(TrackCapture(record.DecodeLists.Packets).Session(), 1);
}

TEST(PdSessions, DataResetNeedsAccept) {
    // DataResetComplete is sent in both runs. The Data_Reset error must depend only on whether an
    // Accept came between it and the Data_Reset.
    for (bool accepted : {true, false}) {
        Line line;
        Contract(line, kSprOffer, FixedRdo(1, 3000), 5000);
        line.Send(From::Sink, T::DataReset);
        if (accepted) line.After(2).Send(From::Source, T::Accept);
        line.After(20).Send(From::Source, T::DataResetComplete);
        const TCheckReport report = CheckCapture(line.Record(), kEnglish);
        EXPECT_EQ(Fires(report, TCheckSeverity::Error, "Data_Reset"), !accepted) << Findings(report);
    }
}

TEST(PdSessions, SourcePdpAgainstTheOffers) {
    for (int pdp : {18, 100}) {
        Line line;
        Contract(line, kSprOffer, FixedRdo(1, 3000), 5000);
        line.Send(From::Sink, T::GetSourceCapExtended);
        // A 25-byte extended block in which byte 23 holds the source PDP in watts; every other
        // byte is zero.
        std::vector<uint8_t> block(25, 0);
        block[23] = uint8_t(pdp);
        line.After(2).Send(From::Source, T::SourceCapabilitiesExtended, ExtendedWords(block));
        const TCheckReport report = CheckCapture(line.Record(), kEnglish);
        // The rating is checked against kSprOffer. The rule fires for 18 W and stays quiet for 100
        // W.
        EXPECT_EQ(Fires(report, TCheckSeverity::Error, "PDP"), pdp < 100) << Findings(report);
    }
}

// Every message of the control, data and extended tables gets a name in the list.
TEST(PdMessageList, NamesEveryMessage) {
    const T named[] = {T::DataReset,   T::DataResetComplete, T::GetSinkCapExtended, T::GetSourceInfo,
                       T::GetRevision, T::EnterUsb,          T::EprRequest,         T::EprMode,
                       T::SourceInfo,  T::Revision};
    for (T type : named) {
        TPdPacket packet;
        // Data messages need at least one object. The object count is what separates the classes
        // that share a type number, as in the header test.
        const bool data = PdMessageClassOf(type) == TPdMessageClass::Data;
        packet.SetHeader(Line::Header(type, From::Sink, 0, data ? 1 : 0));
        DescribeMessage(packet);
        EXPECT_FALSE(packet.TypeName.empty()) << int(type);
        EXPECT_EQ(packet.TypeName.find("Unknown"), std::string::npos);
    }
    // Every extended type number from 1 to 0x12. Each packet carries one object holding an
    // extended header built from two zero bytes.
    for (int number = 1; number <= 0x12; ++number) {
        TPdPacket packet;
        packet.SetHeader(
            Line::Header(PdMessageTypeOf(TPdMessageClass::Extended, number), From::Source, 0, 1));
        packet.Objects[0] = ExtendedWords({0, 0})[0];
        DescribeMessage(packet);
        EXPECT_FALSE(packet.TypeName.empty()) << number;
        // Extended numbers 1 and 2 must not fall back to the data-table names that share those
        // numbers.
        EXPECT_NE(packet.TypeName, "Source Cap");
        EXPECT_NE(packet.TypeName, "Request");
    }
    TPdPacket status;
    status.SetHeader(Line::Header(T::Status, From::Source, 0, 3));
    DescribeMessage(status);
    EXPECT_EQ(status.TypeName, "Status");
}

// A cable VDO reads by the SVDM version of its Discover Identity ACK.
TEST(PdCableVdo, LayoutBySvdmVersion) {
    // Passive cable current field 2 reads as 5 A under both SVDM versions; see MaxMa below.
    const uint32_t vdo = With(0, pdf::kPassiveCableCurrent, 2);
    for (int major : {0, 1}) {
        SCOPED_TRACE(major);
        // A Discover Identity ACK: SVID 0xFF00, a structured VDM, command 1 and command type 1.
        const uint32_t header =
            With(With(With(With(0, pdf::kVdmSvid, 0xFF00), pdf::kVdmType, 1), pdf::kVdmCommand, 1),
                 pdf::kVdmCommandType, 1);
        // Major 0 selects the 1.0 layout and major 1 the 2.x layout; the minor version is reported
        // only under 2.x.
        const uint32_t ack = With(header, pdf::kVdmVersionMajor, uint32_t(major));
        // Bit 4 set: "VBUS through cable" under 1.0, reserved under 2.x.
        const uint32_t cable =
            major == 0 ? (vdo | 1u << 4 | 1u << 10) : With(vdo, pdf::kPassiveCableEprCapable, 1);
        TPdPacket packet;
        packet.SopKind = kSopPrime;
        packet.SetHeader(Line::Header(T::VendorDefined, From::Cable, 0, 5));
        // The objects are the VDM header, an ID header with cable product type 3, two zero VDOs,
        // and the cable VDO at index 4.
        packet.Objects = {ack, With(0, pdf::kIdHeaderCableProductType, 3), 0, 0, cable};
        const TPdDecode decode = DecodeAllPackets(std::span<const TPdPacket>(&packet, 1))[0];
        const std::string text = PdDecodeText(decode);
        // Neither layout may flag reserved bits, so bit 4 must be read by the version that gives
        // it a meaning.
        EXPECT_EQ(text.find("reserved bits set"), std::string::npos) << text;
        EXPECT_EQ(text.find("Structured VDM Version (Minor)") != std::string::npos, major == 1) << text;
        EXPECT_EQ(text.find("VBUS Through Cable = Yes") != std::string::npos, major == 0) << text;
        EXPECT_EQ(text.find("EPR Capable = Yes") != std::string::npos, major == 1) << text;
        TCableRating rating;
        // Only the first five objects are passed, and the rating comes from the cable VDO at the
        // end. EprCapable follows the 2.x flag, and MaxMv is 20000 in both layouts.
        ASSERT_TRUE(ReadCableRating(std::span<const uint32_t>(packet.Objects.data(), 5), rating));
        EXPECT_EQ(rating.MaxMa, 5000);
        EXPECT_EQ(rating.EprCapable, major == 1);
        EXPECT_EQ(rating.MaxMv, 20000);
    }
}

// Active cables reach far: from 1000b on their latency codes are 1000, 2000 and 3000 ns.
TEST(PdCableVdo, ActiveCableLatencyReachesMicroseconds) {
    const struct {
        uint32_t Code;
        const char* Text;
    } cases[] = {{7, "Cable Latency = 7  (60-70 ns (~7 m))"},
                 {8, "Cable Latency = 8  (1000 ns (~100 m))"},
                 {9, "Cable Latency = 9  (2000 ns (~200 m))"},
                 {10, "Cable Latency = 10  (3000 ns (~300 m))"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Code);
        const uint32_t ack =
            With(With(With(With(With(0, pdf::kVdmSvid, 0xFF00), pdf::kVdmType, 1), pdf::kVdmCommand, 1),
                      pdf::kVdmCommandType, 1),
                 pdf::kVdmVersionMajor, 1);
        // The latency code sits at bit 13 of VDO1. It is shifted in raw, beside an active-cable
        // current field of 1.
        const uint32_t vdo1 = c.Code << 13 | With(0, pdf::kActiveCableCurrent, 1);
        TPdPacket packet;
        packet.SopKind = kSopPrime;
        packet.SetHeader(Line::Header(T::VendorDefined, From::Cable, 0, 6));
        // Cable product type 4 with six objects: two zero VDOs, then VDO1 at index 4 and a zero
        // VDO2 at index 5.
        packet.Objects = {ack, With(0, pdf::kIdHeaderCableProductType, 4), 0, 0, vdo1, 0};
        const std::string text = PdDecodeText(DecodeAllPackets(std::span<const TPdPacket>(&packet, 1))[0]);
        EXPECT_NE(text.find(c.Text), std::string::npos) << text;
    }
}

}  // namespace
}  // namespace tq
