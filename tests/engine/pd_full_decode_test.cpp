// The full decode on captures built by the BMC encoder: message names, every power and request object
// kind, the data objects of the other data messages, extended messages whole and in chunks, and VDMs.
#include "pd/pd_full_decode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "capture/bmc_encoder.h"
#include "pd/decoder.h"

namespace tq {
namespace {

// The sop kind given as the first member of an EncodedMessage for messages that travel as SOP'.
// The header test expects such a packet to show a Cable Plug field in place of Port Power Role.
constexpr int kSopPrimeKind = 1;

// Header of a Revision 3.x message; the source's messages carry DFP and Source.
uint16_t Header(int type, int count, bool fromSource = true, int messageId = 0, bool extended = false) {
    // Packs the fields from bit 0 up: type in bits 0-4, DFP (0x0020) and Source (0x0100), revision
    // 2 in bits 6-7 (0x0080, read as Revision 3.x), messageId in bits 9-11, count in bits 12-14,
    // Extended in bit 15. Neither messageId nor count is masked, so callers keep both at 0..7;
    // Chunks passes n % 8 for this reason. Example: Header(3, 0, true, 5) = 0x03 | 0x120 | 0x80 |
    // 0xA00 = 0x0BA3, the Accept used in the header test.
    return uint16_t(type | (fromSource ? 0x0120 : 0) | 0x0080 | messageId << 9 | count << 12 |
                    (extended ? 0x8000 : 0));
}

EncodedMessage Message(int type, std::vector<uint32_t> objects, bool fromSource = true, int sopKind = 0) {
    // A braced list is evaluated left to right, so objects.size() is read for the header count
    // before std::move empties the vector into the third member. The message ID is always 0 and
    // the message is never extended.
    return {sopKind, Header(type, int(objects.size()), fromSource), std::move(objects)};
}

// An extended message's objects: the extended header, then the bytes, padded to whole words.
EncodedMessage ExtendedMessage(int type, uint16_t extendedHeader, const std::vector<uint8_t>& bytes,
                               int messageId = 0, bool fromSource = true) {
    // The two-byte extended header goes first, low byte first, so it shares the first data object
    // with the first two data bytes.
    std::vector<uint8_t> all = {uint8_t(extendedHeader), uint8_t(extendedHeader >> 8)};
    // The header and the data bytes together must fill whole 32-bit objects; the loop below pads
    // them with zeros.
    all.insert(all.end(), bytes.begin(), bytes.end());
    while (all.size() % 4) all.push_back(0);
    std::vector<uint32_t> objects;
    // Each object is read little-endian. The top byte is cast to uint32_t before the shift because
    // a promoted int shifted left by 24 would overflow for bytes of 0x80 and above.
    for (size_t i = 0; i < all.size(); i += 4)
        objects.push_back(all[i] | all[i + 1] << 8 | all[i + 2] << 16 | uint32_t(all[i + 3]) << 24);
    // Always sent on SOP (kind 0) with the Extended bit set. The object count includes the word
    // that holds the extended header.
    return {0, Header(type, int(objects.size()), fromSource, messageId, true), objects};
}

uint16_t ChunkHeader(int chunk, int dataSize, bool request = false) {
    // Bit 15 marks the message as chunked, the chunk number sits in bits 11-14, Request Chunk is
    // bit 10, and the data size fills the low bits. Example: ChunkHeader(1, 40) = 0x8000 | 0x0800
    // | 40 = 0x8828.
    return uint16_t(0x8000 | chunk << 11 | (request ? 0x400 : 0) | dataSize);
}

// The chunks of a data block as sent: chunk n holds bytes 26n..26n+25.
std::vector<EncodedMessage> Chunks(int type, const std::vector<uint8_t>& data) {
    std::vector<EncodedMessage> chunks;
    // Each chunk carries at most 26 data bytes, which with the 2-byte extended header makes 7
    // objects. Example: 60 bytes give chunks 0, 1 and 2 holding 26, 26 and 8 bytes; 40 bytes give
    // chunks 0 and 1 holding 26 and 14.
    for (size_t at = 0, n = 0; at < data.size(); at += 26, ++n) {
        // The iterator offsets are cast to long. std::min stops the last chunk at the end of the
        // data, so no chunk reads past it.
        std::vector<uint8_t> part(data.begin() + long(at),
                                  data.begin() + long(std::min(data.size(), at + 26)));
        // Every chunk's header gives the size of the whole block, not of its own part, and chunk n
        // goes out with message ID n % 8, so IDs wrap after chunk 7.
        chunks.push_back(ExtendedMessage(type, ChunkHeader(int(n), int(data.size())), part, int(n % 8)));
    }
    return chunks;
}

EncodedMessage ChunkRequest(int type, int chunk) {
    // A Chunk Request comes from the sink (fromSource false), has data size 0 and the request bit
    // set, and carries two zero bytes so that header and padding fill exactly one object. Its
    // message ID is the chunk number it asks for.
    return ExtendedMessage(type, ChunkHeader(chunk, 0, true), {0, 0}, chunk, false);
}

EncodedMessage GoodCrc(bool fromSource, int messageId = 0) {
    // A GoodCRC is control type 1 with no objects. The caller passes the message ID of the message
    // it answers.
    return {0, Header(1, 0, fromSource, messageId), {}};
}

std::vector<TPdPacket> Packets(const std::vector<EncodedMessage>& messages) {
    // The builder's arguments are kept as they stand. An idle stretch of 2000 comes before the
    // first message and one of 400 after each message, so every message is framed by idle time in
    // the edge stream.
    CaptureBuilder builder(7, 1.0);
    builder.AddIdle(2000);
    for (const EncodedMessage& m : messages) {
        builder.AddMessage(m);
        builder.AddIdle(400);
    }
    TDecodeLists lists;
    DecodeCapture(builder.EdgeTimes(), lists);
    // One decoded packet is expected per encoded message. Tests index decodes by message position,
    // so a dropped or split packet would shift every later check.
    EXPECT_EQ(lists.Packets.size(), messages.size());
    return lists.Packets;
}

std::vector<TPdDecode> DecodeMessages(const std::vector<EncodedMessage>& messages) {
    // The whole capture is decoded in one pass. Earlier packets, such as capabilities or earlier
    // chunks, therefore shape how later ones read.
    return DecodeAllPackets(Packets(messages));
}

// The field at a path of names ("PDO 1/Voltage"); names may hold a slash themselves. Null when there
// is none.
const TPdField* Find(const std::vector<TPdField>& fields, const std::string& path) {
    // Depth first, returning the first match. A field whose name equals the whole rest of the path
    // wins before any descent, which is how names that contain a slash ("DFP_D/UFP_D Connected")
    // are found.
    for (const TPdField& field : fields) {
        if (path == field.Name) return &field;
        // Descends only where the field's name plus a slash is a prefix of the path. The rest of
        // the path after that slash is searched among the children.
        if (path.starts_with(field.Name + "/")) {
            if (const TPdField* found = Find(field.Children, path.substr(field.Name.size() + 1)))
                return found;
        }
    }
    return nullptr;
}

std::string ValueAt(const TPdDecode& decode, const std::string& path) {
    const TPdField* field = Find(decode.Fields, path);
    // A missing field gives a readable marker instead of a null dereference, so EXPECT_EQ fails
    // with the path in its message.
    return field ? field->Value : "<missing " + path + ">";
}
std::string TextAt(const TPdDecode& decode, const std::string& path) {
    const TPdField* field = Find(decode.Fields, path);
    return field ? field->Text : "<missing " + path + ">";
}

std::vector<uint8_t> Counting(size_t size) {
    std::vector<uint8_t> data(size);
    // i * 7 + 1 is truncated to a byte, so neighbouring bytes differ and chunks of the same block
    // hold different bytes. A chunk placed at the wrong offset then changes the reassembled
    // objects. Example: bytes 0, 1, 2 are 1, 8, 15.
    for (size_t i = 0; i < size; ++i) data[i] = uint8_t(i * 7 + 1);
    return data;
}

std::vector<uint32_t> Words(const std::vector<uint8_t>& data) {
    // Packs data the way ExtendedMessage does but without the extended header; a short last word
    // is left zero-filled. Example: 25 bytes give 7 words, the last holding only byte 24. Decoded
    // Objects of a complete extended message are compared against this.
    std::vector<uint32_t> words((data.size() + 3) / 4);
    for (size_t i = 0; i < data.size(); ++i) words[i / 4] |= uint32_t(data[i]) << (8 * (i % 4));
    return words;
}

// Covers every named control, data and extended message type, plus one reserved value of each
// group, all decoded in a single capture.
TEST(PdFullDecode, NamesEveryMessageAsTheStandardSpellsIt) {
    struct Case {
        EncodedMessage message;
        std::string name;
    };
    const char* const control[] = {"GoodCRC",
                                   "GotoMin",
                                   "Accept",
                                   "Reject",
                                   "Ping",
                                   "PS_RDY",
                                   "Get_Source_Cap",
                                   "Get_Sink_Cap",
                                   "DR_Swap",
                                   "PR_Swap",
                                   "VCONN_Swap",
                                   "Wait",
                                   "Soft_Reset",
                                   "Data_Reset",
                                   "Data_Reset_Complete",
                                   "Not_Supported",
                                   "Get_Source_Cap_Extended",
                                   "Get_Status",
                                   "FR_Swap",
                                   "Get_PPS_Status",
                                   "Get_Country_Codes",
                                   "Get_Sink_Cap_Extended",
                                   "Get_Source_Info",
                                   "Get_Revision"};
    std::vector<Case> cases;
    // Control types 1 to 0x18 run in order, so the name of type t is control[t - 1]. Type 0x19
    // comes right after the last named one and must read Reserved.
    for (int type = 1; type <= 0x18; ++type) cases.push_back({Message(type, {}), control[type - 1]});
    cases.push_back({Message(0x19, {}), "Reserved"});
    const std::pair<int, const char*> data[] = {
        {1, "Source_Capabilities"}, {2, "Request"},        {3, "BIST"},
        {4, "Sink_Capabilities"},   {5, "Battery_Status"}, {6, "Alert"},
        {7, "Get_Country_Info"},    {8, "Enter_USB"},      {9, "EPR_Request"},
        {10, "EPR_Mode"},           {11, "Source_Info"},   {12, "Revision"},
        {15, "Vendor_Defined"},     {13, "Reserved"}};
    // Each data message carries one object so that its count is non-zero. Type 15 is
    // Vendor_Defined and 13 stands for a reserved value.
    for (auto [type, name] : data) cases.push_back({Message(type, {0x0001912C}), name});
    const std::pair<int, const char*> extended[] = {{0x01, "Source_Capabilities_Extended"},
                                                    {0x02, "Status"},
                                                    {0x03, "Get_Battery_Cap"},
                                                    {0x04, "Get_Battery_Status"},
                                                    {0x05, "Battery_Capabilities"},
                                                    {0x06, "Get_Manufacturer_Info"},
                                                    {0x07, "Manufacturer_Info"},
                                                    {0x08, "Security_Request"},
                                                    {0x09, "Security_Response"},
                                                    {0x0A, "Firmware_Update_Request"},
                                                    {0x0B, "Firmware_Update_Response"},
                                                    {0x0C, "PPS_Status"},
                                                    {0x0D, "Country_Info"},
                                                    {0x0E, "Country_Codes"},
                                                    {0x0F, "Sink_Capabilities_Extended"},
                                                    {0x10, "Extended_Control"},
                                                    {0x11, "EPR_Source_Capabilities"},
                                                    {0x12, "EPR_Sink_Capabilities"},
                                                    {0x1E, "Vendor_Defined_Extended"},
                                                    {0x13, "Reserved"}};
    for (auto [type, name] : extended)
        cases.push_back({ExtendedMessage(type, ChunkHeader(0, 2), {1, 0}), name});

    std::vector<EncodedMessage> messages;
    for (const Case& c : cases) messages.push_back(c.message);
    const std::vector<TPdDecode> decodes = DecodeMessages(messages);
    ASSERT_EQ(decodes.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        // Each name is checked three ways: the decode's Message member, the top-level Message
        // field, and the text of the header's Message Type field.
        EXPECT_EQ(decodes[i].Message, cases[i].name);
        EXPECT_EQ(ValueAt(decodes[i], "Message"), cases[i].name);
        EXPECT_EQ(TextAt(decodes[i], "Header/Message Type"), cases[i].name);
        // The Extended flag must follow bit 15 of the header exactly, so control and data messages
        // read false and the extended ones true.
        EXPECT_EQ(decodes[i].Extended, (cases[i].message.Header & 0x8000) != 0);
    }
}

TEST(PdFullDecode, HeaderFieldsForPortsAndCablePlugs) {
    // Two hand-made headers. 0x0BA3 is traced in the Header helper. 0x1D4F has type 15, one
    // object, revision bits 01 and bit 8 set; on SOP' that bit is read as Cable Plug.
    const std::vector<TPdDecode> decodes = DecodeMessages({
        {0, 0x0BA3, {}},                        // Accept, MessageID 5, Revision 3.x, Source, DFP
        {kSopPrimeKind, 0x1D4F, {0xFF008001}},  // Vendor_Defined from a cable plug, Revision 2.0
    });
    struct Case {
        size_t packet;
        std::string path, value, text;
    };
    const Case cases[] = {
        {0, "Header/MessageID", "5", ""},
        {0, "Header/Specification Revision", "2", "Revision 3.x"},
        {0, "Header/Port Power Role", "1", "Source"},
        {0, "Header/Port Data Role", "1", "DFP"},
        {0, "Header/Extended", "No", ""},
        {0, "Header/Number of Data Objects", "0", ""},
        {1, "Header/Cable Plug", "1", "from a Cable Plug or VPD"},
        {1, "Header/Specification Revision", "1", "Revision 2.0"},
        {1, "Header/Number of Data Objects", "1", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(ValueAt(decodes[c.packet], c.path), c.value);
        EXPECT_EQ(TextAt(decodes[c.packet], c.path), c.text);
    }
    // On SOP' bit 8 is taken as Cable Plug, so the decode must not also show it as a Port Power
    // Role.
    EXPECT_EQ(Find(decodes[1].Fields, "Header/Port Power Role"), nullptr);
}

// Power objects of each kind, from a source and from a sink.
constexpr uint32_t kFixed20V5AEpr = (1u << 23) | (1u << 24) | (400u << 10) | 500u;
// Battery PDO: type bits 01, maximum voltage 420 × 50 mV = 21 V, minimum 100 × 50 mV = 5 V, power
// 400 × 250 mW = 100 W. This matches "Battery 5.00-21.00 V 100.00 W" below.
constexpr uint32_t kBattery = 0x40000000u | (420u << 20) | (100u << 10) | 400u;
// Variable PDO: type bits 10, 21 V maximum, 5 V minimum and current 300 × 10 mA = 3 A.
constexpr uint32_t kVariable = 0x80000000u | (420u << 20) | (100u << 10) | 300u;
// SPR PPS APDO with bit 27, read as PPS Power Limited. Maximum 210 × 100 mV = 21 V, minimum 33 ×
// 100 mV = 3.3 V, current 60 × 50 mA = 3 A.
constexpr uint32_t kPps = 0xC0000000u | (1u << 27) | (210u << 17) | (33u << 8) | 60u;
// EPR AVS APDO (bits 28-29 = 1): maximum 480 × 100 mV = 48 V, minimum 150 × 100 mV = 15 V, and PDP
// 140 W in the low byte.
constexpr uint32_t kEprAvs = 0xC0000000u | (1u << 28) | (480u << 17) | (150u << 8) | 140u;
// SPR AVS APDO (bits 28-29 = 2): 300 × 10 mA = 3 A for 9-15 V and 225 × 10 mA = 2.25 A for 15-20
// V.
constexpr uint32_t kSprAvs = 0xC0000000u | (2u << 28) | (300u << 10) | 225u;

// The Fixed object kFixed20V5AEpr sets bits 23 and 24 and holds 400 × 50 mV = 20 V and 500 × 10 mA
// = 5 A, which gives 0x018641F4.
TEST(PdFullDecode, PowerObjectsOfEveryKind) {
    const std::vector<TPdDecode> decodes = DecodeMessages({
        Message(1, {kFixed20V5AEpr, kBattery, kVariable, kPps, kEprAvs, kSprAvs}),
        Message(4, {kFixed20V5AEpr | (3u << 28), kBattery, kVariable, kPps & ~(1u << 27), kEprAvs, kSprAvs},
                false),
    });
    struct Case {
        size_t packet;
        std::string path, value, text;
    };
    const Case cases[] = {
        {0, "PDO 1", "0x018641F4", "Fixed 20.00 V 5.00 A"},
        {0, "PDO 1/EPR Mode Capable", "Yes", ""},
        {0, "PDO 1/Unchunked Extended Messages Supported", "Yes", ""},
        {0, "PDO 1/Dual-Role Power", "No", ""},
        {0, "PDO 1/Voltage", "20.00 V", ""},
        {0, "PDO 1/Maximum Current", "5.00 A", ""},
        {0, "PDO 1/Peak Current", "0", "peak equals the maximum current"},
        {0, "PDO 2", "0x5A419190", "Battery 5.00-21.00 V 100.00 W"},
        {0, "PDO 2/Maximum Allowable Power", "100.00 W", ""},
        {0, "PDO 3", "0x9A41912C", "Variable 5.00-21.00 V 3.00 A"},
        {0, "PDO 3/Minimum Voltage", "5.00 V", ""},
        {0, "PDO 4/APDO Type", "0", "SPR Programmable Power Supply"},
        {0, "PDO 4/PPS Power Limited", "Yes", ""},
        {0, "PDO 4", "0xC9A4213C", "SPR PPS 3.30-21.00 V 3.00 A"},
        {0, "PDO 5", "0xD3C0968C", "EPR AVS 15.00-48.00 V 140 W"},
        {0, "PDO 5/APDO Type", "1", "EPR Adjustable Voltage Supply"},
        {0, "PDO 5/PDP", "140 W", ""},
        {0, "PDO 6", "0xE004B0E1", "SPR AVS 9-15 V 3.00 A, 15-20 V 2.25 A"},
        {0, "PDO 6/Maximum Current 15–20 V", "2.25 A", ""},
        {1, "PDO 1/Higher Capability", "Yes", ""},
        {1, "PDO 1/Dual-Role Power", "Yes", ""},
        {1, "PDO 1/Fast Role Swap required USB Type-C Current", "3", "3.0 A @ 5 V"},
        {1, "PDO 1/Operational Current", "5.00 A", ""},
        {1, "PDO 2/Operational Power", "100.00 W", ""},
        {1, "PDO 3/Operational Current", "3.00 A", ""},
        {1, "PDO 4/Maximum Current", "3.00 A", ""},
        {1, "PDO 5/PDP", "140 W", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(ValueAt(decodes[c.packet], c.path), c.value);
        EXPECT_EQ(TextAt(decodes[c.packet], c.path), c.text);
    }
    // A sink's Fixed object has no EPR Mode Capable bit; a source's no Higher Capability.
    EXPECT_EQ(Find(decodes[1].Fields, "PDO 1/EPR Mode Capable"), nullptr);
    EXPECT_EQ(Find(decodes[0].Fields, "PDO 1/Higher Capability"), nullptr);
    // All six objects of the source capabilities are kept as decoded objects, whatever their kind.
    EXPECT_EQ(decodes[0].Objects.size(), 6u);
}

TEST(PdFullDecode, RequestsAreReadAsTheObjectTheyPointAt) {
    const uint32_t fixed5V = 0x0801912C;
    // The capabilities arrive third. The two requests before them show how a request reads with no
    // capabilities; the ones after are read against positions 1 to 6 in order: 5 V fixed, 20 V
    // fixed, PPS, SPR AVS, Battery and Variable.
    const std::vector<EncodedMessage> messages = {
        Message(2, {(1u << 28) | (300u << 10) | 300u}, false),  // before any capabilities
        Message(2, {(3u << 28) | (450u << 9) | 40u}, false),    // PPS-looking, before capabilities
        Message(1, {fixed5V, kFixed20V5AEpr, kPps, kSprAvs, kBattery, kVariable}),
        Message(2, {(2u << 28) | (1u << 22) | (250u << 10) | 500u}, false),
        Message(2, {(3u << 28) | (450u << 9) | 40u}, false),
        Message(2, {(4u << 28) | (600u << 9) | 60u}, false),
        Message(2, {(5u << 28) | (40u << 10) | 60u}, false),
        Message(2, {(6u << 28) | (150u << 10) | 200u}, false),
        Message(9, {(8u << 28) | (1u << 22) | (1120u << 9) | 50u, kEprAvs}, false),
    };
    // Traced values: the PPS request holds 450 × 20 mV = 9 V and 40 × 50 mA = 2 A; the SPR AVS
    // request holds 600 × 25 mV = 15 V and 60 × 50 mA = 3 A; the Battery request holds 40 and 60 ×
    // 250 mW = 10 W and 15 W.
    const std::vector<TPdDecode> decodes = DecodeMessages(messages);
    struct Case {
        size_t packet;
        std::string pointsAt, summary;
    };
    // Packet 2, the capabilities, has no case. Packet 1 reads as SPR PPS although no capabilities
    // came before it, while packet 0 falls back to Fixed.
    const Case cases[] = {
        {0, "Fixed", "position 1, 3.00 A (max 3.00 A)"},
        {1, "SPR PPS", "position 3, 9.00 V 2.00 A"},
        {3, "Fixed", "position 2, 2.50 A (max 5.00 A)"},
        {4, "SPR PPS", "position 3, 9.00 V 2.00 A"},
        {5, "SPR AVS", "position 4, 15.00 V 3.00 A"},
        {6, "Battery", "position 5, 10.00 W (max 15.00 W)"},
        {7, "Variable", "position 6, 1.50 A (max 2.00 A)"},
        {8, "EPR AVS", "position 8, 28.00 V 2.50 A"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.packet);
        EXPECT_EQ(ValueAt(decodes[c.packet], "RDO/Points at"), c.pointsAt);
        EXPECT_EQ(TextAt(decodes[c.packet], "RDO"), c.summary);
    }
    EXPECT_EQ(TextAt(decodes[0], "RDO/Points at"), "no capabilities seen before: read as Fixed");
    EXPECT_EQ(TextAt(decodes[4], "RDO/Points at"), "PDO 3: SPR PPS 3.30-21.00 V 3.00 A");
    // Bit 22 of the request at position 2 is shown as EPR Mode Capable.
    EXPECT_EQ(ValueAt(decodes[3], "RDO/EPR Mode Capable"), "Yes");
    EXPECT_EQ(ValueAt(decodes[3], "RDO/Object Position"), "2");
    // Position 8 lies beyond the six capabilities seen. The EPR_Request's second object is shown
    // as a copy of the requested PDO, and its voltage 1120 × 25 mV = 28 V and current 50 × 50 mA =
    // 2.5 A are read as AVS values.
    EXPECT_EQ(ValueAt(decodes[8], "RDO/Output Voltage"), "28.00 V");
    EXPECT_EQ(TextAt(decodes[8], "Requested PDO (copy)"), "EPR AVS 15.00-48.00 V 140 W");
    EXPECT_EQ(ValueAt(decodes[8], "Requested PDO (copy)/PDP"), "140 W");
}

TEST(PdFullDecode, DataObjectsOfTheOtherDataMessages) {
    struct Case {
        int type;
        uint32_t object;
        std::string path, value, text;
    };
    // Traced example: battery status 0x01F40600 holds 0x01F4 = 500 in its top half, shown as 50.0
    // Wh, while 0xFFFF there gives 6553.5 Wh and the unknown SOC text.
    const Case cases[] = {
        {3, 0x50000000, "BIST Data Object/BIST Mode", "5", "BIST Carrier Mode"},
        {3, 0x90000000, "BIST Data Object/BIST Mode", "9", "BIST Shared Test Mode Entry"},
        {5, 0x01F40600, "Battery Status Data Object/Battery Present Capacity", "50.0 Wh", ""},
        {5, 0x01F40600, "Battery Status Data Object/Battery Charging Status", "1", "Battery is Discharging"},
        {5, 0xFFFF0000, "Battery Status Data Object/Battery Present Capacity", "6553.5 Wh",
         "Battery's SOC unknown"},
        {6, 0x84000002, "Alert Data Object/Extended Alert Event Type", "2", "Power button press"},
        {6, 0x84000002, "Alert Data Object/Over-Current Protection event", "Yes", ""},
        {7, 0x44450000, "Country Code Data Object/Country Code", "DE", ""},
        {8, 0x2046C000, "Enter_USB Data Object/USB Mode", "2", "USB4"},
        {8, 0x2046C000, "Enter_USB Data Object/Cable Speed", "2", "USB 3.2 Gen2 and USB4 Gen2"},
        {8, 0x2046C000, "Enter_USB Data Object/Cable Current", "3", "5 A"},
        {8, 0x2046C000, "Enter_USB Data Object/DP Support", "Yes", ""},
        {10, 0x01640000, "EPR Mode Data Object/Action", "1", "Enter"},
        {10, 0x01640000, "EPR Mode Data Object/Data", "0x64", "EPR Sink Operational PDP 100 W"},
        {10, 0x04010000, "EPR Mode Data Object/Data", "0x01", "Cable not EPR Capable"},
        {10, 0x03000000, "EPR Mode Data Object/Action", "3", "Enter Succeeded"},
        {11, 0x80F0F064, "Source Info Data Object/Port Type", "1", "Guaranteed Capability Port"},
        {11, 0x80F0F064, "Source Info Data Object/Port Maximum PDP", "240 W", ""},
        {11, 0x80F0F064, "Source Info Data Object/Port Reported PDP", "100 W", ""},
        {12, 0x32120000, "Revision Message Data Object/Revision.minor", "2", ""},
        {12, 0x32120000, "Revision Message Data Object/Version.major", "1", ""},
    };
    std::vector<EncodedMessage> messages;
    // Each case becomes its own message with one object, so decode i matches case i.
    for (const Case& c : cases) messages.push_back(Message(c.type, {c.object}));
    const std::vector<TPdDecode> decodes = DecodeMessages(messages);
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].path);
        EXPECT_EQ(ValueAt(decodes[i], cases[i].path), cases[i].value);
        EXPECT_EQ(TextAt(decodes[i], cases[i].path), cases[i].text);
    }
}

TEST(PdFullDecode, ExtendedDataBlocksInOneChunk) {
    // Source_Capabilities_Extended block: VID bytes 0xAC 0x05, read little-endian as 0x05AC,
    // holdup time 3 at byte 11, byte 12 bit 0 for LPS, and 140 at byte 24 for the EPR PDP.
    std::vector<uint8_t> sourceCapsExt(25, 0);
    sourceCapsExt[0] = 0xAC, sourceCapsExt[1] = 0x05, sourceCapsExt[11] = 3, sourceCapsExt[12] = 1;
    sourceCapsExt[23] = 65, sourceCapsExt[24] = 140;
    const std::vector<uint8_t> status = {40, 0x02, 0, 0x04, 0x02, 0, 0x0B};
    // The PPS status output voltage 0x0384 = 900 × 20 mV reads 18.00 V, and 60 × 50 mA reads 3.00
    // A.
    const std::vector<uint8_t> pps = {0x84, 0x03, 60, 0x02};
    // VID 0x05AC and PID 0x1234, both low byte first, then a NUL-ended string that is shown quoted
    // without its NUL.
    const std::vector<uint8_t> manufacturer = {0xAC, 0x05, 0x34, 0x12, 'T', 'Q', '-', '7', '4', '0', 0};
    const std::vector<uint8_t> control = {3, 0};
    const std::vector<uint8_t> codes = {2, 0, 'S', 'U', 'N', 'C'};
    struct Case {
        int type;
        std::vector<uint8_t> data;
        std::string path, value, text;
    };
    const Case cases[] = {
        {0x01, sourceCapsExt, "Data Block/VID", "0x05AC", ""},
        {0x01, sourceCapsExt, "Data Block/Holdup Time", "3 ms", ""},
        {0x01, sourceCapsExt, "Data Block/Compliance: LPS compliant", "Yes", ""},
        {0x01, sourceCapsExt, "Data Block/EPR Source PDP Rating", "140 W", ""},
        {0x02, status, "Data Block/Internal Temp", "40 C", ""},
        {0x02, status, "Data Block/Present Input: External Power", "Yes", ""},
        {0x02, status, "Data Block/Event Flags: OTP", "Yes", ""},
        {0x02, status, "Data Block/Temperature Status", "1", "Normal"},
        {0x02, status, "Data Block/Power State Change: New Power State", "3", "S3"},
        {0x0C, pps, "Data Block/Output Voltage", "18.00 V", ""},
        {0x0C, pps, "Data Block/Output Current", "3.00 A", ""},
        {0x0C, pps, "Data Block/Real Time Flags: PTF", "1", "Normal"},
        {0x07, manufacturer, "Data Block/Manufacturer String", "\"TQ-740\"", ""},
        {0x07, manufacturer, "Data Block/PID", "0x1234", ""},
        {0x10, control, "Data Block/Type", "3", "EPR_KeepAlive"},
        {0x0E, codes, "Data Block/Length", "2", ""},
        {0x0E, codes, "Data Block/Country Code", "US", ""},
    };
    std::vector<EncodedMessage> messages;
    // Every block here is at most 26 bytes, so chunk 0 alone is the whole message and it must
    // decode as complete.
    for (const Case& c : cases) messages.push_back(Chunks(c.type, c.data)[0]);
    const std::vector<TPdDecode> decodes = DecodeMessages(messages);
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].path);
        EXPECT_TRUE(decodes[i].Complete);
        // DataSize comes from the chunk header, and Objects are the data bytes alone: the extended
        // header is not among them.
        EXPECT_EQ(decodes[i].DataSize, int(cases[i].data.size()));
        EXPECT_EQ(decodes[i].Objects, Words(cases[i].data));
        EXPECT_EQ(ValueAt(decodes[i], cases[i].path), cases[i].value);
        EXPECT_EQ(TextAt(decodes[i], cases[i].path), cases[i].text);
    }
}

