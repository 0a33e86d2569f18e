/*
 * Hand-built packets and whole captures are fed to BuildAnalysisTree, and the node texts and field
 * lines it returns are checked. The tree's top-level nodes are the raw packet bytes, the header,
 * and one node per object, each with field-line children; a Discover Identity ACK also fills
 * Identity. The single-packet overload reads each object by its own bits, while the overload given
 * the packet list, the analysis and an index reads a request by the offered object it points at.
 * The field tables' bit-span labels, depth-first traversal, copy text, and TExpandedMemory's
 * carrying of expanded flags between trees are checked on their own.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <regex>
#include <string>
#include <vector>

#include "misc/number_text.h"
#include "pd/analysis_tree.h"
#include "pd/message_catalogue.h"
#include "pd/pd_full_decode.h"
#include "pd/tree_fields.h"
#include "tests/support/pd_session.h"

namespace tq {
namespace {

// Only the exact name "SOP'" maps to kSopPrime; every other string gives kSop. SetHeader receives
// the header word, and the objects fill Objects from index 0 in order. The object count the tree
// reads comes from the header: for 0x61A1, bits 14~12 are 110, which gives six objects.
TPdPacket Packet(uint16_t header, std::initializer_list<uint32_t> objects, std::string sop = "SOP") {
    TPdPacket packet;
    packet.SopKind = sop == "SOP'" ? kSopPrime : kSop;
    packet.SopName = std::move(sop);
    packet.SetHeader(header);
    int i = 0;
    for (uint32_t object : objects) packet.Objects[static_cast<size_t>(i++)] = object;
    return packet;
}

// Texts of the top-level nodes only, in order.
std::vector<std::string> TopLevelTexts(const TAnalysisTree& tree) {
    std::vector<std::string> texts;
    for (const TTreeNode& node : tree.Nodes) texts.push_back(node.Text);
    return texts;
}

// Texts of the node's direct children only.
std::vector<std::string> ChildTexts(const TTreeNode& node) {
    std::vector<std::string> texts;
    for (const TTreeNode& child : node.Children) texts.push_back(child.Text);
    return texts;
}

using Lines = std::vector<std::string>;

// Worked 0x0141: B4~0 = 1 is GoodCRC, B5 = 0 is UFP, B7~6 = 01 is PD2.0 and B8 = 1 is Source. The
// packet line lists the header bytes low byte first ("41 01"), and the copy text indents each
// child by four spaces and ends every line with CRLF.
TEST(AnalysisTree, GoodCrcCopyTextIsPacketAndHeaderWithIndentedFieldsAndCrLf) {
    const TAnalysisTree tree = BuildAnalysisTree(Packet(0x0141, {}));
    // Identity stays empty because the packet is not a Discover Identity ACK.
    EXPECT_FALSE(tree.Identity.has_value());
    EXPECT_EQ(TreeCopyText(tree.Nodes),
              "Packet = SOP 41 01\r\n"
              "Header = 0x0141 [ GoodCRC ]\r\n"
              "    Message Type : B4~0 = 0x01 [ GoodCRC ]\r\n"
              "    Port Data Role : B5 = 0 [ UFP ]\r\n"
              "    Specification Revision : B7~6 = 1 [ PD2.0 ]\r\n"
              "    Port Power Role : B8 = 1 [ Source ]\r\n"
              "    Message ID : B11~9 = 0\r\n"
              "    Number of Data Objects : B14~12 = 0\r\n"
              "    Extended : B15 = 0\r\n");
}

TEST(AnalysisTree, HeaderNamesControlAndDataMessages) {
    struct Case {
        uint16_t header;
        const char* headerLine;
    };
    // Worked 0x0DA6: B4~0 = 6 (PS RDY), B5 = 1 (DFP), B8 = 1 (Source), B11~9 = 110 = 6 and no
    // objects. 0x0059 has type 0x19, which has no control name and shows as "Unknown:19", while
    // the unnamed data type 0x0D shows empty brackets.
    const Case cases[] = {
        {0x0DA6, "Header = 0x0DA6 [ PS RDY ]"},      // control, message ID 6, DFP Source
        {0x0059, "Header = 0x0059 [ Unknown:19 ]"},  // control type without a name
        {0x1044, "Header = 0x1044 [ Sink Capabilities ]"},
        {0x104F, "Header = 0x104F [ Vendor Defined ]"},
        {0x104D, "Header = 0x104D [  ]"},         // data type without a name
        {0x81C1, "Header = 0x81C1 [ GoodCRC ]"},  // Extended set, revision 3
    };
    for (const Case& c : cases) {
        // Seven zero objects are supplied in every case, so a data header has objects whatever
        // count it states; only the header node's text is checked.
        const TAnalysisTree tree = BuildAnalysisTree(Packet(c.header, {0, 0, 0, 0, 0, 0, 0}));
        ASSERT_GE(tree.Nodes.size(), 2u);
        EXPECT_EQ(tree.Nodes[1].Text, c.headerLine);
    }
    // Header children come in a fixed order: type, data role, revision, power role, message ID,
    // object count and Extended, so [2] is the revision and [6] is Extended.
    const TTreeNode header = BuildAnalysisTree(Packet(0x81C1, {})).Nodes[1];
    EXPECT_EQ(header.Children[2].Text, "Specification Revision : B7~6 = 3 [ Reserved ]");
    EXPECT_EQ(header.Children[6].Text, "Extended : B15 = 1");
    const TTreeNode psRdy = BuildAnalysisTree(Packet(0x0DA6, {})).Nodes[1];
    EXPECT_EQ(psRdy.Children[1].Text, "Port Data Role : B5 = 1 [ DFP ]");
    EXPECT_EQ(psRdy.Children[4].Text, "Message ID : B11~9 = 6");
}

TEST(AnalysisTree, NamesComeFromTheCatalogue) {
    // The tree and the message list name data messages and VDM commands alike; only type 15 is
    // "Vendor Defined" in the tree and "VDM" in the list.
    for (int type = 0; type < 32; ++type) {
        SCOPED_TRACE(type);
        // 0x1040 | type gives a one-object data header for each type 0 to 31, and the one object
        // is a structured VDM header for type 15; DescribeMessage fills the TypeName the message
        // list uses.
        TPdPacket packet = Packet(static_cast<uint16_t>(0x1040 | type), {0x05AC8000});
        DescribeMessage(packet);
        const std::string name =
            type == PdMessageNumber(TPdMessageType::VendorDefined) ? "Vendor Defined" : packet.TypeName;
        EXPECT_EQ(HeaderMessageName(packet.Header), name);
    }
    for (int command = 0; command < 32; ++command) {
        SCOPED_TRACE(command);
        // Sets B15 (structured), SVID 0xFF00 and the command in B4~0, so each of the 32 command
        // values must name itself as VdmCommandName does.
        const uint32_t vdmHeader = 0xFF008000u | static_cast<uint32_t>(command);
        const TAnalysisTree tree = BuildAnalysisTree(Packet(0x104F, {vdmHeader}));
        // Three nodes: the packet, the header and the VDM header object.
        ASSERT_EQ(tree.Nodes.size(), 3u);
        const std::string& line = tree.Nodes[2].Children[0].Text;
        EXPECT_EQ(line.substr(line.find('[')), "[ " + std::string(VdmCommandName(command)) + " ]");
    }
}

TEST(AnalysisTree, SourceCapabilitiesFixedAndProgrammableObjects) {
    // The 65 W source of the negotiation capture with a programmable object in sixth place.
    const TAnalysisTree tree = BuildAnalysisTree(
        Packet(0x61A1, {0x0801912C, 0x0002D12C, 0x0003C12C, 0x0004B12C, 0x00064145, 0xC1402141}));
    // Worked first object 0x0801912C: B9~0 = 0x12C = 300 × 10 mA = 3.00 A, and B19~10 = 0x064 =
    // 100 × 50 mV = 5.00 V. In the sixth object 0xC1402141, B31~30 = 3 marks an APDO, and it reads
    // 0x21 = 33 × 100 mV up to 0xA0 = 160 × 100 mV at 0x41 = 65 × 50 mA.
    EXPECT_EQ(
        TopLevelTexts(tree),
        (Lines{"Packet = SOP A1 61 2C 91 01 08 2C D1 02 00 2C C1 03 00 2C B1 04 00 45 41 06 00 41 21 40 C1",
               "Header = 0x61A1 [ Source Cap ]", "Objects:[ 0 ] = 0x0801912C [ Fixed supply ]5.00V/3.00A",
               "Objects:[ 1 ] = 0x0002D12C [ Fixed supply ]9.00V/3.00A",
               "Objects:[ 2 ] = 0x0003C12C [ Fixed supply ]12.00V/3.00A",
               "Objects:[ 3 ] = 0x0004B12C [ Fixed supply ]15.00V/3.00A",
               "Objects:[ 4 ] = 0x00064145 [ Fixed supply ]20.00V/3.25A",
               "Objects:[ 5 ] = 0xC1402141 [APDO / PPS ]3.300-16.00V/3.25A"}));
    EXPECT_EQ(ChildTexts(tree.Nodes[1]),
              (Lines{"Message Type : B4~0 = 0x01 [ Source Cap ]", "Port Data Role : B5 = 1 [ DFP ]",
                     "Specification Revision : B7~6 = 2 [ PD3.0 ]", "Port Power Role : B8 = 1 [ Source ]",
                     "Message ID : B11~9 = 0", "Number of Data Objects : B14~12 = 6", "Extended : B15 = 0"}));
    // Nodes[2] is Objects[0]; Nodes[7] is Objects[5], since two nodes come before the objects.
    EXPECT_EQ(ChildTexts(tree.Nodes[2]),
              (Lines{"Maximum Current : B9~0 = 0x12C [ 300 * 10mA = 3.00A ]",
                     "Voltage : B19~10 = 0x064 [ 100 * 50mV = 5.00V ]", "Peak Current : B21~20 = 0",
                     "Reserved : B23~22 = 0", "Unchunked Extended Messages Supported : B24 = 0",
                     "Dual-Role Data : B25 = 0", "USB Communications Capable : B26 = 0",
                     "Unconstrained Power : B27 = 1", "USB Suspend Supported : B28 = 0",
                     "Dual-Role Power : B29 = 0", "Power Data Object Type : B31~30 = 0 [ Fixed supply ]"}));
    EXPECT_EQ(ChildTexts(tree.Nodes[7]),
              (Lines{"Maximum Current : B6~0 = 0x41 [ 65 * 50mA = 3.25A ]", "Reserved : B7 = 0",
                     "Minimum Voltage : B15~8 = 0x21 [ 33 * 100mV = 3.30V ]", "Reserved : B16 = 0",
                     "Maximum Voltage : B24~17 = 0xA0 [ 160 * 100mV = 16.00V ]", "Reserved : B27~25 = 0",
                     "APDO Type : B29~28 = 0 [ Programmable Power Supply ]",
                     "Power Data Object Type : B31~30 = 3 [APDO ]"}));
}

TEST(AnalysisTree, SourceCapabilitiesSkipsBatteryAndVariableObjectsButKeepsIndices) {
    // Objects 0 and 1 carry 01 and 10 in B31~30 and get no node, so only four nodes remain, but
    // the third object keeps its own index 2 in its label.
    const TAnalysisTree tree =
        BuildAnalysisTree(Packet(0x41A1, {0x4801912C, 0x8002D12C, 0x0003C12C, 0xD1402141}));
    EXPECT_EQ(TopLevelTexts(tree).size(), 4u);
    EXPECT_EQ(tree.Nodes[2].Text, "Objects:[ 2 ] = 0x0003C12C [ Fixed supply ]12.00V/3.00A");
    // APDO type 1: an EPR AVS object, read as one (range and PDP).
    EXPECT_EQ(tree.Nodes[3].Text, "Objects:[ 3 ] = 0xD1402141 [APDO / EPR AVS ]3.300-16.00V/65.00W");
    EXPECT_EQ(tree.Nodes[3].Children[5].Text, "APDO Type : B29~28 = 1 [ EPR Adjustable Voltage Supply ]");
}

TEST(AnalysisTree, RequestIsShownAsFixedOrPps) {
    // Fixed: the negotiation capture's 20 V request (position 5, 3.25 A).
    const TAnalysisTree fixed = BuildAnalysisTree(Packet(0x1082, {0x53051545}));
    ASSERT_EQ(fixed.Nodes.size(), 3u);
    EXPECT_EQ(fixed.Nodes[2].Text, "Objects:[ 0 ] = 0x53051545 [ Fixed 3.25A ]");
    EXPECT_EQ(ChildTexts(fixed.Nodes[2]),
              (Lines{"Maximum Operating Current : B9~0 = 0x145 [ 325 * 10mA = 3.25A ]",
                     "Operating Current : B19~10 = 0x145 [ 325 * 10mA = 3.25A ]", "Reserved : B22~20 = 0",
                     "Unchunked Extended Messages Supported : B23 = 0", "No USB Suspend : B24 = 1",
                     "USB Communications Capable : B25 = 1", "Capability Mismatch : B26 = 0",
                     "Give Back Flag : B27 = 0", "Object Position : B30~28 = 5", "Reserved : B31 = 0"}));

    // PPS: position 6, 9.00 V, 2.00 A.
    const TAnalysisTree pps = BuildAnalysisTree(Packet(0x1082, {0x60038428}));
    EXPECT_EQ(pps.Nodes[2].Text, "Objects:[ 0 ] = 0x60038428 [ PPS 9.00V 2.00A ]");
    EXPECT_EQ(ChildTexts(pps.Nodes[2]),
              (Lines{"Operating Current : B6~0 = 0x28 [ 40 * 50mA = 2.00A ]", "Reserved : B8~7 = 0",
                     "Output Voltage : B19~9 = 0x1C2 [ 450 * 20mV = 9.00V ]", "Reserved : B22~20 = 0",
                     "Unchunked Extended Messages Supported : B23 = 0", "No USB Suspend : B24 = 0",
                     "USB Communications Capable : B25 = 0", "Capability Mismatch : B26 = 0",
                     "Reserved : B27 = 0", "Object Position : B30~28 = 6", "Reserved : B31 = 0"}));
}

// Objects the designed tree misread, in captures: read by the offered object a request points at
// (the designed guess only without an offer), each APDO by its type, extended messages by name.
constexpr uint32_t kFixedRequestEprCapable = 0x1144B12C;  // position 1, 3 A, EPR Mode Capable
constexpr uint32_t kSprAvsObject = 0xE007D1F4;            // SPR AVS, 5 A up to 15 V and up to 20 V

// Optionally offers a fixed 5 V object and the SPR AVS object, then sends a Request for position 1
// and a Source_Capabilities_Extended of 25 zero bytes, each spaced with After(2). With the offer,
// the request points at the fixed object; without it, the same word must be guessed from its own
// bits.
TCaptureRecord OfferedCapture(bool offer) {
    using namespace tq::testing;
    Line line;
    if (offer) line.Send(From::Source, TPdMessageType::SourceCapabilities, {0x0801912C, kSprAvsObject});
    line.After(2).Send(From::Sink, TPdMessageType::Request, {kFixedRequestEprCapable});
    line.After(2).Send(From::Source, TPdMessageType::SourceCapabilitiesExtended,
                       ExtendedWords(std::vector<uint8_t>(25)));
    return line.Record();
}

// Index of the first packet of the given type, or -1.
int FirstOf(const TCaptureRecord& record, TPdMessageType type) {
    const std::vector<TPdPacket>& packets = record.DecodeLists.Packets;
    for (size_t i = 0; i < packets.size(); ++i)
        if (packets[i].Is(type)) return int(i);
    return -1;
}

TEST(AnalysisTree, ReadsObjectsByWhatTheCaptureOffered) {
    const TCaptureRecord offered = OfferedCapture(true);
    const TCaptureRecord unoffered = OfferedCapture(false);
    const TCaptureRecord epr = testing::EprCapture({});
    struct Case {
        const char* Name;
        const TCaptureRecord& Record;
        TPdMessageType Type;
        size_t Node;
        std::string TextEnd;
        std::string Child;  // one of the node's lines ("" for none)
    };
    using T = TPdMessageType;
    const Case cases[] = {
        {"fixed request with the EPR bit", offered, T::Request, 2, "0x1144B12C [ Fixed 3.00A ]",
         "EPR Mode Capable : B22 = 1"},
        {"SPR AVS object", offered, T::SourceCapabilities, 3,
         "0xE007D1F4 [APDO / SPR AVS ]9.000-20.00V/5.00A",
         "APDO Type : B29~28 = 2 [ SPR Adjustable Voltage Supply ]"},
        {"EPR_Request's RDO", epr, T::EprRequest, 2, " [ AVS 28.00V 5.00A ]",
         "Output Voltage : B20~9 = 0x460 [ 1120 * 25mV = 28.00V ]"},
        {"EPR_Request's copy", epr, T::EprRequest, 3, " [APDO / EPR AVS ]15.000-28.00V/140.00W",
         "PDP : B7~0 = 0x8C [ 140 * 1W = 140.00W ]"},
        {"Source_Capabilities_Extended", offered, T::SourceCapabilitiesExtended, 1, " [ Source Cap Ext ]",
         ""},
        {"EPR_Source_Capabilities", epr, T::EprSourceCapabilities, 1, " [ EPR Source Cap ]", ""},
        {"Extended_Control", epr, T::ExtendedControl, 1, " [ Extended Control ]", ""},
        {"request without an offer: the designed guess", unoffered, T::Request, 2,
         "0x1144B12C [ PPS 12.00V 2.20A ]", "Reserved : B22~20 = 4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const int index = FirstOf(c.Record, c.Type);
        ASSERT_GE(index, 0);
        // The list-and-analysis overload lets the tree read a request by the offer it points at,
        // which the single-packet overload cannot do.
        const TAnalysisTree tree = BuildAnalysisTree(c.Record.DecodeLists.Packets, c.Record.Analysis, index);
        ASSERT_GT(tree.Nodes.size(), c.Node);
        const std::string& text = tree.Nodes[c.Node].Text;
        // Only the end of the text is compared; std::min keeps the substr start within range, so a
        // text shorter than the expected end fails the comparison instead of throwing.
        EXPECT_EQ(text.substr(text.size() - std::min(text.size(), c.TextEnd.size())), c.TextEnd) << text;
        const Lines lines = ChildTexts(tree.Nodes[c.Node]);
        if (!c.Child.empty()) {
            EXPECT_NE(std::find(lines.begin(), lines.end(), c.Child), lines.end()) << c.Child;
        }
    }
}

// The message list, the full decode and the tree read each request as the same kind of object.
TEST(AnalysisTree, AgreesWithTheListAndTheFullDecodeOnEachRequest) {
    // The three records are temporaries in the braced list and live until the loop ends.
    for (const TCaptureRecord& record :
         {OfferedCapture(true), OfferedCapture(false), testing::EprCapture({})}) {
        const std::vector<TPdPacket>& packets = record.DecodeLists.Packets;
        for (size_t i = 0; i < packets.size(); ++i) {
            const TPdPacket& p = packets[i];
            if (!p.Is(TPdMessageType::Request) && !p.Is(TPdMessageType::EprRequest)) continue;
            SCOPED_TRACE(i);
            // The analysis reading gives the type of the pointed-at object, and whether the offer
            // is known at all.
            const TRequestReading reading = record.Analysis.ReadRequestAt(p, int(i));
            EXPECT_EQ(p.Description,
                      RequestDescription(p.Objects[0], reading.OfferKnown ? &reading.Pdo : nullptr));
            const TPdDecode decode = DecodePacketAt(packets, record.Analysis, i);
            const auto rdo = std::find_if(decode.Fields.begin(), decode.Fields.end(),
                                          [](const TPdField& f) { return f.Name == "RDO"; });
            ASSERT_NE(rdo, decode.Fields.end());
            // The RDO's first child in the full decode must name the same pointed-at type.
            EXPECT_EQ(rdo->Children.at(0).Value, PdoTypeName(reading.PointedAt));
            const TAnalysisTree tree = BuildAnalysisTree(packets, record.Analysis, int(i));
            const bool adjustable =
                reading.PointedAt == TPdoType::SprAvs || reading.PointedAt == TPdoType::EprAvs;
            // SPR AVS and EPR AVS both show as "AVS", SPR PPS as "PPS", and every other type as
            // "Fixed".
            const std::string kind = adjustable                              ? "AVS"
                                     : reading.PointedAt == TPdoType::SprPps ? "PPS"
                                                                             : "Fixed";
            // HexUpper with eight digits matches the object label form, such as "0x1144B12C".
            EXPECT_NE(tree.Nodes.at(2).Text.find("] = 0x" + HexUpper(p.Objects[0], 8) + " [ " + kind + " "),
                      std::string::npos)
                << tree.Nodes.at(2).Text;
        }
    }
}

// Hard Reset and Cable Reset give no nodes, whatever header they carry. Sink Capabilities and BIST
// give only the packet and header nodes, so their objects get no node of their own.
TEST(AnalysisTree, ResetsAndMessagesWithoutObjectNodes) {
    TPdPacket reset;
    reset.SopKind = kHardReset;
    reset.Header = 0x51A1;  // ignored for resets
    EXPECT_TRUE(BuildAnalysisTree(reset).Nodes.empty());
    reset.SopKind = kCableReset;
    EXPECT_TRUE(BuildAnalysisTree(reset).Nodes.empty());
    EXPECT_EQ(BuildAnalysisTree(Packet(0x1044, {0x0001912C})).Nodes.size(), 2u);  // Sink Capabilities
    EXPECT_EQ(BuildAnalysisTree(Packet(0x1043, {0x50000000})).Nodes.size(), 2u);  // BIST
}

// A cable's answer to Discover Identity over SOP': SVID 0xFF00, structured VDM 2.0, ACK.
constexpr uint32_t kDiscoverIdentityAck = 0xFF00A041;
// 0x18 in the top byte puts 3 in B29~27 (the product type line reads 3), and the vendor id 0x05AC
// sits in B15~0.
constexpr uint32_t kIdHeader = 0x180005AC;  // passive cable, vendor 0x05AC
constexpr uint32_t kCertStat = 0x00000123;
constexpr uint32_t kProduct = 0x12340100;
constexpr uint32_t kCable = 0x12082052;  // HW 1, FW 2, Type-C, <10ns, 5 A, VBUS through, Gen1 and Gen2

TEST(AnalysisTree, DiscoverIdentityAckShowsIdentityObjectsAndHandsThemToTheEMarkerWindow) {
    // 0x508F states five objects and is sent on SOP', so the tree shows all five and hands the
    // four identity objects after the header to Identity.
    const TAnalysisTree tree = BuildAnalysisTree(
        Packet(0x508F, {kDiscoverIdentityAck, kIdHeader, kCertStat, kProduct, kCable}, "SOP'"));
    EXPECT_EQ(
        TopLevelTexts(tree),
        (Lines{"Packet = SOP' 8F 50 41 A0 00 FF AC 05 00 18 23 01 00 00 00 01 34 12 52 20 08 12",
               "Header = 0x508F [ Vendor Defined ]", "Objects:[ 0 ] = 0xFF00A041 [ Structured VDM Header ]",
               "Objects:[ 1 ] = 0x180005AC [ ID Header VDO ]", "Objects:[ 2 ] = 0x00000123 [ Cert Stat VDO ]",
               "Objects:[ 3 ] = 0x12340100 [ Product VDO ]", "Objects:[ 4 ] = 0x12082052 [ Cable VDO ]"}));
    EXPECT_EQ(ChildTexts(tree.Nodes[2]),
              (Lines{"Command : B4~0 = 0x01 [ Discover Identity ]", "Reserved1 : B5 = 0x0",
                     "Command Type : B7~6 = 0x1 [ ACK ]", "Object Position : B10~8 = 0x0",
                     "Reserved2 : B12~11 = 0x0", "Structured VDMVersion : B14~13 = 0x1 [ 2.0 ]",
                     "VDM Type : B15 = 1 [ Structured VDM Header ]", "SVID : B31~16 = 0xFF00 [  ]"}));
    EXPECT_EQ(ChildTexts(tree.Nodes[3]),
              (Lines{"USB Vendor ID : B15~0 = 0x05AC [ Apple Inc ]", "Reserved : B25~16 = 0x000",
                     "Modal Opertion Supported : B26 = 0", "Product_Type : B29~27 = 3",
                     "Data Capable as USB Device : B30 = 0", "Data Capable as USB Host : B31 = 0"}));
    EXPECT_EQ(ChildTexts(tree.Nodes[4]), (Lines{"XID : B31~0 = 0x00000123"}));
    EXPECT_EQ(ChildTexts(tree.Nodes[5]),
              (Lines{"Device Version : B15~0 = 0x0100", "Product ID : B31~16 = 0x1234"}));
    EXPECT_EQ(ChildTexts(tree.Nodes[6]),
              (Lines{"USB SuperSpeed Signaling Support : B2~0 = 2 [ Gen1 and Gen2 ]",
                     "SOP\u201D Controller Present? : B3 = 0 [ No ]", "VBUS Through Cable : B4 = 1 [ Yes ]",
                     "VBUS Current Handling Capability : B6~5 = 2 [ 5.0A ]", "Reserved : B8~7 = 0",
                     "Maximum VBUS Voltage : B10~9 = 0 [ 20V ]",
                     "Cable Termination Type : B12~11 = 0 [ VCONN not required ]",
                     "Cable Latency : B16~13 = 0x1 [ <10ns (~1m) ]", "Reserved : B17 = 0",
                     "Type-C plug to Type-C/Captive : B19~18 = 2 [ USB Type-C ]", "Reserved : B20 = 0",
                     "VDO Version : B23~21 = 0 [ Version 1.0 ]", "Firmware Version: B27~24 = 0x2",
                     "HW Version: B31~28 = 0x1"}));
    ASSERT_TRUE(tree.Identity.has_value());
    // Compared with designated initializers, so any member not named must keep its default value.
    EXPECT_EQ(*tree.Identity, (TIdentityData{.IdHeaderVdo = kIdHeader,
                                             .CertStatVdo = kCertStat,
                                             .ProductVdo = kProduct,
                                             .CableVdo = kCable,
                                             .HasCableVdo = true}));
}

TEST(AnalysisTree, VdmVariants) {
    struct Case {
        const char* what;
        TPdPacket packet;
        size_t topLevelNodes;
        bool opensEMarker;
        bool hasCableVdo;
        std::string lastTopLevel;
    };
    // A header of 0x708F states seven objects, yet the tree stops at the Cable VDO with seven
    // nodes. NAK, BUSY and unstructured headers get a plain object node, and only structured
    // Discover Identity ACKs fill Identity, even when the ACK has no identity objects.
    const Case cases[] = {
        {"ACK without Cable VDO", Packet(0x408F, {kDiscoverIdentityAck, kIdHeader, kCertStat, kProduct}), 6,
         true, false, "Objects:[ 3 ] = 0x12340100 [ Product VDO ]"},
        {"ACK with seven objects",
         Packet(0x708F, {kDiscoverIdentityAck, kIdHeader, kCertStat, kProduct, kCable, 7, 8}), 7, true, true,
         "Objects:[ 4 ] = 0x12082052 [ Cable VDO ]"},
        {"ACK with the header only", Packet(0x108F, {kDiscoverIdentityAck}), 3, true, false,
         "Objects:[ 0 ] = 0xFF00A041 [ Structured VDM Header ]"},
        {"request", Packet(0x108F, {0xFF00A001}), 3, false, false,
         "Objects:[ 0 ] = 0xFF00A001 [ Structured VDM Header ]"},
        {"NAK", Packet(0x208F, {0xFF00A081, 0x12345678}), 4, false, false, "Objects:[ 1 ] = 0x12345678"},
        {"BUSY", Packet(0x208F, {0xFF00A0C1, 0xABCDEF01}), 4, false, false, "Objects:[ 1 ] = 0xABCDEF01"},
        {"unstructured", Packet(0x208F, {0x05AC0001, 0x00000002}), 4, false, false,
         "Objects:[ 1 ] = 0x00000002"},
    };
    for (const Case& c : cases) {
        const TAnalysisTree tree = BuildAnalysisTree(c.packet);
        ASSERT_EQ(tree.Nodes.size(), c.topLevelNodes) << c.what;
        EXPECT_EQ(tree.Nodes.back().Text, c.lastTopLevel) << c.what;
        EXPECT_EQ(tree.Identity.has_value(), c.opensEMarker) << c.what;
        EXPECT_EQ(tree.Identity && tree.Identity->HasCableVdo, c.hasCableVdo) << c.what;
        // For non-identity cases with more than three nodes, the last object is shown as a raw
        // value with no field lines.
        const bool plainObjectLast = !c.opensEMarker && tree.Nodes.size() > 3;
        EXPECT_TRUE(!plainObjectLast || tree.Nodes.back().Children.empty()) << c.what;
    }
    const TAnalysisTree headerOnly = BuildAnalysisTree(Packet(0x108F, {kDiscoverIdentityAck}));
    // A header-only ACK fills Identity, but every member keeps its default.
    EXPECT_EQ(*headerOnly.Identity, TIdentityData{});
}

TEST(AnalysisTree, VdmHeaderLinesByValue) {
    struct Case {
        uint32_t vdmHeader;
        size_t child;
        const char* line;
    };
    // Worked 0x05AC9F23: 0x9F23 has B15 = 1, B12~11 = 11 = 3, B10~8 = 111 = 7 and B5 = 1.
    // 0x05AC0001 has B15 = 0, so it gets the three unstructured lines instead of the structured
    // ones.
    const Case cases[] = {
        {0x05AC0001, 0, "Vendor Use : B14~0 = 0x0001"},
        {0x05AC0001, 1, "VDM Type : B15 = 0 [ Unstructured VDM Header ]"},
        {0x05AC0001, 2, "VID : B31~16 = 0x05AC [ Apple Inc ]"},
        {0x12347FFF, 0, "Vendor Use : B14~0 = 0x7FFF"},
        {0x12347FFF, 2, "VID : B31~16 = 0x1234"},
        {0x05AC8009, 0, "Command : B4~0 = 0x09 [ Reserved ]"},
        {0x05AC8014, 0, "Command : B4~0 = 0x14 [ SVID Specific Commands ]"},
        {0x05AC8006, 0, "Command : B4~0 = 0x06 [ Attention ]"},
        {0x05AC8000, 0, "Command : B4~0 = 0x00 [ Reserved ]"},
        {0x05AC8000, 5, "Structured VDMVersion : B14~13 = 0x0 [ 1.0 ]"},
        {0x05ACC000, 5, "Structured VDMVersion : B14~13 = 0x2 [ Reserved ]"},
        {0x05ACE000, 5, "Structured VDMVersion : B14~13 = 0x3 [ Reserved ]"},
        {0x05AC9F23, 1, "Reserved1 : B5 = 0x1"},
        {0x05AC9F23, 3, "Object Position : B10~8 = 0x7"},
        {0x05AC9F23, 4, "Reserved2 : B12~11 = 0x3"},
        {0x05AC8000, 7, "SVID : B31~16 = 0x05AC [ Apple Inc ]"},
    };
    for (const Case& c : cases) {
        const TAnalysisTree tree = BuildAnalysisTree(Packet(0x104F, {c.vdmHeader}));
        ASSERT_EQ(tree.Nodes.size(), 3u);
        // Guards the child index so a missing line fails the case instead of reading out of range.
        ASSERT_LT(c.child, tree.Nodes[2].Children.size()) << c.line;
        EXPECT_EQ(tree.Nodes[2].Children[c.child].Text, c.line);
    }
}

TEST(AnalysisTree, CableVdoNamesByValue) {
    struct Case {
        uint32_t cable;
        size_t child;
        const char* line;
    };
    const Case cases[] = {
        {0x0000000F, 0, "USB SuperSpeed Signaling Support : B2~0 = 7 [ Reserved ]"},
        {0x0000000F, 1, "SOP\u201D Controller Present? : B3 = 1 [ Yes ]"},
        {0x00000060, 3, "VBUS Current Handling Capability : B6~5 = 3 [ Reserved ]"},
        {0x00000600, 5, "Maximum VBUS Voltage : B10~9 = 3 [ 50V ]"},
        {0x00000800, 6, "Cable Termination Type : B12~11 = 1 [ VCONN required ]"},
        {0x00001000, 6, "Cable Termination Type : B12~11 = 2 [ Reserved ]"},
        {0x00000000, 7, "Cable Latency : B16~13 = 0x0 [ Reserved ]"},
        {0x00010000, 7, "Cable Latency : B16~13 = 0x8 [ > 70ns (>~7m) ]"},
        {0x00012000, 7, "Cable Latency : B16~13 = 0x9 [ Reserved ]"},
        {0x0001E000, 7, "Cable Latency : B16~13 = 0xF [ Reserved ]"},
        {0x000C0000, 9, "Type-C plug to Type-C/Captive : B19~18 = 3 [ Captive ]"},
        {0x00040000, 9, "Type-C plug to Type-C/Captive : B19~18 = 1 [ Reserved ]"},
        {0x00E00000, 11, "VDO Version : B23~21 = 7 [ Reserved ]"},
        {0xF0000000, 13, "HW Version: B31~28 = 0xF"},
    };
    for (const Case& c : cases) {
        // Every case puts the value in the fifth object of a five-object identity ACK, so Nodes[6]
        // is always the Cable VDO.
        const TAnalysisTree tree = BuildAnalysisTree(
            Packet(0x508F, {kDiscoverIdentityAck, kIdHeader, kCertStat, kProduct, c.cable}));
        ASSERT_EQ(tree.Nodes.size(), 7u);
        // Worked 0x00012000: bits 16 and 13 are set, so B16~13 = 1001 = 0x9, which is Reserved;
        // bit 16 alone gives 0x8, the longest named latency.
        EXPECT_EQ(tree.Nodes[6].Children.at(c.child).Text, c.line);
    }
}

// Every field line's label names the bits the line reads ("B9~0", "B5"), so a wrong span in a table
// shows here without a packet.
TEST(TreeFields, LabelsNameTheBitSpanTheyRead) {
    const TFieldTable tables[] = {MessageHeaderFields(),
                                  FixedPdoFields(),
                                  ApdoFields(),
                                  PpsRequestFields(),
                                  FixedRequestFields(),
                                  StructuredVdmHeaderFields(),
                                  UnstructuredVdmHeaderFields(),
                                  IdHeaderVdoFields(),
                                  CertStatVdoFields(),
                                  ProductVdoFields(),
                                  CableVdoFields()};
    // Group 1 is the high bit and group 3 the optional low bit; a single-bit label such as "B5"
    // leaves group 3 unmatched, so low equals high.
    const std::regex span(R"(B(\d+)(~(\d+))? = )");
    for (const TFieldTable& table : tables) {
        ASSERT_FALSE(table.empty());
        for (const TFieldLine& field : table) {
            const std::string label(field.Label);
            std::smatch match;
            ASSERT_TRUE(std::regex_search(label, match, span)) << label;
            const int high = std::stoi(match[1]);
            const int low = match[3].matched ? std::stoi(match[3]) : high;
            EXPECT_EQ(field.HighBit, high) << label;
            EXPECT_EQ(field.LowBit, low) << label;
            // A hex field must have enough digits for its span; B9~0 spans 10 bits, so it needs at
            // least three digits, as in "0x12C".
            if (field.Format != TFieldFormat::Decimal) {
                EXPECT_GE(field.HexDigits * 4, high - low + 1) << label;
            }
        }
    }
}

TEST(AnalysisTree, NodesAreVisitedDepthFirstWithPositionsAndDepths) {
    // Tree: a with children a1 (which holds a1x) and a2, then b; five nodes in all.
    const std::vector<TTreeNode> nodes = {{"a", {{"a1", {{"a1x", {}}}}, {"a2", {}}}}, {"b", {}}};
    std::string visited;
    // Positions count up in pre-order across the whole tree, and depth starts at 0 for the top
    // level.
    ForEachTreeNode(nodes, [&visited](const TTreeNode& node, int depth, int position) {
        visited += std::to_string(position) + ":" + std::to_string(depth) + node.Text + " ";
    });
    EXPECT_EQ(visited, "0:0a 1:1a1 2:2a1x 3:1a2 4:0b ");
    EXPECT_EQ(CountTreeNodes(nodes), 5);
    // Four spaces of indent per depth level and CRLF after every line; an empty tree gives an
    // empty string.
    EXPECT_EQ(TreeCopyText(nodes), "a\r\n    a1\r\n        a1x\r\n    a2\r\nb\r\n");
    EXPECT_EQ(TreeCopyText({}), "");
}

TEST(ExpandedMemory, CarriesExpandedPositionsToTheNextTree) {
    TExpandedMemory memory;
    EXPECT_FALSE(memory.IsExpanded(0));
    // Remember overwrites flags position by position for the length of the vector it is given;
    // positions that were never stored read as false.
    memory.Remember({false, true, false, true});  // header node and the first field line expanded
    EXPECT_TRUE(memory.IsExpanded(1));
    EXPECT_TRUE(memory.IsExpanded(3));
    EXPECT_FALSE(memory.IsExpanded(2));

    // Only positions 0 and 1 are rewritten, so position 1 goes false and position 3 stays true.
    memory.Remember({false, false});  // a smaller tree: positions past it keep their flags
    EXPECT_FALSE(memory.IsExpanded(1));
    EXPECT_TRUE(memory.IsExpanded(3));

    // Flags past the first 200 are dropped, and a negative position always reads false.
    memory.Remember(std::vector<bool>(250, true));  // only the first 200 positions are kept
    EXPECT_TRUE(memory.IsExpanded(199));
    EXPECT_FALSE(memory.IsExpanded(200));
    EXPECT_FALSE(memory.IsExpanded(-1));

    memory.Remember({});  // an emptied tree changes nothing
    // Position 0 is still true from the 250-entry call, because an empty vector rewrites nothing.
    EXPECT_TRUE(memory.IsExpanded(0));
}

}  // namespace
}  // namespace tq
