#include "pd/analysis_tree.h"

#include <algorithm>

namespace tq {

namespace {

void VisitNodes(const std::vector<TTreeNode>& nodes, int depth, int& position,
                const std::function<void(const TTreeNode&, int, int)>& visit) {
    for (const TTreeNode& node : nodes) {
        visit(node, depth, position++);
        VisitNodes(node.Children, depth + 1, position, visit);
    }
}

}  // namespace

TAnalysisTree BuildAnalysisTree(const TPdPacket& packet) {
    TAnalysisTree tree;
    if (packet.IsReset()) return tree;
    return tree;
}

void ForEachTreeNode(const std::vector<TTreeNode>& nodes,
                     const std::function<void(const TTreeNode& node, int depth, int position)>& visit) {
    int position = 0;
    VisitNodes(nodes, 0, position, visit);
}

int CountTreeNodes(const std::vector<TTreeNode>& nodes) {
    int count = 0;
    for (const TTreeNode& node : nodes) count += 1 + CountTreeNodes(node.Children);
    return count;
}

std::string TreeCopyText(const std::vector<TTreeNode>& nodes) {
    std::string text;
    ForEachTreeNode(nodes, [&text](const TTreeNode& node, int depth, int) {
        text.append(static_cast<size_t>(depth) * 4, ' ');
        text += node.Text;
        text += "\r\n";
    });
    return text;
}

void TExpandedMemory::Remember(const std::vector<bool>& expandedByPosition) {
    const size_t count = std::min(expandedByPosition.size(), Flags_.size());
    for (size_t i = 0; i < count; ++i) Flags_[i] = expandedByPosition[i];
}

bool TExpandedMemory::IsExpanded(int position) const {
    return position >= 0 && position < kCapacity && Flags_[static_cast<size_t>(position)];
}

}  // namespace tq
