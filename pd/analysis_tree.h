#pragma once
// The analysis tree of one decoded packet: the packet, its header and its data objects field by field.
// The tree widget shows these nodes as they are; the command-line tool prints their copy text.
#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "pd/capture_analysis.h"
#include "pd/decode_lists.h"
#include "pd/identity_view.h"

namespace tq {

struct TTreeNode {
    std::string Text;
    std::vector<TTreeNode> Children;
};

struct TAnalysisTree {
    std::vector<TTreeNode> Nodes;  // top-level nodes: packet, header, then the data objects
    // Set for a Discover Identity ACK: the identity the e-Marker window is filled from and shown with.
    std::optional<TIdentityData> Identity;
};

// Builds the tree of packet index of a capture: a Request or EPR_Request is read by the offered object
// it points at, as the capture's analysis finds it. A reset packet gives an empty tree.
TAnalysisTree BuildAnalysisTree(std::span<const TPdPacket> packets, const TCaptureAnalysis& analysis,
                                int index);
// Builds the tree of a packet seen without its capture: a Request is read by its own look (an
// EPR_Request by the copy it carries), as when no offer was seen.
TAnalysisTree BuildAnalysisTree(const TPdPacket& packet);

// "Objects:[ index ] = 0x" + the object in eight hex digits: the start of every object node's text.
std::string ObjectNodeHead(int index, uint32_t object);

// Visits every node depth-first, each parent before its children, collapsed children included.
// position counts the nodes visited so far (0 for the first top-level node); depth is 0 at top level.
void ForEachTreeNode(const std::vector<TTreeNode>& nodes,
                     const std::function<void(const TTreeNode& node, int depth, int position)>& visit);

int CountTreeNodes(const std::vector<TTreeNode>& nodes);

// The text "copy all" puts on the clipboard: every node depth-first, four blanks per level of depth,
// its text and CR LF (also after the last node).
std::string TreeCopyText(const std::vector<TTreeNode>& nodes);

// Which node positions were expanded, carried from one shown packet to the next. Positions are the
// depth-first positions of ForEachTreeNode; only the first kCapacity positions are remembered, nodes
// further down always start collapsed.
class TExpandedMemory {
public:
    static constexpr int kCapacity = 200;

    // Called before the tree is cleared, with the expanded state of each of its nodes by position.
    // Positions beyond the old tree's node count keep what they held.
    void Remember(const std::vector<bool>& expandedByPosition);
    // Whether the node at this position of the new tree starts expanded.
    bool IsExpanded(int position) const;

private:
    std::array<bool, kCapacity> Flags_ = {};
};

}  // namespace tq
