/*
 * Tests how decoded packets become the message list. That covers the row texts and colours,
 * fixed-width copy text, capability entries from the last Source Capabilities, the object in force
 * after a negotiation, and the vendor information lines. Message builds packets that are named by
 * DescribeMessage; Reset builds reset packets that carry their own name. RecordOf wraps the
 * packets with AnalyseCapture's result, and RecordFromExpected reads a capture's listed packets.
 * BuildMessageList takes packets, analysis, VBUS samples, a slot and a clicked packet index, and
 * returns titles, rows, selection and capabilities together.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "capture/capture_record.h"
#include "pd/capability_entries.h"
#include "pd/message_catalogue.h"
#include "pd/message_rows.h"
#include "pd/vendor_info.h"

namespace tq {
namespace {

// DescribeMessage runs last, after the header and objects are in place, so the names come from
// them.
TPdPacket Message(int32_t start, int32_t end, uint16_t header, std::vector<uint32_t> objects = {}) {
    TPdPacket packet;
    packet.StartTick = start;
    packet.EndTick = end;
    packet.SopName = "SOP";
    packet.SetHeader(header);
    for (size_t i = 0; i < objects.size(); ++i) packet.Objects[i] = objects[i];
    DescribeMessage(packet);
    return packet;
}

// The type name is set here because DescribeMessage leaves reset packets as it finds them.
TPdPacket Reset(int32_t start, int32_t end, TSopKind kind) {
    TPdPacket packet;
    packet.StartTick = start;
    packet.EndTick = end;
    packet.SopKind = kind;
    packet.TypeName = kind == kHardReset ? "Hard Reset" : "Cable Reset";
    return packet;
}

TCaptureRecord RecordOf(std::vector<TPdPacket> packets, std::vector<uint16_t> vbus = {}) {
    TCaptureRecord record;
    record.DecodeLists.Packets = std::move(packets);
    record.VbusSamples = std::move(vbus);
    // The reference is taken after the move, so it points at the record's own vector. The analysis
    // end is the last packet's EndTick, or 0 when there are no packets.
    const std::vector<TPdPacket>& kept = record.DecodeLists.Packets;
    record.Analysis = AnalyseCapture(kept, kept.empty() ? 0 : kept.back().EndTick);
    return record;
}

// Packets as listed in a real capture's .expected file, described by the catalogue.
TCaptureRecord RecordFromExpected(const std::string& name) {
    // A missing file yields no lines and so an empty record.
    std::ifstream in(std::string(TQ740_SOURCE_DIR) + "/captures/" + name + ".expected");
    std::vector<TPdPacket> packets;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        int index = 0;
        int32_t start = 0, end = 0;
        std::string sop, word;
        // Each line holds an index, start and end ticks and the SOP name. Reset lines stop there,
        // and other lines go on with a hex header and hex objects.
        fields >> index >> start >> end >> sop;
        if (sop == "Hard_Reset" || sop == "Cable_Reset") {
            packets.push_back(Reset(start, end, sop == "Hard_Reset" ? kHardReset : kCableReset));
            continue;
        }
        fields >> word;
        // std::stoul throws on a word that is not hex, which fails the test.
        const auto header = static_cast<uint16_t>(std::stoul(word, nullptr, 16));
        std::vector<uint32_t> objects;
        while (fields >> word) objects.push_back(static_cast<uint32_t>(std::stoul(word, nullptr, 16)));
        packets.push_back(Message(start, end, header, objects));
    }
    return RecordOf(std::move(packets));
}

// An object holding up to four characters, lowest byte first.
uint32_t Chars(std::string_view text) {
    uint32_t value = 0;
    for (size_t i = 0; i < text.size() && i < 4; ++i)
        value |= static_cast<uint32_t>(static_cast<uint8_t>(text[i])) << (8 * i);
    return value;
}

uint16_t VdmHeader(size_t objectCount) {
    // For example, VdmHeader(5) is 0x500F: the object count from bit 12 up, and type 0x0F.
    return static_cast<uint16_t>(objectCount << 12 | 0x0F);
}

std::string Blanks(size_t n) {
    return std::string(n, ' ');
}

// Times are shown in milliseconds at 10000 ticks each. The interval runs from the previous
// packet's end to this start, and for the first row from tick 0: 25005 − 20000 = 5005 ticks gives
// 0.501. VBUS is the sample at the packet's whole millisecond: 5005 mV shows as 5.01. The string
// column covers the object bytes only, after the two header bytes.
TEST(MessageRows, NineTextsAndColourCodeOfEachKindOfRow) {
    const TCaptureRecord record = RecordOf(
        {
            Message(5000, 16000, 0x21A1, {0x0801912C, 0xC1A4213C}),
            Message(16500, 20000, 0x0041),
            Reset(25005, 27000, kHardReset),
            Message(35000, 36000, 0x204F, {0x05AC0002, 0x807F1F41}),
            Reset(37000, 37500, kCableReset),
        },
        {5000, 5005, 9010});
    const std::vector<TMessageRow> rows = BuildMessageRows(record.DecodeLists.Packets, record.VbusSamples);
    ASSERT_EQ(rows.size(), 5u);
    const TRowTexts expected[] = {
        {"1", "SRC-->SNK", "Source Cap", "收到2个供电能力数据包", "5.00", "0.500", "0.500",
         "  A1 21 2C 91 01 08 3C 21 A4 C1", ",...<!.."},
        {"2", "SRC<--SNK", "GoodCRC", "CRC校验正确", "5.01", "1.650", "0.050", "  41 00", ""},
        {"3", "N/A", "Hard Reset", "硬复位", "9.01", "2.501", "0.501", "", ""},
        // No VBUS sample for millisecond 3; 0x7F is shown, 0x80 and control bytes are not.
        {"4", "SRC<--SNK", "VDM", "Unstructured VDM Header", "", "3.500", "0.800",
         "  4F 20 02 00 AC 05 41 1F 7F 80", "....A.\x7F."},
        {"5", "N/A", "Cable Reset", "线缆复位", "", "3.700", "0.100", "", ""},
    };
    // Direction comes from the header: row 1's header has bit 8 set and shows SRC-->SNK, while
    // rows 2 and 4 do not and show SRC<--SNK. Resets get their own code.
    const int colourCodes[] = {kRowFromSource, kRowFromSink, kRowReset, kRowFromSink, kRowReset};
    for (size_t r = 0; r < rows.size(); ++r) {
        EXPECT_EQ(rows[r].Texts, expected[r]) << "row " << r + 1;
        EXPECT_EQ(rows[r].ColourCode, colourCodes[r]) << "row " << r + 1;
        EXPECT_EQ(rows[r].PacketIndex, static_cast<int>(r));
    }
}

TEST(MessageRows, FontColoursAlignmentAndClickedRows) {
    TMessageRow row;
    const struct {
        int code;
        const char* type;
        TColour colour;
    } cases[] = {
        {kRowFromSink, "Request", 0xFF0000}, {kRowFromSource, "Accept", 0x008000},
        {kRowReset, "Hard Reset", 0x000000}, {kRowFromSource, "GoodCRC", 0xA0A0A0},
        {kRowFromSink, "GoodCRC", 0xA0A0A0},
    };
    // GoodCRC rows are grey whichever side sent them. Otherwise the colour follows the row's
    // colour code.
    for (const auto& c : cases) {
        row.ColourCode = c.code;
        row.Texts[2] = c.type;
        row.GoodCrc = std::string_view(c.type) == "GoodCRC";
        EXPECT_EQ(RowFontColour(row), c.colour) << c.type;
    }
    EXPECT_FALSE(IsRightAlignedColumn(3));
    EXPECT_TRUE(IsRightAlignedColumn(4));
    EXPECT_TRUE(IsRightAlignedColumn(6));
    EXPECT_FALSE(IsRightAlignedColumn(7));
    // Row 0 is the title, so rows 1..count map to packets 0..count−1. Anything else, or a count of
    // 0, gives no packet.
    EXPECT_EQ(PacketIndexOfRow(0, 3), std::nullopt);
    EXPECT_EQ(PacketIndexOfRow(1, 3), 0);
    EXPECT_EQ(PacketIndexOfRow(3, 3), 2);
    EXPECT_EQ(PacketIndexOfRow(4, 3), std::nullopt);
    EXPECT_EQ(PacketIndexOfRow(1, 0), std::nullopt);
}

TEST(MessageList, FillSelectsThePacketOrEmptiesTheTree) {
    const TCaptureRecord empty;
    const TMessageList emptyList =
        BuildMessageList(empty.DecodeLists.Packets, empty.Analysis, empty.VbusSamples, 2, 0);
    // The title uses slot + 1. Its first 7 bytes are "CH3 " plus the three UTF-8 bytes of one
    // Chinese character.
    EXPECT_EQ(emptyList.Slot, 2);
    EXPECT_EQ(emptyList.Titles[0], "CH3");
    EXPECT_EQ(emptyList.Titles[7], " 数据包(Hex)");
    EXPECT_TRUE(emptyList.Rows.empty());
    EXPECT_EQ(emptyList.ShownPacket, -1);
    EXPECT_FALSE(emptyList.Capabilities.has_value());
    EXPECT_EQ(CopyAllText(emptyList).substr(0, 7), "CH3 信");

    const TCaptureRecord record = RecordFromExpected("negotiation-20v");
    const TMessageList first =
        BuildMessageList(record.DecodeLists.Packets, record.Analysis, record.VbusSamples, 0, 0);
    // The last argument is the clicked packet; its row is one past its index because of the title
    // row.
    EXPECT_EQ(first.SelectedRow, 1);
    EXPECT_EQ(first.ShownPacket, 0);
    const TMessageList clicked =
        BuildMessageList(record.DecodeLists.Packets, record.Analysis, record.VbusSamples, 0, 5);
    EXPECT_EQ(clicked.SelectedRow, 6);
    EXPECT_EQ(clicked.ShownPacket, 5);
    const TMessageList past =
        BuildMessageList(record.DecodeLists.Packets, record.Analysis, record.VbusSamples, 0, 11);
    // Index 11 is beyond this capture's packets, so no packet is shown.
    EXPECT_EQ(past.ShownPacket, -1);
}

TEST(MessageList, RealCaptureRowsAndCapabilities) {
    const TCaptureRecord expected = RecordFromExpected("phone-get-source-cap-ext");
    const TMessageList list =
        BuildMessageList(expected.DecodeLists.Packets, expected.Analysis, expected.VbusSamples, 0, 0);
    std::vector<std::string> types;
    for (const TMessageRow& row : list.Rows) types.push_back(row.Texts[2]);
    EXPECT_EQ(types, (std::vector<std::string>{"Source Cap", "GoodCRC", "Request", "GoodCRC", "Accept",
                                               "GoodCRC", "PS RDY", "GoodCRC", "Get Source Cap Ext",
                                               "GoodCRC", "Not Supported", "GoodCRC"}));
    EXPECT_EQ(list.Rows[0].Texts[3], "收到7个供电能力数据包");
    EXPECT_EQ(list.Rows[2].Texts[3], "请求3.00A取自1档3.00A");
    // 2527285 − 2519948 = 7337 ticks, which is 0.7337 ms, rounded to 0.734.
    EXPECT_EQ(list.Rows[2].Texts[6], "0.734");  // 2527285 - 2519948 ticks
    ASSERT_TRUE(list.Capabilities.has_value());
    std::vector<std::string> texts;
    for (const TCapabilityEntry& entry : *list.Capabilities) texts.push_back(entry.Text);
    EXPECT_EQ(texts, (std::vector<std::string>{"5.00V/3.00A", "9.00V/3.00A", "12.00V/3.00A", "15.00V/3.00A",
                                               "20.00V/3.25A", "3.30-16.00V/3.25A", "3.30-21.00V/3.00A"}));
    // This capture has no vendor messages, so there are no vendor lines.
    EXPECT_TRUE(list.VendorLines.empty());
}

TEST(CopyTexts, FixedWidthColumnsWithAndWithoutGoodCrc) {
    const TCaptureRecord record = RecordOf({
        Message(12943224, 12948108, 0x03A3),
        Message(13000000, 13005000, 0x104F, {0x05AC0002}),
        Message(13005600, 13010000, 0x0041),
    });
    const TMessageList list =
        BuildMessageList(record.DecodeLists.Packets, record.Analysis, record.VbusSamples, 0, 0);
    // Chinese characters count as two columns. "信息方向" is 8 columns plus 4 blanks, which fills the
    // 12-column direction field.
    const std::string title =
        "CH1 "
        "信息方向" +
        Blanks(4) + "信息类型" + Blanks(17) + "信息描述" + Blanks(17) + "Vbus" + Blanks(5) + "时间(ms)" +
        Blanks(1) + "间隔(ms)" + Blanks(1) + " 数据包(Hex)" + "    数据包(字符串)" + Blanks(16);
    // The description field is 25 columns: "电源接受请求" takes 6 × 2 = 12 plus 13 blanks. An empty VBUS
    // is 9 blanks. 12943224 ticks is 1294.322 ms, and the first row's interval equals its time.
    const std::string accept = "1" + Blanks(3) + "SRC-->SNK" + Blanks(3) + "Accept" + Blanks(19) +
                               "电源接受请求" + Blanks(13) + Blanks(9) + "1294.322" + Blanks(1) + "1294.322" +
                               Blanks(1) + "  A3 03" + Blanks(5) + Blanks(30);
    // The interval is 13000000 − 12948108 = 51892 ticks, shown as 5.189. The object bytes appear
    // in parentheses after the hex.
    const std::string vdm = "2" + Blanks(3) + "SRC<--SNK" + Blanks(3) + "VDM" + Blanks(22) +
                            "Unstructured VDM Header" + Blanks(2) + Blanks(9) + "1300.000" + Blanks(1) +
                            "5.189" + Blanks(4) + "  4F 10 02 00 AC 05" + " (....)" + Blanks(26);
    const std::string goodCrc = "3" + Blanks(3) + "SRC<--SNK" + Blanks(3) + "GoodCRC" + Blanks(18) +
                                "CRC校验正确" + Blanks(14) + Blanks(9) + "1300.560" + Blanks(1) + "0.060" +
                                Blanks(4) + "  41 00" + Blanks(5) + Blanks(30);
    EXPECT_EQ(CopyAllText(list), title + "\r\n" + accept + "\r\n" + vdm + "\r\n" + goodCrc);
    // The GoodCRC row is left out; the row before it was not the grid's last, so its line break stays.
    EXPECT_EQ(CopyValidText(list), title + "\r\n" + accept + "\r\n" + vdm + "\r\n");

    const TMessageList tenth =
        BuildMessageList(record.DecodeLists.Packets, record.Analysis, record.VbusSamples, 9, 0);
    EXPECT_EQ(CopyAllText(tenth).substr(0, 7), "CH10信");
}

TEST(CapabilityEntries, PositionsKindsAndTheLastSourceCapabilities) {
    const TPdPacket first = Message(0, 100, 0x41A1, {0x4001912C, 0x0801912C, 0x8001912C, 0xC1402141});
    const std::vector<TCapabilityEntry> entries = CapabilityEntriesOf(first);
    ASSERT_EQ(entries.size(), 2u);
    // Battery and variable objects are skipped. ListPosition counts the entries kept, while
    // ObjectPosition counts every object from 1, so the first fixed object is entry 1 but object
    // 2.
    EXPECT_EQ(entries[0].Text, "5.00V/3.00A");
    EXPECT_EQ(entries[0].Pdo, 0x0801912Cu);
    EXPECT_EQ(entries[0].ListPosition, 1);
    EXPECT_EQ(entries[0].ObjectPosition, 2);
    EXPECT_FALSE(entries[0].IsPps);
    EXPECT_EQ(entries[0].MinVoltageMv, 5000);
    EXPECT_EQ(entries[0].MaxVoltageMv, 5000);
    EXPECT_EQ(entries[0].MaxCurrentMa, 3000);
    // For 0xC1402141, bits 24..17 are 160 × 100 mV = 16000, bits 15..8 are 33 × 100 mV = 3300 and
    // the low bits are 65 × 50 mA = 3250.
    EXPECT_EQ(entries[1].Text, "3.30-16.00V/3.25A");
    EXPECT_EQ(entries[1].ListPosition, 2);
    EXPECT_EQ(entries[1].ObjectPosition, 4);
    EXPECT_TRUE(entries[1].IsPps);
    EXPECT_EQ(entries[1].MinVoltageMv, 3300);
    EXPECT_EQ(entries[1].MaxVoltageMv, 16000);
    EXPECT_EQ(entries[1].MaxCurrentMa, 3250);

    // A later Source Capabilities replaces the entries, even one with nothing to list.
    const auto later = BuildCapabilityEntries(
        RecordOf({first, Message(200, 300, 0x11A1, {0x0002D12C})}).DecodeLists.Packets);
    ASSERT_TRUE(later.has_value());
    ASSERT_EQ(later->size(), 1u);
    EXPECT_EQ((*later)[0].Text, "9.00V/3.00A");
    const auto onlyBattery = BuildCapabilityEntries(
        RecordOf({first, Message(200, 300, 0x11A1, {0x4001912C})}).DecodeLists.Packets);
    ASSERT_TRUE(onlyBattery.has_value());
    EXPECT_TRUE(onlyBattery->empty());
    // No Source Capabilities (a control message of type 1 is a GoodCRC): the list is left as it is.
    EXPECT_FALSE(BuildCapabilityEntries(
        RecordOf({Message(0, 100, 0x0041), Reset(200, 300, kHardReset)}).DecodeLists.Packets));
}

TEST(CapabilityEntries, TheObjectInForce) {
    const TPdPacket offer = Message(0, 1, 0x31A1, {0x0801912C, 0x4001912C, 0x0002D12C});
    // Only the position in the top four bits differs between requests built here.
    auto request = [](int position) { return Message(2, 3, 0x1042, {uint32_t(position) << 28 | 0x4B12C}); };
    const TPdPacket goodCrc = Message(4, 5, 0x0041);
    const TPdPacket accept = Message(6, 7, 0x0163);
    const TPdPacket reject = Message(6, 7, 0x0164);
    const TPdPacket psRdy = Message(8, 9, 0x0166);
    const TPdPacket wait = Message(6, 7, 0x016C);
    // Only the SOP kind separates this Accept from the one sent to the port partner.
    TPdPacket cableAccept = accept;
    cableAccept.SopKind = kSopPrime;
    cableAccept.SetHeader(cableAccept.Header);
    struct Case {
        const char* name;
        std::vector<TPdPacket> packets;
        std::optional<int> inForce;
    };
    // The GoodCRCs that answer the offer, the request, the Accept and the PS_RDY, each right after it:
    // a message that nothing shows to have arrived changes nothing.
    const TPdPacket offerAck = Message(1, 2, 0x0041);
    const TPdPacket requestAck = Message(3, 4, 0x0141);
    const TPdPacket acceptAck = Message(7, 8, 0x0041);
    const TPdPacket psRdyAck = Message(9, 10, 0x0041);
    // 0 means an offer or a reset without a completed request, accept and PS_RDY. No value means
    // the packets say nothing about the contract. A Reject or a Wait keeps the earlier object in
    // force.
    const Case cases[] = {
        {"offer, request, accept and PS_RDY",
         {offer, offerAck, request(3), requestAck, accept, acceptAck, psRdy},
         3},
        {"accepted, PS_RDY not yet", {offer, offerAck, request(3), requestAck, accept, acceptAck}, 0},
        {"an offer alone", {offer, offerAck}, 0},
        {"rejected", {offer, request(3), reject}, 0},
        {"a second request waits", {offer, request(1), accept, psRdy, psRdyAck, request(3), wait}, 1},
        {"an accept without a request", {offer, offerAck, accept, psRdy}, 0},
        {"only the cable accepted", {offer, request(3), cableAccept, psRdy}, 0},
        {"a new request without an offer", {request(2), goodCrc, accept, psRdy}, 2},
        {"a hard reset ends the contract", {offer, request(3), accept, psRdy, Reset(10, 11, kHardReset)}, 0},
        {"nothing about the contract", {goodCrc, Message(8, 9, 0x104F, {0x05AC0002})}, std::nullopt},
    };
    for (const Case& c : cases) {
        // SCOPED_TRACE adds the case name to any failure inside this pass.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ObjectInForce(c.packets), c.inForce);
    }
    // The phone asks for the first object and the charger accepts.
    const TCaptureRecord phone = RecordFromExpected("phone-get-source-cap-ext");
    EXPECT_EQ(
        BuildMessageList(phone.DecodeLists.Packets, phone.Analysis, phone.VbusSamples, 0, 0).ObjectInForce,
        1);
}

TEST(VendorInfo, LinesOfVendorMessages) {
    const std::vector<TPdPacket> packets = {
        Message(0, 1, VdmHeader(5), {0x05AC0002, 0x70, Chars("Appl"), Chars("e 96"), Chars("W ")}),
        Message(2, 3, VdmHeader(4), {0x05AC7F02, 0x84, Chars("USB-"), Chars("C")}),  // bits 14..8 ignored
        Message(4, 5, VdmHeader(3), {0x05AC0002, 0xB0, Chars("1.0")}),
        Message(6, 7, VdmHeader(4), {0x05AC0002, 0x30, Chars("C025"), Chars("0217")}),
        Message(8, 9, VdmHeader(3),
                {0x05AC0202, Chars("12A3"), Chars("45")}),  // both checks; only the second fits
        Message(10, 11, VdmHeader(3), {0x05AC0442, Chars("F5Q2"), Chars("1xx")}),
        Message(12, 13, VdmHeader(2), {0x05AC0182, Chars("ID42")}),
        Message(14, 15, VdmHeader(3), {0x05AC0002, 0x51, Chars("zz")}),  // unknown sub-command
        Message(16, 17, VdmHeader(2), {0xFF008041, 0}),                  // structured
        Message(18, 19, 0x21A1, {0x05AC0202, Chars("abc")}),             // not a vendor message
    };
    // Each vendor sub-command adds its own labelled line. The name's two parts, from the first and
    // second messages, are joined. Unknown sub-commands, structured VDMs and non-vendor messages
    // add nothing.
    EXPECT_EQ(BuildVendorInfoLines(packets), (std::vector<std::string>{
                                                 "名    称: Apple 96W USB-C",
                                                 "固件版本: 1.0",
                                                 "序 列 号: C0250217",
                                                 "生产日期: 2015-01-04",
                                                 "固件版本: 12A345",
                                                 "序 列 号: F5Q21xx",
                                                 "生产日期: ",
                                                 "      ID: ID42",
                                             }));
    // The first part of a split name lives for one fill only.
    EXPECT_EQ(BuildVendorInfoLines({packets[1]}), (std::vector<std::string>{"名    称: USB-C"}));
    // Text stops at the last object the header counts even without a zero byte.
    EXPECT_EQ(BuildVendorInfoLines({Message(0, 1, VdmHeader(2), {0x05AC0282, Chars("ABCD")})}),
              (std::vector<std::string>{"制 造 商: ABCD"}));
}

TEST(VendorInfo, DecodeSerialDate) {
    const struct {
        const char* chars;
        const char* date;
    } cases[] = {
        {"5021", "2015-01-04"},
        {"2093", "2012-02-27"},
        {"2101", "2012-03-03"},  // 2012 has 29 February
        {"3101", "2013-03-03"},
        {"7527", "2017-12-30"},
        {"1021xyz", "2011-01-02"},
        {"5011", ""},  // before 1 January
        {"7537", ""},  // past December
        {"5020", ""},
        {"5028", ""},
        {"50A1", ""},
        {"502", ""},
        {"", ""},
    };
    // Only the first four characters are read, so "1021xyz" still decodes. Fewer than four
    // characters, a non-digit, or a date that falls before 1 January or past December gives an
    // empty text.
    for (const auto& c : cases) EXPECT_EQ(DecodeSerialDate(c.chars), c.date) << c.chars;
}

}  // namespace
}  // namespace tq
