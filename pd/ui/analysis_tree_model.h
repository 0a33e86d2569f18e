#pragma once
// The item model of the analysis tree tvPDAnalyse over the engine's nodes of one packet. Each index
// carries its node's depth-first position, the position the expanded-node memory counts in.
#include <QAbstractItemModel>

#include <vector>

#include "pd/analysis_tree.h"

namespace tq {

class AnalysisTreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    explicit AnalysisTreeModel(QObject* parent = nullptr);

    // Replaces the tree (an empty node list empties it).
    void SetNodes(std::vector<TTreeNode> nodes);
    const std::vector<TTreeNode>& Nodes() const { return nodes_; }

    int NodeCount() const { return static_cast<int>(refs_.size()); }
    // The index of the node at a depth-first position, or an invalid index.
    QModelIndex IndexOfPosition(int position) const;
    static int PositionOf(const QModelIndex& index) { return static_cast<int>(index.internalId()); }

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Node texts can be edited in place, but an edit is discarded: the node keeps its text.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

private:
    struct NodeRef {
        const TTreeNode* Node = nullptr;
        int Parent = -1;  // position of the parent; -1 at top level
        int Row = 0;      // row under the parent
        std::vector<int> Children;
    };
    void AddRefs(const std::vector<TTreeNode>& nodes, int parent);
    const std::vector<int>& ChildrenOf(const QModelIndex& parent) const;

    std::vector<TTreeNode> nodes_;
    std::vector<NodeRef> refs_;  // by depth-first position
    std::vector<int> topLevel_;
};

}  // namespace tq
