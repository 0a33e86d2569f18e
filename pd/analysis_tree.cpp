#include "pd/analysis_tree.h"

#include <algorithm>

#include "misc/number_text.h"
#include "pd/message_catalogue.h"
#include "pd/pd_object_tables.h"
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

// A range object's picture after its kind, as the designed APDO node writes it: the voltage range,
// then the current (the power where the object gives power: battery, EPR AVS).
std::string RangePicture(const TPowerOffer& o) {
    const bool power = o.Type == TPdoType::Battery || o.Type == TPdoType::EprAvs;
    return PictureText(o.MinMv, 3, "-") + PictureText(o.MaxMv, 2, "V/") +
           (power ? PictureText(o.MaxMw, 2, "W") : PictureText(o.MaxMa, 2, "A"));
}

std::string KindText(TPdoKind kind) {
    return std::string(PdoKindNames[size_t(kind)]);
}

// A power object read by its type. Fixed and SPR PPS objects keep their designed lines; the types
// the designed tree did not know get the lines of their field table.
TTreeNode PowerObjectNode(int index, uint32_t pdo) {
    const TPowerOffer o = ReadPowerObject(pdo);
    TTreeNode node{ObjectNodeHead(index, pdo) + " [" + KindText(PdoKind(pdo)), {}};
    switch (o.Type) {
        case TPdoType::Fixed:
            node.Text += " ]" + PictureText(o.MaxMv, 2, "V/") + PictureText(o.MaxMa, 2, "A");
            AddFieldLines(node, FixedPdoFields(), pdo);
            return node;
        case TPdoType::SprPps:
            node.Text += " / PPS ]" + RangePicture(o);
            AddFieldLines(node, ApdoFields(), pdo);
            return node;
        case TPdoType::Battery:
        case TPdoType::Variable:
            node.Text += " ]" + RangePicture(o);
            break;
        case TPdoType::SprAvs:
        case TPdoType::EprAvs:
            node.Text += " / " + std::string(PdoTypeName(o.Type)) + " ]" + RangePicture(o);
            break;
        case TPdoType::ReservedApdo:
            node.Text += " / " + std::string(PdoTypeName(o.Type)) + " ]";
            break;
    }
    AddEntryLines(node, PdoTable(pdo, false), pdo);
    AddFieldLines(node, PdoKindFields(), pdo);
    return node;
}

void AddPowerObjectNodes(std::vector<TTreeNode>& nodes, const TPdPacket& packet) {
    for (int i = 0; i < packet.ObjectCount(); ++i) {
        const uint32_t pdo = packet.Objects[i];
        // Battery and Variable objects of an offer are not shown; the others keep their index.
        if (PdoKind(pdo) == TPdoKind::Battery || PdoKind(pdo) == TPdoKind::Variable) continue;
        nodes.push_back(PowerObjectNode(i, pdo));
    }
}

// What a request asks for, by the kind of object it is read as.
std::string RequestPicture(const TRequestReading& r) {
    switch (r.PointedAt) {
        case TPdoType::SprPps:
            return " [ PPS " + PictureText(r.VoltageMv, 2, "V") + " " + PictureText(r.CurrentMa, 2, "A") +
                   " ]";
        case TPdoType::SprAvs:
        case TPdoType::EprAvs:
            return " [ AVS " + PictureText(r.VoltageMv, 2, "V") + " " + PictureText(r.CurrentMa, 2, "A") +
                   " ]";
        case TPdoType::Battery:
            return " [ Battery " + PictureText(r.MaxPowerMw, 2, "W") + " ]";
        default:
            return " [ " + std::string(PdoTypeName(r.PointedAt)) + " " + PictureText(r.MaxCurrentMa, 2, "A") +
                   " ]";
    }
}

// The request object read as the object it points at (the lines of its field table), or, when no
// offer was seen, by its own look with the designed lines.
TTreeNode RequestNode(const TRequestReading& r) {
    TTreeNode node{ObjectNodeHead(0, r.Rdo) + RequestPicture(r), {}};
    if (r.OfferKnown) {
        AddEntryLines(node, RequestTable(r.PointedAt), r.Rdo);
    } else {
        AddFieldLines(node, r.PointedAt == TPdoType::SprPps ? PpsRequestFields() : FixedRequestFields(),
                      r.Rdo);
    }
    return node;
}

// A Request's object, and an EPR_Request's object with the copy of the object it asks for.
void AddRequestNodes(std::vector<TTreeNode>& nodes, const TPdPacket& packet, const uint32_t* offered) {
    nodes.push_back(RequestNode(ReadRequestMessage(packet, offered)));
    if (packet.Is(TPdMessageType::EprRequest) && packet.ObjectCount() > 1)
        nodes.push_back(PowerObjectNode(1, packet.Objects[1]));
}

// analysis: the capture's analysis, with the packet's index in it; null for a packet seen alone.
TAnalysisTree BuildTree(const TPdPacket& packet, const TCaptureAnalysis* analysis, int index) {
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
        case TPdMessageType::EprRequest:
            AddRequestNodes(tree.Nodes, packet, analysis ? analysis->OfferedObject(packet, index) : nullptr);
            break;
        case TPdMessageType::VendorDefined:
            AddVdmNodes(tree, packet);
            break;
        default:
            break;
    }
    return tree;
}

}  // namespace

std::string ObjectNodeHead(int index, uint32_t object) {
    return "Objects:[ " + std::to_string(index) + " ] = 0x" + HexUpper(object, 8);
}

TAnalysisTree BuildAnalysisTree(std::span<const TPdPacket> packets, const TCaptureAnalysis& analysis,
                                int index) {
    if (index < 0 || size_t(index) >= packets.size()) return {};
    return BuildTree(packets[size_t(index)], &analysis, index);
}

TAnalysisTree BuildAnalysisTree(const TPdPacket& packet) {
    return BuildTree(packet, nullptr, -1);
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
