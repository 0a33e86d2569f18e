// Alternate-mode and USB4 entry traffic of the test sessions (written with the BMC encoder) as the
// message list, the analysis tree and the full decode read it: DisplayPort, Thunderbolt 3 and
// Enter_USB with the identity objects that gate USB4.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "capture/capture_record.h"
#include "interchange/message_export.h"
#include "pd/analysis_tree.h"
#include "pd/pd_full_decode.h"
#include "tests/support/alt_mode_session.h"
#include "tests/support/json_reader.h"

namespace tq {
namespace {

using C = TVdmCommand;
using T = TVdmCommandType;
using Lines = std::vector<std::string>;

// The message list's descriptions of the Vendor_Defined and Enter_USB messages, in order.
Lines AltDescriptions(const TCaptureRecord& record) {
    // Keeps only Vendor_Defined and Enter_USB packets and drops every other message type, so each
    // expected list in the list test holds alt-mode traffic alone, in capture order.
    Lines lines;
    for (const TPdPacket& packet : record.DecodeLists.Packets) {
        if (packet.Is(TPdMessageType::VendorDefined) || packet.Is(TPdMessageType::EnterUsb))
            lines.push_back(packet.Description);
    }
    return lines;
}

// Which message of a session: a structured VDM by SVID, command, type and SOP, or an Enter_USB.
struct TPick {
    // Compared with the SVID of the VDM header in object 0; ignored, along with Command, Type and
    // Sop, when EnterUsb is set.
    uint32_t Svid = 0;
    C Command = C::DiscoverIdentity;
    T Type = T::Req;
    // Compared with the packet's SopKind; the SOP default lets port-partner picks leave it out, so
    // only cable picks pass kSopPrime.
    int Sop = kSop;
    // When set, IndexOf returns the first Enter_USB packet of the record and looks at nothing else
    // in the pick.
    bool EnterUsb = false;
};

// Returns the index of the first packet that matches, or -1 when none does; callers assert a
// non-negative index before they use it. Only the first match counts, so two messages that share
// SVID, command and type can be told apart only by their SOP.
int IndexOf(const TCaptureRecord& record, const TPick& pick) {
    const std::vector<TPdPacket>& packets = record.DecodeLists.Packets;
    for (size_t i = 0; i < packets.size(); ++i) {
        const TPdPacket& p = packets[i];
        if (pick.EnterUsb) {
            if (p.Is(TPdMessageType::EnterUsb)) return int(i);
            continue;
        }
        // Skips non-VDM packets, packets on another SOP, and VDMs with no objects, because the
        // header read below sits in Objects[0].
        if (!p.Is(TPdMessageType::VendorDefined) || p.SopKind != pick.Sop || p.ObjectCount() < 1) continue;
        const uint32_t h = p.Objects[0];
        // Command, SVID and command type must all match; the DisplayPort Discover Modes REQ and
        // ACK share SVID and command and differ only in type.
        if (VdmIs(h, pick.Command) && VdmSvid(h) == pick.Svid && VdmTypeOf(h) == pick.Type) return int(i);
    }
    return -1;
}

// Searches depth-first: each field is tested before its children, and siblings in order, so when
// an id repeats the first one met in pre-order wins; returns nullptr when no field at any depth
// carries the id.
const TPdField* FindField(const std::vector<TPdField>& fields, std::string_view id) {
    for (const TPdField& field : fields) {
        if (field.Id == id) return &field;
        if (const TPdField* inner = FindField(field.Children, id)) return inner;
    }
    return nullptr;
}

enum class Session { Dp, Tbt3, Usb4 };

// Each record is built once, on the first call, and kept in a function-local static, so every case
// reuses the same three records instead of encoding them again; the returned references stay valid
// until the program ends.
const TCaptureRecord& RecordOf(Session session) {
    static const TCaptureRecord dp = testing::DpCapture({});
    static const TCaptureRecord tbt = BuildCaptureRecord(testing::TbtStored());
    // Built with explicit arguments; the list test builds its own Usb4Stored() record with default
    // arguments, and the two records are separate objects.
    static const TCaptureRecord usb4 = BuildCaptureRecord(testing::Usb4Stored(3, true, true));
    // Only Dp and Tbt3 return inside the switch; any other value falls through to the USB4 record.
    switch (session) {
        case Session::Dp:
            return dp;
        case Session::Tbt3:
            return tbt;
        case Session::Usb4:
            break;
    }
    return usb4;
}

// Each case names a session, a message pick and a field id, and expects both the decoded value
// string and its text; the text is empty where the field has no named meaning.
TEST(AltModeDecode, TheFullDecodeReadsEachFieldOfTheSessionsByItsId) {
    struct Case {
        Session session;
        TPick pick;
        std::string_view id;
        std::string value;
        std::string text;
    };
    // All picks leave Sop at SOP except tbtCable and cableIdentity, which read the cable's SOP'
    // answers.
    const TPick dpModes{kDisplayPortSvid, C::DiscoverModes, T::Ack};
    const TPick dpStatus{kDisplayPortSvid, C::DpStatusUpdate, T::Ack};
    const TPick dpAttention{kDisplayPortSvid, C::Attention, T::Req};
    const TPick dpConfigure{kDisplayPortSvid, C::DpConfigure, T::Req};
    const TPick tbtDevice{kThunderboltSvid, C::DiscoverModes, T::Ack};
    const TPick tbtCable{kThunderboltSvid, C::DiscoverModes, T::Ack, kSopPrime};
    const TPick tbtEnter{kThunderboltSvid, C::EnterMode, T::Req};
    const TPick portIdentity{kPdSid, C::DiscoverIdentity, T::Ack};
    const TPick cableIdentity{kPdSid, C::DiscoverIdentity, T::Ack, kSopPrime};
    // The designated initializer leaves every VDM member at its default; IndexOf ignores those
    // members for an Enter_USB pick.
    const TPick enterUsb{.EnterUsb = true};
    // The same id can be read from different messages: the HPD field reads 0 [HPD_Low] in the
    // Status Update ACK and 1 [HPD_High] in the Attention. This shows that the decode reads each
    // message on its own.
    const Case cases[] = {
        {Session::Dp, dpModes, pdf::kDpCapsUfpDPins.Id, "0x0C", "C, D"},
        {Session::Dp, dpModes, pdf::kDpCapsDfpDPins.Id, "0x00", "none"},
        {Session::Dp, dpModes, pdf::kDpCapsPortCapability.Id, "1", "UFP_D-capable"},
        {Session::Dp, dpModes, pdf::kDpCapsReceptacle.Id, "1", "USB Type-C receptacle"},
        {Session::Dp, dpModes, pdf::kDpCapsSignaling.Id, "0x1", ""},
        {Session::Dp, dpModes, pdf::kDpCapsUsb2NotUsed.Id, "No", ""},
        {Session::Dp, dpStatus, pdf::kDpStatusConnected.Id, "2", "UFP_D connected"},
        {Session::Dp, dpStatus, pdf::kDpStatusHpd.Id, "0", "HPD_Low"},
        {Session::Dp, dpStatus, pdf::kDpStatusEnabled.Id, "No", ""},
        {Session::Dp, dpAttention, pdf::kDpStatusHpd.Id, "1", "HPD_High"},
        {Session::Dp, dpAttention, pdf::kDpStatusEnabled.Id, "Yes", ""},
        {Session::Dp, dpAttention, pdf::kDpStatusIrqHpd.Id, "No", ""},
        {Session::Dp, dpAttention, pdf::kDpStatusExitRequest.Id, "No", ""},
        {Session::Dp, dpAttention, pdf::kDpStatusUsbRequest.Id, "No", ""},
        {Session::Dp, dpAttention, pdf::kDpStatusMultiFunction.Id, "No", ""},
        {Session::Dp, dpAttention, pdf::kDpStatusPowerLow.Id, "No", ""},
        {Session::Dp, dpConfigure, pdf::kDpConfigPins.Id, "0x08", "D"},
        {Session::Dp, dpConfigure, pdf::kDpConfigSignaling.Id, "0x1", ""},
        {Session::Dp, dpConfigure, pdf::kDpConfigSelect.Id, "2", "Set configuration for UFP_U as UFP_D"},
        {Session::Tbt3, tbtDevice, pdf::kTbtDeviceMode.Id, "0x0001", ""},
        {Session::Tbt3, tbtDevice, pdf::kTbtDeviceAdapter.Id, "0", "TBT3 Adapter"},
        {Session::Tbt3, tbtDevice, pdf::kTbtDeviceVendorB0.Id, "No", ""},
        {Session::Tbt3, tbtDevice, pdf::kTbtDeviceIntelB0.Id, "No", ""},
        {Session::Tbt3, tbtCable, pdf::kTbtCableMode.Id, "0x0001", ""},
        {Session::Tbt3, tbtCable, pdf::kTbtCableSpeed.Id, "3",
         "10 Gbps and 20 Gbps (TBT 3rd Gen active cables and 20 Gbps passive cables)"},
        {Session::Tbt3, tbtCable, pdf::kTbtCableActive.Id, "0", "Passive cable"},
        {Session::Tbt3, tbtCable, pdf::kTbtCableRounded.Id, "0", "3rd Gen Non-Rounded TBT"},
        {Session::Tbt3, tbtCable, pdf::kTbtCableType.Id, "0", "Non-Optical"},
        {Session::Tbt3, tbtEnter, pdf::kTbtEnterMode.Id, "0x0001", ""},
        {Session::Tbt3, tbtEnter, pdf::kTbtEnterCableSpeed.Id, "3",
         "10 Gbps and 20 Gbps (TBT 3rd Gen active cables and 20 Gbps passive cables)"},
        {Session::Tbt3, tbtEnter, pdf::kTbtEnterAdapter.Id, "0", "TBT3 Adapter"},
        {Session::Tbt3, tbtEnter, pdf::kTbtEnterActive.Id, "0", "Passive cable"},
        {Session::Tbt3, tbtEnter, pdf::kTbtEnterLinkTraining.Id, "0",
         "Active with bi-directional LSRX1 communication or when Passive"},
        {Session::Usb4, enterUsb, pdf::kEudoUsbMode.Id, "2", "USB4"},
        {Session::Usb4, enterUsb, pdf::kEudoCableSpeed.Id, "3", "USB4 Gen3"},
        {Session::Usb4, enterUsb, pdf::kEudoCableType.Id, "1", "Active Re-timer"},
        {Session::Usb4, enterUsb, pdf::kEudoCableCurrent.Id, "2", "3 A"},
        {Session::Usb4, enterUsb, pdf::kEudoPcie.Id, "Yes", ""},
        {Session::Usb4, enterUsb, pdf::kEudoDp.Id, "Yes", ""},
        {Session::Usb4, enterUsb, pdf::kEudoTbt.Id, "No", ""},
        {Session::Usb4, enterUsb, pdf::kEudoHostPresent.Id, "Yes", ""},
        {Session::Usb4, enterUsb, pdf::kEudoUsb4Drd.Id, "No", ""},
        {Session::Usb4, portIdentity, pdf::kIdHeaderUfpType.Id, "1", "PDUSB Hub"},
        {Session::Usb4, portIdentity, pdf::kIdHeaderDfpType.Id, "1", "PDUSB Hub"},
        {Session::Usb4, portIdentity, pdf::kUfpDeviceCapability.Id, "0x8", "USB4 Device"},
        {Session::Usb4, portIdentity, pdf::kDfpHostCapability.Id, "0x4", "USB4 Host"},
        {Session::Usb4, cableIdentity, pdf::kActiveCableUsbSpeed.Id, "3", "USB4 Gen3"},
        {Session::Usb4, cableIdentity, pdf::kActiveCable2Usb4.Id, "0", "Supported"},
    };
    for (const Case& c : cases) {
        // Tags any failure with the field id, because one loop runs every case.
        SCOPED_TRACE(std::string(c.id));
        const TCaptureRecord& record = RecordOf(c.session);
        const int index = IndexOf(record, c.pick);
        // ASSERT ends the whole test at the first missing message; a negative index must not reach
        // the size_t cast below.
        ASSERT_GE(index, 0);
        // The full decode is given the whole packet list and the record's analysis as well as the
        // index, so it has the capture around the message and not only the message's own objects.
        const TPdDecode decode = DecodePacketAt(record.DecodeLists.Packets, record.Analysis, size_t(index));
        const TPdField* field = FindField(decode.Fields, c.id);
        // Stops before the dereference below when no field at any depth has the id.
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->Value, c.value);
        EXPECT_EQ(field->Text, c.text);
    }
}

// Each session variant is encoded, and its full ordered list of alt-mode descriptions is compared
// entry by entry.
TEST(AltModeDecode, TheListSaysWhatEachEntryCarries) {
    struct Case {
        const char* what;
        TCaptureRecord record;
        Lines descriptions;
    };
    // Pin C with exitAfter: the expected list differs from the plain pin D session only in "DP
    // Configure : REQ pin C" and the two Exit Mode entries at the end.
    testing::DpSession pinC;
    pinC.pinConfigured = testing::PinBit('C');
    pinC.exitAfter = true;
    // No HPD and a busy first Enter Mode: the list shows BUSY, then a second Enter Mode REQ, and
    // the Attention reports HPD low.
    testing::DpSession noMonitor;
    noMonitor.hpd = false;
    noMonitor.enterBusy = true;
    // A refused Enter Mode ends the list at the NAK, with no Status Update, Configure or Attention
    // after it.
    testing::DpSession refused;
    refused.enterNak = true;
    const Case cases[] = {
        {"DisplayPort on pin D",
         testing::DpCapture({}),
         {"Discover Identity : REQ", "Discover Identity : ACK", "Discover SVIDs : REQ",
          "Discover SVIDs : ACK", "Discover Modes : REQ DP", "Discover Modes : ACK DP pins C, D",
          "Enter Mode : REQ DP", "Enter Mode : ACK DP", "DP Status Update : REQ DFP_D connected, HPD low",
          "DP Status Update : ACK UFP_D connected, HPD low", "DP Configure : REQ pin D", "DP Configure : ACK",
          "Attention : HPD high"}},
        {"DisplayPort on pin C, then exit",
         testing::DpCapture(pinC),
         {"Discover Identity : REQ", "Discover Identity : ACK", "Discover SVIDs : REQ",
          "Discover SVIDs : ACK", "Discover Modes : REQ DP", "Discover Modes : ACK DP pins C, D",
          "Enter Mode : REQ DP", "Enter Mode : ACK DP", "DP Status Update : REQ DFP_D connected, HPD low",
          "DP Status Update : ACK UFP_D connected, HPD low", "DP Configure : REQ pin C", "DP Configure : ACK",
          "Attention : HPD high", "Exit Mode : REQ DP", "Exit Mode : ACK DP"}},
        {"no monitor after a busy Enter Mode",
         testing::DpCapture(noMonitor),
         {"Discover Identity : REQ", "Discover Identity : ACK", "Discover SVIDs : REQ",
          "Discover SVIDs : ACK", "Discover Modes : REQ DP", "Discover Modes : ACK DP pins C, D",
          "Enter Mode : REQ DP", "Enter Mode : BUSY", "Enter Mode : REQ DP", "Enter Mode : ACK DP",
          "DP Status Update : REQ DFP_D connected, HPD low",
          "DP Status Update : ACK UFP_D connected, HPD low", "DP Configure : REQ pin D", "DP Configure : ACK",
          "Attention : HPD low"}},
        {"Enter Mode refused",
         testing::DpCapture(refused),
         {"Discover Identity : REQ", "Discover Identity : ACK", "Discover SVIDs : REQ",
          "Discover SVIDs : ACK", "Discover Modes : REQ DP", "Discover Modes : ACK DP pins C, D",
          "Enter Mode : REQ DP", "Enter Mode : NAK"}},
        {"Thunderbolt 3",
         BuildCaptureRecord(testing::TbtStored()),
         {"Discover Identity : REQ", "Discover Identity : ACK", "Discover SVIDs : REQ",
          "Discover SVIDs : ACK", "Discover Modes : REQ TBT3", "Discover Modes : ACK TBT3",
          "Discover Modes : REQ TBT3", "Discover Modes : ACK TBT3 cable, 20 Gbps", "Enter Mode : REQ TBT3",
          "Enter Mode : ACK TBT3", "Enter Mode : REQ TBT3, 20 Gbps cable", "Enter Mode : ACK TBT3"}},
        {"USB4",
         BuildCaptureRecord(testing::Usb4Stored()),
         {"Discover Identity : REQ", "Discover Identity : ACK", "Discover Identity : REQ",
          "Discover Identity : ACK", "Enter USB : USB4, USB4 Gen3 cable"}},
    };
    // Whole vectors are compared, so the count, the order and every text must match; c.what names
    // the failing session.
    for (const Case& c : cases) EXPECT_EQ(AltDescriptions(c.record), c.descriptions) << c.what;
}

// The tree's node heads and lines of one message.
struct TTreeView {
    // One entry for each top-level node's text.
    Lines Heads;
    // Children[i] holds the texts of the direct children of Heads[i]; deeper levels are dropped.
    std::vector<Lines> Children;
};
// A function that returns a value cannot use gtest's ASSERT macros, so a missing message is
// recorded with EXPECT and an empty view is returned instead.
TTreeView TreeOf(const TCaptureRecord& record, const TPick& pick) {
    const int index = IndexOf(record, pick);
    EXPECT_GE(index, 0);
    TTreeView view;
    if (index < 0) return view;
    // Uses the single-packet overload, which reads the message from its own bits only.
    const TAnalysisTree tree = BuildAnalysisTree(record.DecodeLists.Packets[size_t(index)]);
    for (const TTreeNode& node : tree.Nodes) {
        view.Heads.push_back(node.Text);
        view.Children.emplace_back();
        for (const TTreeNode& child : node.Children) view.Children.back().push_back(child.Text);
    }
    return view;
}

TEST(AltModeDecode, TheTreeNamesEachModeObjectAndReadsItsFields) {
    const TCaptureRecord& dp = RecordOf(Session::Dp);
    const TTreeView modes = TreeOf(dp, {kDisplayPortSvid, C::DiscoverModes, T::Ack});
    // The four heads are the packet, the header, the VDM header object and the one mode object, so
    // Heads[3] is Objects[1].
    ASSERT_EQ(modes.Heads.size(), 4u);
    EXPECT_EQ(modes.Heads[3], "Objects:[ 1 ] = 0x000C0045 [ DisplayPort Capabilities ]");
    // Worked value 0x000C0045: the low byte 0x45 is 0100 0101, so B1~0 = 1, B5~2 = 0x1, B6 = 1 and
    // B7 = 0; B23~16 = 0x0C gives UFP_D pins C, D; B15~8 = 0x00 gives none.
    EXPECT_EQ(modes.Children[3],
              (Lines{"Port Capability : B1~0 = 1 [ UFP_D-capable ]",
                     "Signaling for Transport of DisplayPort Protocol : B5~2 = 0x1",
                     "Receptacle Indication : B6 = 1 [ USB Type-C receptacle ]",
                     "USB r2.0 Signaling Not Used : B7 = 0",
                     "DFP_D Pin Assignments Supported : B15~8 = 0x00 [ none ]",
                     "UFP_D Pin Assignments Supported : B23~16 = 0x0C [ C, D ]", "Reserved : B31~24 = 0"}));
    const TTreeView status = TreeOf(dp, {kDisplayPortSvid, C::Attention, T::Req});
    ASSERT_EQ(status.Heads.size(), 4u);
    EXPECT_NE(status.Heads[3].find(" [ DisplayPort Status ]"), std::string::npos);
    // Status field lines come in a fixed order, with the connection field first and the HPD state
    // at position 6.
    EXPECT_EQ(status.Children[3][0], "DFP_D/UFP_D Connected : B1~0 = 2 [ UFP_D connected ]");
    EXPECT_EQ(status.Children[3][6], "HPD State : B7 = 1 [ HPD_High ]");
    const TTreeView configure = TreeOf(dp, {kDisplayPortSvid, C::DpConfigure, T::Req});
    // Children[2] belongs to the VDM header, and its command 0x11 is named DP Configure; the
    // configuration object is the last head.
    EXPECT_EQ(configure.Children[2][0], "Command : B4~0 = 0x11 [ DP Configure ]");
    EXPECT_NE(configure.Heads.back().find(" [ DisplayPort Configurations ]"), std::string::npos);

    const TCaptureRecord& tbt = RecordOf(Session::Tbt3);
    // One SVID gives three different VDO readings, chosen by command, command type and SOP.
    EXPECT_NE(TreeOf(tbt, {kThunderboltSvid, C::DiscoverModes, T::Ack})
                  .Heads.back()
                  .find(" [ TBT3 Device Discover Mode VDO ]"),
              std::string::npos);
    EXPECT_NE(TreeOf(tbt, {kThunderboltSvid, C::DiscoverModes, T::Ack, kSopPrime})
                  .Heads.back()
                  .find(" [ TBT3 Cable Discover Mode VDO ]"),
              std::string::npos);
    EXPECT_NE(
        TreeOf(tbt, {kThunderboltSvid, C::EnterMode, T::Req}).Heads.back().find(" [ TBT3 Enter Mode VDO ]"),
        std::string::npos);

    // A dock's answer: the UFP VDO, the pad and the DFP VDO instead of a Cable VDO.
    const TTreeView identity = TreeOf(RecordOf(Session::Usb4), {kPdSid, C::DiscoverIdentity, T::Ack});
    // Nine heads: the packet, the header and seven objects, the last three being the UFP VDO, the
    // pad and the DFP VDO.
    ASSERT_EQ(identity.Heads.size(), 9u);
    EXPECT_NE(identity.Heads[6].find(" [ UFP VDO ]"), std::string::npos);
    EXPECT_NE(identity.Heads[7].find(" [ Pad ]"), std::string::npos);
    EXPECT_NE(identity.Heads[8].find(" [ DFP VDO ]"), std::string::npos);
    // The line is searched for rather than indexed, so only its text is checked and not its
    // position among the children.
    EXPECT_NE(std::find(identity.Children[6].begin(), identity.Children[6].end(),
                        "Device Capability : B27~24 = 0x8 [ USB4 Device ]"),
              identity.Children[6].end());
    EXPECT_NE(std::find(identity.Children[8].begin(), identity.Children[8].end(),
                        "Host Capability : B26~24 = 0x4 [ USB4 Host ]"),
              identity.Children[8].end());
}

// The field of id under a JSON message's "fields" (at any depth): value and text.
std::optional<std::pair<std::string, std::string>> JsonField(const testing::Json& node, std::string_view id) {
    // Returns nullopt when the node has no "fields" member; otherwise each field's id is tested
    // before the search goes down into that field's own "fields".
    const testing::Json* fields = node.Find("fields");
    if (fields == nullptr) return std::nullopt;
    for (const testing::Json& field : fields->Items) {
        const testing::Json* fieldId = field.Find("id");
        // On a match, "value" and "text" are found and dereferenced directly, so a matching field
        // must carry both members.
        if (fieldId != nullptr && fieldId->Text == id)
            return std::make_pair(field.Find("value")->Text, field.Find("text")->Text);
        // The recursive search returns the first match in pre-order, the same order FindField uses
        // on the decode.
        if (auto inner = JsonField(field, id)) return inner;
    }
    return std::nullopt;
}

TEST(AltModeDecode, TheMessagesJsonCarriesTheModeFieldsByIdBesideTheDescription) {
    struct Case {
        Session session;
        std::string description;
        std::string_view id;
        std::pair<std::string, std::string> field;
    };
    const Case cases[] = {
        {Session::Dp, "DP Configure : REQ pin D", pdf::kDpConfigPins.Id, {"0x08", "D"}},
        {Session::Dp, "Attention : HPD high", pdf::kDpStatusHpd.Id, {"1", "HPD_High"}},
        {Session::Dp, "Discover Modes : ACK DP pins C, D", pdf::kDpCapsUfpDPins.Id, {"0x0C", "C, D"}},
        {Session::Tbt3, "Discover Modes : ACK TBT3 cable, 20 Gbps", pdf::kTbtCableMode.Id, {"0x0001", ""}},
        {Session::Usb4, "Enter USB : USB4, USB4 Gen3 cable", pdf::kEudoCableSpeed.Id, {"3", "USB4 Gen3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        // The messages JSON is exported from the shared record and parsed again for each case;
        // ASSERT stops the test if parsing yields nothing.
        const std::optional<testing::Json> json = testing::ParseJson(MessagesJson(RecordOf(c.session)));
        ASSERT_TRUE(json);
        const testing::Json* message = nullptr;
        // The loop does not break, so when several items share a description, the last one is
        // used.
        for (const testing::Json& item : json->Items) {
            const testing::Json* description = item.Find("description");
            if (description != nullptr && description->Text == c.description) message = &item;
        }
        ASSERT_NE(message, nullptr);
        // The field is looked up under the message's "pd" object, which is dereferenced directly,
        // and then compared as a value/text pair.
        EXPECT_EQ(JsonField(*message->Find("pd"), c.id), c.field);
    }
}

}  // namespace
}  // namespace tq
