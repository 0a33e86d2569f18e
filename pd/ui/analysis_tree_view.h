#pragma once
// The analysis tree tvPDAnalyse: the nodes of the packet shown, which node positions are expanded
// carried from one packet to the next, and the "复制全部内容" context menu.
#include <QTreeView>
#include <span>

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

    // ShowPacketTree: rebuilds the tree for packet index of a capture (read with the capture's
    // analysis), or empties it for none (-1) or a reset. A Discover Identity ACK also reports its
    // identity (IdentityShown).
    void ShowPacketTree(std::span<const TPdPacket> packets, const TCaptureAnalysis& analysis, int index);
    // The same for a packet seen without its capture.
    void ShowPacketTree(const TPdPacket* packet);

    void MenuItem4Click();  // "复制全部内容"

signals:
    void IdentityShown(const tq::TIdentityData& identity);

private:
    void RememberExpandedNodes();
    void RestoreExpandedNodes();
    void ShowTree(TAnalysisTree tree);

    AnalysisTreeModel* model_ = nullptr;
    QMenu* spSkinPopupMenu2_ = nullptr;
    TExpandedMemory ExpandedMemory;
};

}  // namespace tq
