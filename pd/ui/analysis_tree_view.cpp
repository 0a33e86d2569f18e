/*
 * Shows one packet's analysis tree in a tree view over AnalysisTreeModel and carries the expanded
 * nodes over from packet to packet. Both ShowPacketTree overloads build a TAnalysisTree and pass
 * it to ShowTree. ShowTree records the current expanded state by depth-first position before the
 * model is reset, then reapplies it to the new nodes at the same positions. The context menu
 * copies the whole tree's text to the clipboard.
 */
#include "pd/ui/analysis_tree_view.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMenu>

#include "pd/ui/analysis_tree_model.h"
#include "pd/ui/panel_fonts.h"

namespace tq {

AnalysisTreeView::AnalysisTreeView(QWidget* parent) : QTreeView(parent), model_(new AnalysisTreeModel(this)) {
    setObjectName(QStringLiteral("tvPDAnalyse"));
    setModel(model_);
    setFont(CambriaFont(15));
    setIndentation(19);
    setHeaderHidden(true);
    setUniformRowHeights(true);
    // The header stays as wide as the longest line so long field lines scroll instead of eliding.
    header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    header()->setStretchLastSection(false);
    setTextElideMode(Qt::ElideNone);
    // Editing is reachable by click or key, but the model's setData rejects every edit.
    setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);

    spSkinPopupMenu2_ = new QMenu(this);
    spSkinPopupMenu2_->setObjectName(QStringLiteral("spSkinPopupMenu2"));
    QAction* copyAll = spSkinPopupMenu2_->addAction(QStringLiteral("复制全部内容"));
    copyAll->setObjectName(QStringLiteral("MenuItem4"));
    connect(copyAll, &QAction::triggered, this, &AnalysisTreeView::MenuItem4Click);
    setContextMenuPolicy(Qt::CustomContextMenu);
    // The request comes in viewport coordinates, so the point is mapped to global before the
    // popup.
    connect(this, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { spSkinPopupMenu2_->popup(viewport()->mapToGlobal(at)); });
}

void AnalysisTreeView::RememberExpandedNodes() {
    // Only the first kCapacity positions are recorded; expansion of nodes beyond that is not
    // carried over.
    const int count = std::min(model_->NodeCount(), TExpandedMemory::kCapacity);
    std::vector<bool> expanded(static_cast<size_t>(count));
    for (int position = 0; position < count; ++position)
        expanded[static_cast<size_t>(position)] = isExpanded(model_->IndexOfPosition(position));
    ExpandedMemory.Remember(expanded);
}

void AnalysisTreeView::RestoreExpandedNodes() {
    const int count = std::min(model_->NodeCount(), TExpandedMemory::kCapacity);
    for (int position = 0; position < count; ++position) {
        // Only expansion is set, because after the model reset every node starts collapsed.
        if (ExpandedMemory.IsExpanded(position)) setExpanded(model_->IndexOfPosition(position), true);
    }
}

void AnalysisTreeView::ShowPacketTree(std::span<const TPdPacket> packets, const TCaptureAnalysis& analysis,
                                      int index) {
    ShowTree(BuildAnalysisTree(packets, analysis, index));
}

void AnalysisTreeView::ShowPacketTree(const TPdPacket* packet) {
    ShowTree(packet ? BuildAnalysisTree(*packet) : TAnalysisTree{});
}

void AnalysisTreeView::ShowTree(TAnalysisTree tree) {
    // This must run before SetNodes, since the reset drops the old expanded state.
    RememberExpandedNodes();
    const bool empty = tree.Nodes.empty();
    model_->SetNodes(std::move(tree.Nodes));
    // An empty tree skips the restore and the identity signal.
    if (empty) return;
    RestoreExpandedNodes();
    // Identity is still readable here, because only Nodes was moved out of tree.
    if (tree.Identity) emit IdentityShown(*tree.Identity);
}

void AnalysisTreeView::MenuItem4Click() {
    // The copy is built from the model's own nodes, so it matches the tree shown.
    QGuiApplication::clipboard()->setText(QString::fromStdString(TreeCopyText(model_->Nodes())));
}

}  // namespace tq
