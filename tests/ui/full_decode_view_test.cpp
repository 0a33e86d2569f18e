// The full decode pane: the decode of a packet as a tree of name, value and meaning, its copy text,
// and the tab beside the analysis tree that follows the packet chosen in the grid.
#include <gtest/gtest.h>

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QTabWidget>

#include "capture/capture_slots.h"
#include "capture/ui/protocol_panels.h"
#include "misc/text.h"
#include "pd/message_rows.h"
#include "pd/pd_full_decode.h"
#include "pd/ui/full_decode_view.h"
#include "pd/ui/message_grid.h"
#include "pd/ui/message_list_model.h"
#include "tests/ui/panel_packets.h"

namespace tq {
namespace {

using namespace tq::testing;

// EPR_Source_Capabilities in two chunks with a Chunk Request between them: 5 V to 20 V fixed, PPS,
// a blank position 7, 28 V and 36 V fixed and an EPR AVS of 15-48 V / 140 W.
std::vector<TPdPacket> EprCapabilitiesExchange() {
    // These are ten 32-bit objects as the comment above describes. The zero is the blank seventh
    // position.
    const uint32_t pdos[] = {0x0A01912C, 0x0002D12C, 0x0003C12C, 0x0004B12C, 0x000641F4,
                             0xC9A4213C, 0,          0x0008C1F4, 0x000B41F4, 0xD3C0968C};
    std::vector<uint8_t> data;
    // Each object is written low byte first, giving 40 bytes of data.
    for (uint32_t pdo : pdos)
        for (int shift = 0; shift < 32; shift += 8) data.push_back(uint8_t(pdo >> shift));
    // Builds one chunk: it puts the two-byte extended header in front and pads to a multiple of
    // four. It then packs each four bytes low byte first into Objects and writes the object count
    // into the header from bit 12 up. For example, 26 data bytes plus 2 make 28, which is 7
    // objects; the chunk request's {0, 0} plus 2 makes 1 object.
    auto chunk = [](int32_t start, uint16_t header, uint16_t extended, std::vector<uint8_t> bytes) {
        bytes.insert(bytes.begin(), {uint8_t(extended), uint8_t(extended >> 8)});
        while (bytes.size() % 4) bytes.push_back(0);
        TPdPacket packet = Message(start, start + 3000, 0);
        for (size_t i = 0; i < bytes.size(); i += 4)
            packet.Objects[i / 4] =
                bytes[i] | bytes[i + 1] << 8 | bytes[i + 2] << 16 | uint32_t(bytes[i + 3]) << 24;
        packet.SetHeader(uint16_t(header | (bytes.size() / 4) << 12));
        DescribeMessage(packet);
        return packet;
    };
    // The six packets are a chunk, GoodCRC, the chunk request, GoodCRC, the last chunk and
    // GoodCRC. Index 4 is the last chunk.
    return {
        chunk(0, 0x81B1, 0x8000 | 40, {data.begin(), data.begin() + 26}),
        Message(4000, 4500, kGoodCrcFromSink),
        chunk(6000, 0x8291, 0x8000 | 1 << 11 | 0x400, {0, 0}),
        Message(8000, 8500, kGoodCrcFromSource),
        chunk(10000, 0x83B1, 0x8000 | 1 << 11 | 40, {data.begin() + 26, data.end()}),
        Message(14000, 14500, kGoodCrcFromSink),
    };
}

// Searches only the direct children of parent and returns the first whose column-0 text matches,
// or nullptr.
const QTreeWidgetItem* Child(const QTreeWidgetItem* parent, const QString& name) {
    for (int i = 0; i < parent->childCount(); ++i)
        if (parent->child(i)->text(0) == name) return parent->child(i);
    return nullptr;
}

TEST(FullDecodeView, ShowsTheDecodeAsATreeAndCopiesItAsText) {
    const std::vector<TPdPacket> packets = EprCapabilitiesExchange();
    FullDecodeView view;
    // Packet 4 is the final chunk, so its decode covers the whole 40-byte block joined from both
    // chunks.
    view.ShowPacket(packets, 4);
    ASSERT_EQ(view.columnCount(), 3);
    const QTreeWidgetItem* root = view.invisibleRootItem();
    ASSERT_NE(Child(root, "Message"), nullptr);
    ASSERT_NE(Child(root, "Header"), nullptr);
    EXPECT_EQ(Child(root, "Message")->text(1), "EPR_Source_Capabilities");
    const QTreeWidgetItem* block = Child(root, "Data Block");
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->text(1), "40 bytes");
    ASSERT_NE(Child(block, "PDO 10"), nullptr);
    EXPECT_EQ(Child(block, "PDO 10")->text(2), "EPR AVS 15.00-48.00 V 140 W");
    EXPECT_EQ(Child(block, "PDO 10")->toolTip(0), "PDO 10 = 0xD3C0968C  (EPR AVS 15.00-48.00 V 140 W)");
    EXPECT_EQ(Child(Child(block, "PDO 9"), "Voltage")->text(1), "36.00 V");
    // Nodes open except the headers and the objects of a long list; what the user opens or closes
    // stays so for the next packet.
    EXPECT_FALSE(Child(root, "Header")->isExpanded());
    EXPECT_TRUE(block->isExpanded());
    EXPECT_FALSE(Child(block, "PDO 1")->isExpanded());
    // Child hands out const items, but they belong to the view, so expanding them through
    // const_cast acts on the real tree.
    const_cast<QTreeWidgetItem*>(Child(root, "Header"))->setExpanded(true);
    const_cast<QTreeWidgetItem*>(Child(block, "PDO 1"))->setExpanded(true);
    // Showing the packet again rebuilds the tree, so the root is fetched anew and the expanded
    // states are checked on the new items.
    view.ShowPacket(packets, 4);
    root = view.invisibleRootItem();
    EXPECT_TRUE(Child(root, "Header")->isExpanded());
    EXPECT_TRUE(Child(Child(root, "Data Block"), "PDO 1")->isExpanded());
    EXPECT_FALSE(Child(Child(root, "Data Block"), "PDO 2")->isExpanded());

