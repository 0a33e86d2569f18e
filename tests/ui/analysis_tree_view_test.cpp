// The analysis tree: the item model over the engine's nodes, the expanded-node memory from one
// packet to the next, edits discarded, the copy menu and the identity of a Discover Identity ACK.
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include "pd/analysis_tree.h"
#include "pd/ui/analysis_tree_model.h"
#include "pd/ui/analysis_tree_view.h"
#include "tests/ui/panel_packets.h"

namespace tq {
namespace {

using namespace tq::testing;

// A message at ticks 0 to 100 with four objects. Its tree puts the first object node at position
// 9, which the expansion test relies on.
TPdPacket SourceCapabilities() {
    return Message(0, 100, DataHeader(1, 4, true), {kFixed5V3A, kBattery, kFixed9V3A, kPps3v3To21V3A});
}

// A later message with a single object, whose object node also lands at position 9.
TPdPacket Request() {
    return Message(200, 300, DataHeader(2, 1, false), {0x2102D12C});
}

// The second object, 0x18000A05, is what the identity test expects back as IdHeaderVdo.
TPdPacket DiscoverIdentityAck() {
    return Message(0, 100, DataHeader(15, 4, true), {0xFF008041, 0x18000A05, 0x00000000, 0x00010000});
}

// Every node of the model, depth-first, with its depth, as "depth:text".
std::vector<std::string> ModelLines(const QAbstractItemModel& model, const QModelIndex& parent = {},
                                    int depth = 0) {
    // Only column 0 is read. Each row's children are listed right after it and before its next
    // sibling, which gives the depth-first order that is compared with EngineLines.
    std::vector<std::string> lines;
    for (int row = 0; row < model.rowCount(parent); ++row) {
        const QModelIndex index = model.index(row, 0, parent);
        lines.push_back(std::to_string(depth) + ":" + index.data().toString().toStdString());
        for (std::string& line : ModelLines(model, index, depth + 1)) lines.push_back(std::move(line));
    }
    return lines;
}

std::vector<std::string> EngineLines(const std::vector<TTreeNode>& nodes) {
    std::vector<std::string> lines;
    // The visitor's third argument is ignored; only depth and text go into the line, in the same
    // "depth:text" form as ModelLines.
    ForEachTreeNode(nodes, [&lines](const TTreeNode& node, int depth, int) {
        lines.push_back(std::to_string(depth) + ":" + node.Text);
    });
    return lines;
}

TEST(AnalysisTreeModel, ShowsTheEngineNodesDepthFirstUnderTheModelTester) {
    AnalysisTreeView view;
    // Fatal reporting aborts the test on any breach of the item-model contract, including during
    // the tree swaps below.
    QAbstractItemModelTester tester(view.Model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    // Each packet replaces the previous tree in the same model, so the tester also watches every
    // transition from one tree to the next.
    for (const TPdPacket& packet :
         {SourceCapabilities(), Request(), DiscoverIdentityAck(), Message(0, 10, kGoodCrcFromSource)}) {
        view.ShowPacketTree(&packet);
        const TAnalysisTree tree = BuildAnalysisTree(packet);
        EXPECT_EQ(ModelLines(*view.Model()), EngineLines(tree.Nodes));
        // Each index knows its depth-first position.
        for (int position = 0; position < view.Model()->NodeCount(); ++position)
            EXPECT_EQ(AnalysisTreeModel::PositionOf(view.Model()->IndexOfPosition(position)), position);
    }
    // A hard reset gives no rows, and so does a null packet; neither may leave the previous tree
    // showing.
    const TPdPacket reset = HardReset(0, 10);
    view.ShowPacketTree(&reset);
    EXPECT_EQ(view.Model()->rowCount(), 0);
    view.ShowPacketTree(nullptr);
    EXPECT_EQ(view.Model()->rowCount(), 0);
}

TEST(AnalysisTreeView, ExpandedNodesAreCarriedToTheNextPacketByPosition) {
    AnalysisTreeView view;
    const TPdPacket caps = SourceCapabilities();
    const TPdPacket request = Request();
    view.ShowPacketTree(&caps);
    // Expand the header (position 1) and the first object node (position 9: after the packet
    // node, the header and its seven field lines).
    AnalysisTreeModel* model = view.Model();
    // This pins the position arithmetic. If the header gained or lost field lines, position 9
    // would stop being the first object, and the checks below would test the wrong node.
    ASSERT_TRUE(model->IndexOfPosition(9).data().toString().startsWith("Objects:[ 0 ]"));
    view.setExpanded(model->IndexOfPosition(1), true);
    view.setExpanded(model->IndexOfPosition(9), true);

    // Expansion is carried over by depth-first position, not by text, so the Request's own nodes
    // at positions 1 and 9 open even though their texts differ.
    view.ShowPacketTree(&request);
    EXPECT_TRUE(view.isExpanded(model->IndexOfPosition(1)));
    EXPECT_TRUE(view.isExpanded(model->IndexOfPosition(9)));  // the request object node
    // Position 0 was never expanded, so it must stay closed after the carry-over.
    EXPECT_FALSE(view.isExpanded(model->IndexOfPosition(0)));

    // The empty tree of a reset remembers nothing new; the next packet still opens them.
    view.setExpanded(model->IndexOfPosition(9), false);
    const TPdPacket reset = HardReset(0, 10);
    // The reset's empty tree leaves the remembered set alone (header open, object node closed),
    // and that set is applied again when the capabilities return.
    view.ShowPacketTree(&reset);
    view.ShowPacketTree(&caps);
    EXPECT_TRUE(view.isExpanded(model->IndexOfPosition(1)));
    EXPECT_FALSE(view.isExpanded(model->IndexOfPosition(9)));
}

TEST(AnalysisTreeView, AnEditInPlaceIsDiscarded) {
    AnalysisTreeView view;
    view.resize(600, 400);
    view.show();
    const TPdPacket caps = SourceCapabilities();
    view.ShowPacketTree(&caps);
    const QModelIndex header = view.Model()->IndexOfPosition(1);
    const QString before = header.data().toString();
    view.setCurrentIndex(header);
    view.edit(header);
    auto* editor = view.findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    editor->setText(QStringLiteral("changed"));
    // Return commits the editor, and processEvents lets any deferred commit run. The text at
    // position 1 must still equal the one read before the edit.
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(view.Model()->IndexOfPosition(1).data().toString(), before);
}

TEST(AnalysisTreeView, CopyPutsTheEngineTextOnTheClipboardAndIdentityAckIsReported) {
    AnalysisTreeView view;
    QSignalSpy identity(&view, &AnalysisTreeView::IdentityShown);
    const TPdPacket ack = DiscoverIdentityAck();
    view.ShowPacketTree(&ack);
    // Exactly one IdentityShown signal is expected for the ACK, and its payload carries the ACK's
    // ID header object.
    ASSERT_EQ(identity.count(), 1);
    const auto shown = identity[0][0].value<TIdentityData>();
    EXPECT_EQ(shown.IdHeaderVdo, 0x18000A05u);
    EXPECT_FALSE(shown.HasCableVdo);

    // The copy action is found by its object name, and its caption is checked against the fixed
    // Chinese text.
    auto* copy = view.findChild<QAction*>("MenuItem4");
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->text(), "复制全部内容");
    copy->trigger();
    // The clipboard text goes through UTF-8 so it can be compared byte for byte with the
    // std::string from TreeCopyText.
    const QByteArray text = QGuiApplication::clipboard()->text().toUtf8();
    EXPECT_EQ(std::string(text.constData(), static_cast<size_t>(text.size())),
              TreeCopyText(BuildAnalysisTree(ack).Nodes));

    const TPdPacket caps = SourceCapabilities();
    view.ShowPacketTree(&caps);
    // A packet that is not an identity ACK emits nothing, so the count stays at 1.
    EXPECT_EQ(identity.count(), 1);
}

}  // namespace
}  // namespace tq
