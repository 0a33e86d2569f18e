/*
 * Tests the PD message catalogue. DescribeMessage fills a packet's type name and description from
 * its header and objects. Power-object and request summaries turn objects into voltage and current
 * texts. FormatScaled and HexUpper format numbers. AddObjectNotes appends coloured labels that
 * span the waveform words carrying each object. Packets and request objects are built by bit
 * layout in the helpers, so each case states its input bits directly.
 */
#include <gtest/gtest.h>

#include "misc/number_text.h"
#include "pd/message_catalogue.h"
#include "pd/power_objects.h"

namespace tq {
namespace {

// SetHeader runs first; the listed objects then fill Objects from index 0 in order, and the rest
// stay as the packet was made.
TPdPacket MakePacket(uint16_t header, std::initializer_list<uint32_t> objects = {}) {
    TPdPacket packet;
    packet.SetHeader(header);
    size_t i = 0;
    for (uint32_t object : objects) packet.Objects[i++] = object;
    return packet;
}

// RDO of a PPS request: position, output voltage (20 mV units), operating current (50 mA units).
uint32_t PpsRdo(uint32_t position, int millivolts, int milliamperes) {
    // Integer division truncates, so the fields carry whole units. For example, PpsRdo(4, 5000,
    // 3000) is 4<<28 | 250<<9 | 60 = 0x4001F43C, and 11020 mV, 2050 mA give 551 and 41, read back
    // as 11.02V/2.05A.
    return position << 28 | static_cast<uint32_t>(millivolts / 20) << 9 |
           static_cast<uint32_t>(milliamperes / 50);
}
// RDO of a fixed request: position, operating and maximum operating current (10 mA units).
uint32_t FixedRdo(uint32_t position, int operatingMa, int maximumMa) {
    // For example, FixedRdo(1, 1500, 3000) is 0x10000000 | 150<<10 | 300 = 0x1002592C.
    return position << 28 | static_cast<uint32_t>(operatingMa / 10) << 10 |
           static_cast<uint32_t>(maximumMa / 10);
}

TEST(DescribeMessage, NamesAndDescriptionsOfRealAndBoundaryMessages) {
    struct Case {
        TPdPacket packet;
        const char* typeName;
        const char* description;
    };
    // The Request description comes from the object, not only the header. With a type bit set,
    // FixedRdo(2, 1000, 1000) is read in the PPS layout: 100<<10 taken from bit 9 in 20 mV units
    // is 200 × 20 = 4000 mV, and the low 100 in 50 mA units is 5000 mA, hence 4.00V/5.00A.
    const Case cases[] = {
        // Control messages as recorded from real chargers, phones and laptops.
        {MakePacket(0x0041), "GoodCRC", "CRC校验正确"},
        {MakePacket(0x03A3), "Accept", "电源接受请求"},
        {MakePacket(0x05A6), "PS RDY", "电源输出准备好"},
        {MakePacket(0x0291), "Get Source Cap Ext", "Get Source Cap Ext"},
        {MakePacket(0x07B0), "Not Supported", "不支持"},
        {MakePacket(0x0007), "Get Source Cap", "获取电源供电能力"},
        {MakePacket(0x000D), "Soft Reset", "软复位"},
        {MakePacket(0x0014), "Get PPS Status", "读取PPS状态"},
        {MakePacket(0x0015), "Get Country Codes", "Get Country Codes"},
        {MakePacket(0x0000), "Unknown:00", "未定义的指令"},
        // Control messages added since: named in the list's style.
        {MakePacket(0x000E), "Data Reset", "Data Reset"},
        {MakePacket(0x000F), "Data Reset Complete", "Data Reset Complete"},
        {MakePacket(0x0016), "Get Sink Cap Ext", "Get Sink Cap Ext"},
        {MakePacket(0x0018), "Get Revision", "Get Revision"},
        {MakePacket(0x0019), "Unknown:19", "未定义的指令"},
        {MakePacket(0x001F), "Unknown:1F", "未定义的指令"},
        // The Extended bit without objects (no extended header) is read as a control message.
        {MakePacket(0x8041), "GoodCRC", "CRC校验正确"},
        // Extended messages are named by the extended table.
        {MakePacket(0x9082, {0x00070007}), "Status", "7 bytes"},
        {MakePacket(0xF1A1, {0x00000018}), "Source Cap Ext", "24 bytes"},
        // Data messages.
        {MakePacket(0x51A1, {0x0801912C, 0x0002D12C, 0x0003C12C, 0x0004B12C, 0x00064145}), "Source Cap",
         "收到5个供电能力数据包"},
        {MakePacket(0x1082, {0x1304B12C}), "Request", "请求3.00A取自1档3.00A"},
        {MakePacket(0x1082, {0x53051545}), "Request", "请求3.25A取自5档3.25A"},
        {MakePacket(0x1082, {PpsRdo(4, 5000, 3000)}), "Request", "PPS请求4档5.00V/3.00A"},
        {MakePacket(0x1082, {FixedRdo(1, 1500, 3000)}), "Request", "请求1.50A取自1档3.00A"},
        // Equal currents with bits 8..7 clear and no type bits: still a fixed request.
        {MakePacket(0x1082, {FixedRdo(1, 1000, 1000)}), "Request", "请求1.00A取自1档1.00A"},
        // Bits 22..20 set make a PPS request whatever the currents.
        {MakePacket(0x1082, {0x00100000 | FixedRdo(2, 1000, 1000)}), "Request", "PPS请求2档4.00V/5.00A"},
        {MakePacket(0x1043, {0x50000000}), "BIST", "测试模式"},
        {MakePacket(0x1044, {0x0001912C}), "Sink Capabilities", "报告耗电量5.00V/3.00A"},
        // An APDO first object is still read at the Fixed positions.
        {MakePacket(0x1044, {0xC1402141}), "Sink Capabilities", "报告耗电量0.40V/3.21A"},
        {MakePacket(0x1045, {0}), "Battery Status", "电池状态"},
        {MakePacket(0x1046, {0}), "Alert", "报警"},
        {MakePacket(0x1047, {0}), "Get Country Info", "取国家信息"},
        {MakePacket(0x104F, {0xFF008041}), "VDM", "Discover Identity : ACK"},
        {MakePacket(0x104F, {0xFF008002}), "VDM", "Discover SVIDs : REQ"},
        {MakePacket(0x104F, {0xFF0080A6}), "VDM", "Attention : NAK"},
        {MakePacket(0x104F, {0xFF0080C0}), "VDM", "Reserved : BUSY"},
        {MakePacket(0x104F, {0xFF00800F}), "VDM", "Reserved : REQ"},
        {MakePacket(0x104F, {0xFF008050}), "VDM", "SVID Specific Commands : ACK"},
        {MakePacket(0x104F, {0x05AC8041 & ~0x8000u}), "VDM", "Unstructured VDM Header"},
        // Data messages added since; types without an entry: nothing.
        // Enter_USB says the mode and the cable its object asks for.
        {MakePacket(0x1048, {0}), "Enter USB", "Enter USB : USB 2.0, USB 2.0 only cable"},
        {MakePacket(0x1048, {0x206C0000}), "Enter USB", "Enter USB : USB4, USB4 Gen3 cable"},
        {MakePacket(0x104A, {0x03000000}), "EPR Mode", "Enter Succeeded"},
        {MakePacket(0x1050, {0}), "", ""},
        {MakePacket(0x7051, {0, 0, 0, 0, 0, 0, 0}), "", ""},
    };
    // Both fields are set to "stale" before the call, so each case shows that DescribeMessage
    // overwrites them, down to empty strings for the types that have no entry.
    for (const Case& c : cases) {
        TPdPacket packet = c.packet;
        packet.TypeName = "stale";
        packet.Description = "stale";
        DescribeMessage(packet);
        EXPECT_EQ(packet.TypeName, c.typeName) << std::hex << c.packet.Header;
        EXPECT_EQ(packet.Description, c.description) << std::hex << c.packet.Header;
    }
}

// A hard-reset packet keeps the type name it was given, and its description stays empty.
TEST(DescribeMessage, LeavesResetsAlone) {
    TPdPacket reset;
    reset.SopKind = kHardReset;
    reset.TypeName = "Hard Reset";
    DescribeMessage(reset);
    EXPECT_EQ(reset.TypeName, "Hard Reset");
    EXPECT_EQ(reset.Description, "");
}

// Notes round to one decimal and capability texts to two. Battery and variable objects give
// neither text, and APDO objects give a voltage range.
TEST(PowerObjectSummaries, NotesAndCapabilityTextsByKind) {
    struct Case {
        uint32_t pdo;
        std::optional<std::string> note;
        std::optional<std::string> capability;
    };
    const Case cases[] = {
        {0x0801912C, "5.0V 3.0A", "5.00V/3.00A"},
        {0x0002D12C, "9.0V 3.0A", "9.00V/3.00A"},
        {0x00064145, "20.0V 3.3A", "20.00V/3.25A"},  // 3.25 A: a tie rounds away from zero
        {0xC1402141, "3.3-16.0V 3.3A", "3.30-16.00V/3.25A"},
        {0xC1A4213C, "3.3-21.0V 3.0A", "3.30-21.00V/3.00A"},
        {0x4001912C, std::nullopt, std::nullopt},  // battery
        {0x8001912C, std::nullopt, std::nullopt},  // variable
    };
    // For example, 0x00064145 has low bits 0x145 = 325 × 10 mA = 3.25 A and bits above 10 equal to
    // 400 × 50 mV = 20 V. The note rounds 3.25 to 3.3.
    for (const Case& c : cases) {
        EXPECT_EQ(SourceCapabilityNote(c.pdo), c.note) << std::hex << c.pdo;
        EXPECT_EQ(CapabilityText(c.pdo), c.capability) << std::hex << c.pdo;
    }
}

TEST(PowerObjectSummaries, RequestNotesPutMaximumCurrentFirst) {
    // A fixed request shows the maximum current before the operating one. A PPS request shows
    // voltage and current, truncated into units by PpsRdo.
    EXPECT_EQ(RequestNote(FixedRdo(1, 1500, 3000)), "3.00A/1.50A");
    EXPECT_EQ(RequestNote(0x53051545), "3.25A/3.25A");
    EXPECT_EQ(RequestNote(PpsRdo(4, 5000, 3000)), "5.00V/3.00A");
    EXPECT_EQ(RequestNote(PpsRdo(6, 11020, 2050)), "11.02V/2.05A");
}

// The second argument is the number of scaled digits and the third the decimals kept. 2500075 is
// 250.0075, a tie that becomes 250.008. -4 is -0.0004, which rounds to zero and is printed with no
// minus sign.
TEST(FormatScaled, RoundsTiesAwayFromZeroWithAPoint) {
    EXPECT_EQ(FormatScaled(4967374, 4, 3), "496.737");
    EXPECT_EQ(FormatScaled(2500075, 4, 3), "250.008");
    EXPECT_EQ(FormatScaled(-5, 4, 3), "-0.001");
    EXPECT_EQ(FormatScaled(-4, 4, 3), "0.000");
    EXPECT_EQ(FormatScaled(5005, 3, 2), "5.01");
    EXPECT_EQ(FormatScaled(0, 3, 2), "0.00");
    EXPECT_EQ(FormatScaled(7, 0, 2), "7.00");
    // HexUpper pads with leading zeros to the given width.
    EXPECT_EQ(HexUpper(0x0E, 2), "0E");
    EXPECT_EQ(HexUpper(0xC1402141, 8), "C1402141");
}

// Word i spans ticks 1000(i+1) to 1000(i+1)+800, so each note can be matched to its word by its
// start and end ticks.
std::vector<TWaveSegment> ObjectWords(int count) {
    std::vector<TWaveSegment> words;
    for (int i = 0; i < count; ++i) words.push_back({1000 * (i + 1), 1000 * (i + 1) + 800, 0x4FE9FC, "", 0});
    return words;
}

TEST(AddObjectNotes, SpansColoursAndTexts) {
    struct Expected {
        int word;
        TColour colour;
        std::string label;
    };
    struct Case {
        TPdPacket packet;
        int wordCount;
        std::vector<Expected> notes;
    };
    // Source capability notes are 0xFFCCFF, while request and VDM notes are 0xFF99FF. A two-object
    // request gets a note on its first object only, and VDM objects are labelled as 0x hex.
    const Case cases[] = {
        // Battery (second) and variable (fourth) objects get no note; the others span their own word.
        {MakePacket(0x51A1, {0x0801912C, 0x4001912C, 0xC1402141, 0x8001912C, 0x00064145}),
         5,
         {{0, 0xFFCCFF, "5.0V 3.0A"}, {2, 0xFFCCFF, "3.3-16.0V 3.3A"}, {4, 0xFFCCFF, "20.0V 3.3A"}}},
        {MakePacket(0x1082, {0x1304B12C}), 1, {{0, 0xFF99FF, "3.00A/3.00A"}}},
        {MakePacket(0x2 | 0x2000, {PpsRdo(4, 5000, 3000), 0x12345678}), 2, {{0, 0xFF99FF, "5.00V/3.00A"}}},
        {MakePacket(0x204F, {0x05AC0002, 0x000000B0}),
         2,
         {{0, 0xFF99FF, "0x05AC0002"}, {1, 0xFF99FF, "0x000000B0"}}},
        {MakePacket(0x1044, {0x0001912C}), 1, {}},  // other data messages: none
        {MakePacket(0x0041), 0, {}},                // control messages: none
        // A packet with fewer words than its header counts gets notes only where words exist.
        {MakePacket(0x31A1, {0x0801912C, 0x0002D12C, 0x0003C12C}),
         2,
         {{0, 0xFFCCFF, "5.0V 3.0A"}, {1, 0xFFCCFF, "9.0V 3.0A"}}},
    };
    for (const Case& c : cases) {
        const std::vector<TWaveSegment> words = ObjectWords(c.wordCount);
        // The list starts with one earlier note, to show that AddObjectNotes appends after it and
        // does not replace the list.
        std::vector<TWaveSegment> notes = {{1, 2, 3, "earlier note", 0}};
        AddObjectNotes(c.packet, words.data(), c.wordCount, notes);
        ASSERT_EQ(notes.size(), c.notes.size() + 1) << std::hex << c.packet.Header;
        for (size_t i = 0; i < c.notes.size(); ++i) {
            const TWaveSegment& note = notes[i + 1];
            const TWaveSegment& word = words[static_cast<size_t>(c.notes[i].word)];
            EXPECT_EQ(note.StartTick, word.StartTick);
            EXPECT_EQ(note.EndTick, word.EndTick);
            EXPECT_EQ(note.Colour, c.notes[i].colour);
            EXPECT_EQ(note.Label, c.notes[i].label);
        }
    }
}

// Unknown control types are named in hex: type 25 is "Unknown:19". PdoKindNames keeps the leading
// space of its first entry.
TEST(MessageNames, ControlNamesAndNameTables) {
    EXPECT_EQ(ControlMessageName(1), "GoodCRC");
    EXPECT_EQ(ControlMessageName(14), "Data Reset");
    EXPECT_EQ(ControlMessageName(25), "Unknown:19");
    EXPECT_EQ(PdoKindNames[0], " Fixed supply");
    EXPECT_EQ(PdoKindNames[3], "APDO");
    EXPECT_EQ(VdmCommandTypeNames[3], "BUSY");
    EXPECT_EQ(VdmCommandName(0), "Reserved");
    EXPECT_EQ(VdmCommandName(31), "SVID Specific Commands");
}

}  // namespace
}  // namespace tq