    // The copy text must match the engine's text decode of the same packet character for
    // character, both from CopyText and from the clipboard after the action.
    const QString text = QString::fromStdString(PdDecodeText(DecodePacketAt(packets, 4)));
    EXPECT_EQ(view.CopyText(), text);
    auto* copy = view.findChild<QAction*>("actFullDecodeCopy");
    ASSERT_NE(copy, nullptr);
    copy->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), text);

    view.ShowPacket(packets, 0);  // the first chunk waits for the rest
    EXPECT_EQ(Child(view.invisibleRootItem(), "Chunk Data")->text(2),
              "decoded with the message's last chunk");
    // An index equal to the packet count is past the end: the tree empties and the copy text
    // becomes empty.
    view.ShowPacket(packets, int(packets.size()));
    EXPECT_EQ(view.topLevelItemCount(), 0);
    EXPECT_EQ(view.CopyText(), "");
}

TEST(FullDecodeView, TabBesideTheTreeFollowsThePacketChosenInTheGrid) {
    CaptureSlots captures;
    QWidget analysisPage;
    QWidget vendorPage;
    ProtocolPanels panels{captures, &analysisPage, &vendorPage};
    ASSERT_EQ(panels.TreeTabs()->count(), 2);
    EXPECT_EQ(panels.TreeTabs()->widget(1), panels.FullDecode());
    EXPECT_EQ(panels.TreeTabs()->tabText(1), FullDecodeCaption());
    // The expected caption is chosen by CurrentLanguage: 2 gives English, 1 gives the traditional
    // text and anything else gives the simplified one.
    const QString caption = CurrentLanguage == 2   ? "Full decode"
                            : CurrentLanguage == 1 ? "詳細解析"
                                                   : "详细解析";
    EXPECT_EQ(FullDecodeCaption(), caption);

    const std::vector<TPdPacket> packets = EprCapabilitiesExchange();
    captures[0] = RecordOf(packets);
    panels.FillMessageList(0, 0);
    const auto shownMessage = [&] {
        return Child(panels.FullDecode()->invisibleRootItem(), "Message")->text(1);
    };
    ASSERT_GT(panels.FullDecode()->topLevelItemCount(), 0);
    // Grid rows do not map one to one to packets, so PacketIndexOfRow is used to find the row that
    // shows packet 4. That row is then made current and the grid's click handler is called
    // directly.
    for (int row = 0; row < panels.Grid()->Model()->rowCount(); ++row) {
        const std::optional<int> packet = PacketIndexOfRow(row, int(packets.size()));
        if (packet != 4) continue;
        panels.Grid()->SetCurrentGridRow(row);
        panels.sgCommandListClick();
        EXPECT_EQ(shownMessage(), "EPR_Source_Capabilities");
        EXPECT_NE(Child(panels.FullDecode()->invisibleRootItem(), "Data Block"), nullptr);
        return;
    }
    // The message counts packets from one, so packet index 4 is "packet 5".
    ADD_FAILURE() << "no grid row shows packet 5";
}

}  // namespace
}  // namespace tq
