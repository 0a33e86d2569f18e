#include "pd/vendor_nodes.h"

#include <algorithm>
#include <array>

#include "pd/message_fields.h"
#include "pd/pd_vdm_decode.h"
#include "pd/tree_fields.h"

namespace tq {

namespace {

constexpr uint32_t kDiscoverIdentityCommand = 1;
constexpr uint32_t kAckCommandType = 1;

bool IsStructured(uint32_t vdmHeader) {
    return VdmIsStructured(vdmHeader);
}

bool IsDiscoverIdentityAck(uint32_t vdmHeader) {
    return IsStructured(vdmHeader) && uint32_t(VdmCommand(vdmHeader)) == kDiscoverIdentityCommand &&
           uint32_t(VdmCommandType(vdmHeader)) == kAckCommandType;
}

TTreeNode VdmHeaderNode(uint32_t vdmHeader) {
    TTreeNode node;
    if (IsStructured(vdmHeader)) {
        node.Text = ObjectNodeHead(0, vdmHeader) + " [ Structured VDM Header ]";
        AddFieldLines(node, StructuredVdmHeaderFields(), vdmHeader);
    } else {
        node.Text = ObjectNodeHead(0, vdmHeader) + " [ Unstructured VDM Header ]";
        AddFieldLines(node, UnstructuredVdmHeaderFields(), vdmHeader);
    }
    return node;
}

// Objects 1..4 of a Discover Identity ACK; an object the packet lacks reads as 0.
TIdentityData IdentityOf(const TPdPacket& packet) {
    const int count = packet.ObjectCount();
    auto object = [&](int i) { return i < count ? packet.Objects[i] : 0u; };
    return {.IdHeaderVdo = object(1),
            .CertStatVdo = object(2),
            .ProductVdo = object(3),
            .CableVdo = object(4),
            .HasCableVdo = count >= 5};
}

struct TIdentityObjectKind {
    std::string_view Name;
    TFieldTable (*Fields)();
};

// By object position 1..4 of the answer.
const std::array<TIdentityObjectKind, 4> kIdentityObjects = {{
    {" [ ID Header VDO ]", IdHeaderVdoFields},
    {" [ Cert Stat VDO ]", CertStatVdoFields},
    {" [ Product VDO ]", ProductVdoFields},
    {" [ Cable VDO ]", CableVdoFields},
}};

// An object read with a field table of the full decode: its name in the head, a line per entry.
TTreeNode EntryObjectNode(int position, uint32_t object, std::string_view name, TPdTable table) {
    TTreeNode node{ObjectNodeHead(position, object) + " [ " + std::string(name) + " ]", {}};
    AddEntryLines(node, table, object);
    return node;
}

// Objects 1..3 of a Discover Identity ACK: ID Header, Cert Stat and Product VDO.
constexpr int kProductVdoPosition = 3;

// The product type VDOs after the Product VDO of a port's answer (UFP VDO, pad, DFP VDO), or none
// when the port names no UFP or DFP product type: the designed Cable VDO node stays for those.
std::vector<TIdentityVdo> PortProductVdos(const TPdPacket& packet) {
    if (packet.SopKind != kSop || packet.ObjectCount() < 2) return {};
    const bool svdm1 = VdmVersionMajor(packet.Objects[0]) == 0;
    std::vector<TIdentityVdo> layout = IdentityVdoLayout(false, svdm1, packet.Objects[1]);
    if (layout.size() <= size_t(kProductVdoPosition)) return {};
    return {layout.begin() + kProductVdoPosition, layout.end()};
}

void AddIdentityNodes(std::vector<TTreeNode>& nodes, const TPdPacket& packet) {
    const std::vector<TIdentityVdo> productVdos = PortProductVdos(packet);
    const int designedLast = std::min(packet.ObjectCount(), 5) - 1;
    const int last = productVdos.empty() ? designedLast : std::min(designedLast, kProductVdoPosition);
    for (int i = 1; i <= last; ++i) {
        const TIdentityObjectKind& kind = kIdentityObjects[static_cast<size_t>(i - 1)];
        TTreeNode node{ObjectNodeHead(i, packet.Objects[i]) + std::string(kind.Name), {}};
        AddFieldLines(node, kind.Fields(), packet.Objects[i]);
        nodes.push_back(std::move(node));
    }
    for (size_t k = 0; k < productVdos.size(); ++k) {
        const int i = kProductVdoPosition + 1 + int(k);
        if (i >= packet.ObjectCount()) break;
        nodes.push_back(EntryObjectNode(i, packet.Objects[i], productVdos[k].Name, productVdos[k].Table));
    }
}

}  // namespace

void AddVdmNodes(TAnalysisTree& tree, const TPdPacket& packet) {
    const int count = packet.ObjectCount();
    if (count < 1) return;
    const uint32_t vdmHeader = packet.Objects[0];
    tree.Nodes.push_back(VdmHeaderNode(vdmHeader));
    if (IsDiscoverIdentityAck(vdmHeader)) {
        tree.Identity = IdentityOf(packet);
        AddIdentityNodes(tree.Nodes, packet);
        return;
    }
    // The objects of an alternate mode's commands read with their tables; any other VDO stays a word.
    const TModeVdo mode = ModeVdoOf(vdmHeader, packet.SopKind);
    for (int i = 1; i < count; ++i) {
        tree.Nodes.push_back(mode.Table.empty()
                                 ? TTreeNode{ObjectNodeHead(i, packet.Objects[i]), {}}
                                 : EntryObjectNode(i, packet.Objects[i], mode.Name, mode.Table));
    }
}

std::string_view VendorName(uint32_t vendorId) {
    return vendorId == 0x05AC ? "Apple Inc" : "";
}

}  // namespace tq