// A conversation of chunks, answered by GoodCRCs, with or without Chunk Requests between them.
std::vector<EncodedMessage> ChunkedConversation(int type, const std::vector<uint8_t>& data, bool withRequests,
                                                const std::vector<int>& skipped = {}) {
    // Message IDs wrap with n % 8 on both sides, as Chunks numbers them. A skipped chunk drops its
    // Chunk Request and both GoodCRCs too, so no trace of it is left.
    std::vector<EncodedMessage> messages;
    const std::vector<EncodedMessage> chunks = Chunks(type, data);
    for (size_t n = 0; n < chunks.size(); ++n) {
        if (std::find(skipped.begin(), skipped.end(), int(n)) != skipped.end()) continue;
        // Chunk 0 is never requested. Each later chunk is asked for by the sink, acknowledged by
        // the source, then sent and acknowledged by the sink.
        if (withRequests && n > 0) {
            messages.push_back(ChunkRequest(type, int(n)));
            messages.push_back(GoodCrc(true, int(n) % 8));
        }
        messages.push_back(chunks[n]);
        messages.push_back(GoodCrc(false, int(n) % 8));
    }
    return messages;
}

TEST(PdFullDecode, ChunkedMessagesAreReassembledOnTheirLastChunk) {
    std::vector<uint8_t> eprCaps;
    // Ten objects make 40 bytes, two chunks of 26 and 14. Position 7 is an empty 0 object;
    // 0x0008C1F4 and 0x000B41F4 are Fixed 28 V and 36 V at 5 A (560 and 720 × 50 mV, 500 × 10 mA).
    for (uint32_t pdo : {0x0A01912Cu, 0x0002D12Cu, 0x0003C12Cu, 0x0004B12Cu, 0x000641F4u, 0xC9A4213Cu, 0u,
                         0x0008C1F4u, 0x000B41F4u, kEprAvs}) {
        for (int shift = 0; shift < 32; shift += 8) eprCaps.push_back(uint8_t(pdo >> shift));
    }
    struct Case {
        std::string name;
        int type;
        std::vector<uint8_t> data;
        bool withRequests;
    };
    const Case cases[] = {
        {"two chunks with requests", 0x11, eprCaps, true},
        {"two chunks without requests", 0x11, eprCaps, false},
        {"three chunks with requests", 0x1E, Counting(60), true},
        {"three chunks without requests", 0x1E, Counting(60), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<TPdDecode> decodes =
            DecodeMessages(ChunkedConversation(c.type, c.data, c.withRequests));
        int completed = 0;
        for (size_t i = 0; i < decodes.size(); ++i) {
            if (!decodes[i].Complete) continue;
            ++completed;
            // With or without requests, the last chunk is followed only by its GoodCRC, so
            // reassembly must happen exactly at size - 2.
            EXPECT_EQ(i, decodes.size() - 2);  // the last chunk, before its GoodCRC
            EXPECT_EQ(decodes[i].Objects, Words(c.data));
            EXPECT_EQ(ValueAt(decodes[i], "Data Block"), std::to_string(c.data.size()) + " bytes");
            EXPECT_EQ(TextAt(decodes[i], "Data Block"), "reassembled from its chunks");
            // The chunk number of the last chunk is (size - 1) / 26: 39 / 26 = 1 for 40 bytes and
            // 59 / 26 = 2 for 60.
            EXPECT_EQ(decodes[i].Chunk, int((c.data.size() - 1) / 26));
        }
        EXPECT_EQ(completed, 1);
        EXPECT_EQ(decodes[0].Chunk, 0);
        EXPECT_EQ(decodes[0].DataSize, int(c.data.size()));
        EXPECT_EQ(TextAt(decodes[0], "Chunk Data"), "decoded with the message's last chunk");
        if (c.withRequests) {
            // Index 2 is the first Chunk Request: chunk 0 and its GoodCRC come first.
            EXPECT_EQ(TextAt(decodes[2], "Extended Header"), "Chunk Request for chunk 1");
            EXPECT_EQ(ValueAt(decodes[2], "Extended Header/Request Chunk"), "Yes");
            EXPECT_FALSE(decodes[2].Complete);
        }
        for (const TPdDecode& d : decodes) EXPECT_EQ(Find(d.Fields, "Missing chunk"), nullptr);
    }
    // The reassembled EPR capabilities: PDO 8 onwards are the EPR objects; a later EPR_Request reads
    // against them.
    std::vector<EncodedMessage> messages = ChunkedConversation(0x11, eprCaps, true);
    // The request points at position 10, which only the reassembled EPR capabilities hold.
    messages.push_back(Message(2, {(10u << 28) | (300u << 10) | 500u}, false));
    const std::vector<TPdDecode> decodes = DecodeMessages(messages);
    // The last three decodes are the final chunk, its GoodCRC and the request, so size - 3 is the
    // reassembled message.
    const TPdDecode& last = decodes[decodes.size() - 3];
    EXPECT_EQ(last.Message, "EPR_Source_Capabilities");
    EXPECT_EQ(TextAt(last, "Data Block/PDO 9"), "Fixed 36.00 V 5.00 A");
    EXPECT_EQ(TextAt(last, "Data Block/PDO 7"), "empty position");
    EXPECT_EQ(TextAt(last, "Extended Header"), "chunk 1 of chunks 0-1, 40 bytes in all");
    EXPECT_EQ(TextAt(last, "Data Block/PDO 10"), "EPR AVS 15.00-48.00 V 140 W");
    EXPECT_EQ(TextAt(decodes.back(), "RDO/Points at"), "PDO 10: EPR AVS 15.00-48.00 V 140 W");
}

TEST(PdFullDecode, AMissingChunkIsSaid) {
    struct Case {
        std::string name;
        std::vector<int> skipped;
        std::string missing;
    };
    const Case cases[] = {
        {"middle chunk", {1}, "1"},
        {"first chunk", {0}, "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<TPdDecode> decodes =
            DecodeMessages(ChunkedConversation(0x1E, Counting(60), false, c.skipped));
        // As in the conversation, the last chunk sits just before its GoodCRC.
        const TPdDecode& last = decodes[decodes.size() - 2];
        EXPECT_FALSE(last.Complete);
        // Said on the first chunk after the gap.
        const TPdDecode& afterGap = decodes[2 * size_t(c.skipped[0] == 0 ? 0 : c.skipped[0])];
        EXPECT_EQ(ValueAt(afterGap, "Missing chunk"), c.missing);
        EXPECT_EQ(TextAt(last, "Incomplete"), "the message misses chunks and is not decoded");
        // An incomplete message has no data block decoded from the chunks it does hold.
        EXPECT_EQ(Find(last.Fields, "Data Block"), nullptr);
    }
    // A message cut short: the next message's first chunk says which chunk never came.
    std::vector<EncodedMessage> messages = Chunks(0x1E, Counting(60));
    messages.pop_back();
    for (const EncodedMessage& m : Chunks(0x1E, Counting(30))) messages.push_back(m);
    const std::vector<TPdDecode> decodes = DecodeMessages(messages);
    EXPECT_EQ(ValueAt(decodes[2], "Missing chunk"), "2");
    EXPECT_TRUE(decodes[3].Complete);

    // A chunk sent again after a lost GoodCRC is no gap, the first chunk included.
    std::vector<EncodedMessage> retried = Chunks(0x1E, Counting(60));
    // After both inserts the order is chunk 0, 0, 1, 1, 2. Each copy follows its original
    // directly, as a resend would.
    retried.insert(retried.begin() + 1, retried[0]);
    retried.insert(retried.begin() + 3, retried[2]);
    const std::vector<TPdDecode> again = DecodeMessages(retried);
    for (const TPdDecode& d : again) EXPECT_EQ(Find(d.Fields, "Missing chunk"), nullptr);
    // Decode 3 is the second copy of chunk 1. It is marked as repeated, not taken as a gap, and
    // the block still reassembles whole.
    EXPECT_EQ(ValueAt(again[3], "Repeated chunk"), "1");
    EXPECT_TRUE(again.back().Complete);
    EXPECT_EQ(again.back().Objects, Words(Counting(60)));
}

TEST(PdFullDecode, StructuredVdms) {
    // Discover Identity ID header: SOP product type 2 in bits 27-29, DFP product type 2 in bits
    // 23-25, connector 2 in bits 21-22 and VID 0x05AC in the low half. The expected texts below
    // read them.
    const uint32_t idHeaderPort = (1u << 31) | (2u << 27) | (1u << 26) | (2u << 23) | (2u << 21) | 0x05AC;
    // UFP VDO with version 3 in bits 29-31, device capability 0xC in bits 24-27 and highest speed
    // 2 in bits 0-2.
    const uint32_t ufpVdo = (3u << 29) | (0xCu << 24) | (1u << 7) | 2u;
    const uint32_t dfpVdo = (2u << 29) | (0x3u << 24) | 1u;
    const uint32_t idHeaderPassive = (3u << 27) | (3u << 21) | 0x05AC;
    const uint32_t passive = (1u << 28) | (2u << 18) | (1u << 17) | (1u << 13) | (3u << 9) | (2u << 5) | 2u;
    const uint32_t idHeaderActive = (4u << 27) | (3u << 21) | 0x1234;
    const uint32_t active1 = (3u << 21) | (2u << 18) | (3u << 11) | (1u << 4) | (1u << 3) | 3u;
    const uint32_t active2 = (70u << 24) | (80u << 16) | (1u << 9) | (1u << 0);
    const uint32_t idHeaderVpd = (6u << 27) | (3u << 21) | 0x1234;
    const uint32_t vpd = (1u << 14) | (10u << 7) | (5u << 1) | 1u;
    // The first message's seven objects are VDM header, ID header, cert stat, product (PID 0x5678
    // in the top half), UFP VDO, a zero pad and DFP VDO; the count of seven still fits the
    // header's three bits. The three SOP' messages carry passive cable, active cable and VPD
    // identities.
    const std::vector<EncodedMessage> messages = {
        Message(15, {0xFF00A041, idHeaderPort, 0x00001234, 0x56780100, ufpVdo, 0, dfpVdo}),
        {kSopPrimeKind, Header(15, 5, false), {0xFF00A041, idHeaderPassive, 0, 0x00010002, passive}},
        {kSopPrimeKind, Header(15, 6, false), {0xFF00A041, idHeaderActive, 0, 0x00010002, active1, active2}},
        {kSopPrimeKind, Header(15, 5, false), {0xFF00A041, idHeaderVpd, 0, 0x00010002, vpd}},
        Message(15, {0xFF00A042, 0xFF018087, 0x00000000}),
        Message(15, {0xFF01A043, 0x001C0046}),
        Message(15, {0xFF01A104}),
        Message(15, {0xFF01A146, 0x0000009A}),
        Message(15, {0xFF01A111, 0x00000406}),
        Message(15, {0x05AC0012, 0x12345678}),
    };
    // Traced headers: 0xFF00A041 has SVID 0xFF00, the structured bit 15, command type 1 (ACK) in
    // bits 6-7 and command 1. 0xFF01A104 carries object position 1 in bits 8-10. 0x05AC0012 has
    // bit 15 clear, so it reads as unstructured.
    const std::vector<TPdDecode> decodes = DecodeMessages(messages);
    struct Case {
        size_t packet;
        std::string path, value, text;
    };
    const Case cases[] = {
        {0, "VDM Header", "0xFF00A041", "Discover Identity ACK, SVID 0xFF00 (PD SID)"},
        {0, "VDM Header/Command Type", "1", "ACK"},
        {0, "VDM Header/Structured VDM Version (Major)", "1", "Version 2.x"},
        {0, "VDM Header/Structured VDM Version (Minor)", "0", "Version 2.0"},
        {0, "ID Header VDO/SOP Product Type (UFP)", "2", "PDUSB Peripheral"},
        {0, "ID Header VDO/Product Type (DFP)", "2", "PDUSB Host"},
        {0, "ID Header VDO/Connector Type", "2", "USB Type-C Receptacle"},
        {0, "ID Header VDO/USB Vendor ID", "0x05AC", ""},
        {0, "Cert Stat VDO/XID", "0x00001234", ""},
        {0, "Product VDO/USB Product ID", "0x5678", ""},
        {0, "UFP VDO/UFP VDO Version", "3", "Version 1.3"},
        {0, "UFP VDO/Device Capability", "0xC", "USB3.2 Device, USB4 Device"},
        {0, "UFP VDO/USB Highest Speed", "2", "USB 3.2/USB4 Gen2"},
        {0, "Pad", "0x00000000", ""},
        {0, "DFP VDO/Host Capability", "0x3", "USB2.0 Host, USB3.2 Host"},
        {0, "DFP VDO/Port Number", "1", ""},
        {1, "ID Header VDO/SOP' Product Type (Cable Plug/VPD)", "3", "Passive Cable"},
        {1, "Passive Cable VDO/EPR Capable", "Yes", ""},
        {1, "Passive Cable VDO/Maximum VBUS Voltage", "3", "50 V"},
        {1, "Passive Cable VDO/VBUS Current Handling Capability", "2", "5 A"},
        {1, "Passive Cable VDO/Cable Latency", "1", "<10 ns (~1 m)"},
        {1, "Passive Cable VDO/USB Highest Speed", "2", "USB 3.2/USB4 Gen2"},
        {2, "Active Cable VDO1/Cable Termination Type", "3", "Both ends Active"},
        {2, "Active Cable VDO1/SOP'' Controller Present", "Yes", ""},
        {2, "Active Cable VDO2/Maximum Operating Temperature", "70 C", ""},
        {2, "Active Cable VDO2/Active element", "1", "Active Retimer"},
        {2, "Active Cable VDO2/USB Gen", "1", "Gen 2 or higher"},
        {3, "VPD VDO/Charge Through Support", "Yes", ""},
        {3, "VPD VDO/VBUS Impedance", "0.020 Ohm", ""},
        {3, "VPD VDO/Charge Through Current Support", "1", "5 A capable"},
        {4, "SVIDs 1/SVID n", "0xFF01", "DisplayPort"},
        {4, "SVIDs 1/SVID n+1", "0x8087", "Thunderbolt 3"},
        {4, "SVIDs 2/SVID n", "0x0000", "end of list"},
        {5, "DisplayPort Capabilities/Port Capability", "2", "DFP_D-capable"},
        {5, "DisplayPort Capabilities/UFP_D Pin Assignments Supported", "0x1C", "C, D, E"},
        {6, "VDM Header", "0xFF01A104", "Enter Mode REQ, SVID 0xFF01 (DisplayPort)"},
        {6, "Mode", "1", "Object Position of the mode"},
        {7, "DisplayPort Status/HPD State", "1", "HPD_High"},
        {7, "DisplayPort Status/DFP_D/UFP_D Connected", "2", "UFP_D connected"},
        {7, "DisplayPort Status/Enabled", "Yes", ""},
        {8, "VDM Header/Command", "17", "DisplayPort Configure"},
        {8, "DisplayPort Configurations/Select Configuration", "2", "Set configuration for UFP_U as UFP_D"},
        {8, "DisplayPort Configurations/Configure UFP_U Pin Assignment", "0x04", "C"},
        {9, "VDM Header", "0x05AC0012", "Unstructured VDM, VID 0x05AC"},
        {9, "VDM Header/Vendor Use", "0x0012", ""},
        {9, "VDO 1", "0x12345678", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(ValueAt(decodes[c.packet], c.path), c.value);
        EXPECT_EQ(TextAt(decodes[c.packet], c.path), c.text);
    }
}

TEST(PdFullDecode, TextOfTheDecodeAndDecodeAtOnePacket) {
    // Three packets: source capabilities with a 5 V fixed object and kPps, the Accept 0x0BA3, and
    // a request for position 2.
    const std::vector<TPdPacket> packets = Packets({
        Message(1, {0x0A01912C, kPps}),
        {0, 0x0BA3, {}},
        Message(2, {(2u << 28) | (450u << 9) | 40u}, false),
    });
    // Each line is "name = value", with the text after two spaces in parentheses; children are
    // indented four spaces. Header fields are listed from bit 15 down to the type in bits 0-4. The
    // CRC line shows the packet's own CRC and its check.
    EXPECT_EQ(PdDecodeText(DecodePacketAt(packets, 1)),
              "Message = Accept  (Control Message)\n"
              "Header = 0x0BA3\n"
              "    Extended = No\n"
              "    Number of Data Objects = 0\n"
              "    MessageID = 5\n"
              "    Port Power Role = 1  (Source)\n"
              "    Specification Revision = 2  (Revision 3.x)\n"
              "    Port Data Role = 1  (DFP)\n"
              "    Message Type = 0x03  (Accept)\n"
              "CRC = 0x5321245D  (ok)\n");
    // One packet decoded alone reads its request against the capabilities before it.
    EXPECT_EQ(PdDecodeText(DecodePacketAt(packets, 2)), PdDecodeText(DecodeAllPackets(packets)[2]));
    // Decoded alone, packet 2 still finds packet 0's capabilities before it, so position 2
    // resolves to kPps.
    EXPECT_EQ(ValueAt(DecodePacketAt(packets, 2), "RDO/Points at"), "SPR PPS");
    // Index 3 is past the three packets; the decode then has no fields.
    EXPECT_TRUE(DecodePacketAt(packets, 3).Fields.empty());
}

}  // namespace
}  // namespace tq
