/*
 * Flattens the owned node list into a table of NodeRef entries in depth-first order, so each model
 * index can carry its table position as its internal id. SetNodes takes ownership of the nodes and
 * AddRefs walks them recursively, recording each node's parent position, its row and its
 * children's positions. After that, index, parent, rowCount, data and flags answer from this table
 * alone. The refs point into nodes_, so they are rebuilt every time nodes_ is replaced.
 */
#include "pd/ui/analysis_tree_model.h"

namespace tq {

AnalysisTreeModel::AnalysisTreeModel(QObject* parent) : QAbstractItemModel(parent) {}

void AnalysisTreeModel::SetNodes(std::vector<TTreeNode> nodes) {
    beginResetModel();
    nodes_ = std::move(nodes);
    refs_.clear();
    topLevel_.clear();
    // The refs are built only after the move, because they point into nodes_. Clearing first makes
    // positions start again at zero, all inside the reset so views drop their old indexes.
    AddRefs(nodes_, -1);
    endResetModel();
}

void AnalysisTreeModel::AddRefs(const std::vector<TTreeNode>& nodes, int parent) {
    for (size_t row = 0; row < nodes.size(); ++row) {
        // A position is taken before recursing, so a parent always comes before its children. For
        // two top nodes with one child each, the positions run 0, 1 (the child of 0), 2, 3 (the
        // child of 2).
        const int position = static_cast<int>(refs_.size());
        refs_.push_back({&nodes[row], parent, static_cast<int>(row), {}});
        if (parent < 0) {
            topLevel_.push_back(position);
        } else {
            // The parent is reached by index rather than by a held reference, since the push_back
            // above may reallocate refs_.
            refs_[static_cast<size_t>(parent)].Children.push_back(position);
        }
        AddRefs(nodes[row].Children, position);
    }
}

const std::vector<int>& AnalysisTreeModel::ChildrenOf(const QModelIndex& parent) const {
    // An invalid parent stands for the invisible root, whose children are the top-level list.
    return parent.isValid() ? refs_[static_cast<size_t>(PositionOf(parent))].Children : topLevel_;
}

QModelIndex AnalysisTreeModel::IndexOfPosition(int position) const {
    // Position -1, the parent of a top-level node, gives an invalid index, which Qt reads as the
    // root.
    if (position < 0 || position >= NodeCount()) return {};
    return createIndex(refs_[static_cast<size_t>(position)].Row, 0, static_cast<quintptr>(position));
}

QModelIndex AnalysisTreeModel::index(int row, int column, const QModelIndex& parent) const {
    // The tree has one column, so any other column has no index.
    if (column != 0 || row < 0) return {};
    const std::vector<int>& children = ChildrenOf(parent);
    if (row >= static_cast<int>(children.size())) return {};
    return createIndex(row, 0, static_cast<quintptr>(children[static_cast<size_t>(row)]));
}

QModelIndex AnalysisTreeModel::parent(const QModelIndex& child) const {
    if (!child.isValid()) return {};
    return IndexOfPosition(refs_[static_cast<size_t>(PositionOf(child))].Parent);
}

int AnalysisTreeModel::rowCount(const QModelIndex& parent) const {
    // Only column 0 has children.
    if (parent.isValid() && parent.column() != 0) return 0;
    return static_cast<int>(ChildrenOf(parent).size());
}

int AnalysisTreeModel::columnCount(const QModelIndex&) const {
    return 1;
}

QVariant AnalysisTreeModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid)) return {};
    if (role != Qt::DisplayRole && role != Qt::EditRole) return {};
    // EditRole returns the text too, so an editor opens holding the node's current text.
    return QString::fromStdString(refs_[static_cast<size_t>(PositionOf(index))].Node->Text);
}

Qt::ItemFlags AnalysisTreeModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
    // Leaves are flagged so the view draws no expand indicator and never asks them for children.
    if (refs_[static_cast<size_t>(PositionOf(index))].Children.empty()) flags |= Qt::ItemNeverHasChildren;
    return flags;
}

bool AnalysisTreeModel::setData(const QModelIndex&, const QVariant&, int) {
    return false;
}

}  // namespace tq
