#pragma once
// The analysis tree tvPDAnalyse: the nodes of the packet shown, which node positions are expanded
// carried from one packet to the next, and the "复制全部内容" context menu.
#include <QTreeView>

#include "pd/analysis_tree.h"
#include "pd/decode_lists.h"

class QMenu;

namespace tq {

class AnalysisTreeModel;

class AnalysisTreeView : public QTreeView {
    Q_OBJECT
public:
    explicit AnalysisTreeView(QWidget* parent = nullptr);

    AnalysisTreeModel* Model() const { return model_; }

    // ShowPacketTree: rebuilds the tree for a packet, or empties it for none or a reset. A Discover
    // Identity ACK also reports its identity (IdentityShown).
    void ShowPacketTree(const TPdPacket* packet);

    void MenuItem4Click();  // "复制全部内容"

signals:
    void IdentityShown(const tq::TIdentityData& identity);

private:
    void RememberExpandedNodes();
    void RestoreExpandedNodes();

    AnalysisTreeModel* model_ = nullptr;
    QMenu* spSkinPopupMenu2_ = nullptr;
    TExpandedMemory ExpandedMemory;
};

}  // namespace tq
