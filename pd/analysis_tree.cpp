#include "pd/analysis_tree.h"

#include <algorithm>

#include "misc/number_text.h"
#include "pd/message_catalogue.h"
#include "pd/power_objects.h"
#include "pd/tree_fields.h"
#include "pd/vendor_nodes.h"

namespace tq {

namespace {

void VisitNodes(const std::vector<TTreeNode>& nodes, int depth, int& position,
                const std::function<void(const TTreeNode&, int, int)>& visit) {
    for (const TTreeNode& node : nodes) {
        visit(node, depth, position++);
        VisitNodes(node.Children, depth + 1, position, visit);
    }
}

std::string HexByte(uint32_t value) {
    return HexUpper(value & 0xFF, 2);
}

// "Packet = SOP 41 01 ...": header low and high byte, then every object lowest byte first.
TTreeNode PacketNode(const TPdPacket& packet) {
    std::string text =
        "Packet = " + packet.SopName + " " + HexByte(packet.Header) + " " + HexByte(packet.Header >> 8);
    for (int i = 0; i < packet.ObjectCount(); ++i)
        for (int shift = 0; shift < 32; shift += 8) text += " " + HexByte(packet.Objects[i] >> shift);
    return {text, {}};
}

TTreeNode HeaderNode(uint16_t header) {
    TTreeNode node{"Header = 0x" + HexUpper(header, 4) + " [ " + HeaderMessageName(header) + " ]", {}};
    AddFieldLines(node, MessageHeaderFields(), header);
    return node;
}

std::string PictureText(int64_t milli, int decimals, std::string_view suffix) {
    return FormatMilli(milli, decimals) + std::string(suffix);
}

void AddPowerObjectNodes(std::vector<TTreeNode>& nodes, const TPdPacket& packet) {
    for (int i = 0; i < packet.ObjectCount(); ++i) {
        const uint32_t pdo = packet.Objects[i];
        const std::string head = ObjectNodeHead(i, pdo);
        switch (PdoKind(pdo)) {
            case TPdoKind::Fixed: {
                TTreeNode node{head + " [" + std::string(PdoKindNames[0]) + " ]" +
                                   PictureText(FixedPdoVoltageMv(pdo), 2, "V/") +
                                   PictureText(FixedPdoMaxCurrentMa(pdo), 2, "A"),
                               {}};
                AddFieldLines(node, FixedPdoFields(), pdo);
                nodes.push_back(std::move(node));
                break;
            }
            case TPdoKind::Apdo: {
                TTreeNode node{head + " [" + std::string(PdoKindNames[3]) + " / PPS ]" +
                                   PictureText(ApdoMinVoltageMv(pdo), 3, "-") +
                                   PictureText(ApdoMaxVoltageMv(pdo), 2, "V/") +
                                   PictureText(ApdoMaxCurrentMa(pdo), 2, "A"),
                               {}};
                AddFieldLines(node, ApdoFields(), pdo);
                nodes.push_back(std::move(node));
                break;
            }
            case TPdoKind::Battery:
            case TPdoKind::Variable:
                break;  // not shown
        }
    }
}

void AddRequestNode(std::vector<TTreeNode>& nodes, uint32_t rdo) {
    const std::string head = ObjectNodeHead(0, rdo);
    TTreeNode node;
    if (IsPpsRequest(rdo)) {
        node.Text = head + " [ PPS " + PictureText(RdoPpsOutputVoltageMv(rdo), 2, "V") + " " +
                    PictureText(RdoPpsOperatingCurrentMa(rdo), 2, "A") + " ]";
        AddFieldLines(node, PpsRequestFields(), rdo);
    } else {
        node.Text = head + " [ Fixed " + PictureText(RdoMaxOperatingCurrentMa(rdo), 2, "A") + " ]";
        AddFieldLines(node, FixedRequestFields(), rdo);
    }
    nodes.push_back(std::move(node));
}

}  // namespace

std::string ObjectNodeHead(int index, uint32_t object) {
    return "Objects:[ " + std::to_string(index) + " ] = 0x" + HexUpper(object, 8);
}

TAnalysisTree BuildAnalysisTree(const TPdPacket& packet) {
    TAnalysisTree tree;
    if (packet.IsReset()) return tree;
    tree.Nodes.push_back(PacketNode(packet));
    tree.Nodes.push_back(HeaderNode(packet.Header));
    // An extended message's objects are its data block, not power objects: the full decode reads it.
    if (packet.ObjectCount() == 0 || packet.Head.Extended) return tree;
    switch (packet.Head.Type) {
        case TPdMessageType::SourceCapabilities:
            AddPowerObjectNodes(tree.Nodes, packet);
            break;
        case TPdMessageType::Request:
            AddRequestNode(tree.Nodes, packet.Objects[0]);
            break;
        case TPdMessageType::VendorDefined:
            AddVdmNodes(tree, packet);
            break;
        default:
            break;
    }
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
