/*
 * Builds the protocol pages into widgets it is handed and keeps the message grid, the analysis
 * tree, the full decode and the vendor memo showing one slot. FillMessageList turns a slot's
 * decode lists into a message list, moves it into the grid's model, then selects and shows a
 * packet. ShownSlot is read back from that model, so PacketOfRow, ShowPacket and the click
 * handlers all work on whichever slot was filled last. Turning damaged frames on or off refills
 * the list and keeps the packet that was selected.
 */
#include "capture/ui/protocol_panels.h"

#include <QPlainTextEdit>
#include <QSplitter>
#include <QTabWidget>
#include <QVBoxLayout>

#include "capture/capture_slots.h"
#include "misc/text.h"
#include "pd/message_rows.h"
#include "pd/ui/analysis_tree_view.h"
#include "pd/ui/full_decode_view.h"
#include "pd/ui/message_grid.h"
#include "pd/ui/message_list_model.h"

namespace tq {

namespace {

// Zero margins and spacing let the page's single child fill it completely.
QVBoxLayout* FillingLayout(QWidget* page) {
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return layout;
}

}  // namespace

ProtocolPanels::ProtocolPanels(CaptureSlots& captureSlots, QWidget* analysisPage, QWidget* vendorPage,
                               QObject* parent)
    : QObject(parent), slots_(captureSlots) {
    // The splitter is parented to analysisPage, and the grid and the tab widget are parented to
    // the splitter, so Qt deletes them with the page.
    auto* split = new QSplitter(Qt::Horizontal, analysisPage);
    split->setObjectName(QStringLiteral("splitterAnalysis"));
    split->setChildrenCollapsible(false);
    sgCommandList_ = new MessageGrid(split);
    tabsTree_ = new QTabWidget(split);
    tabsTree_->setObjectName(QStringLiteral("tabsTree"));
    tvPDAnalyse_ = new AnalysisTreeView(tabsTree_);
    tvFullDecode_ = new FullDecodeView(tabsTree_);
    tabsTree_->addTab(tvPDAnalyse_, AnalysisTreeCaption());
    tabsTree_->addTab(tvFullDecode_, FullDecodeCaption());
    split->addWidget(sgCommandList_);
    split->addWidget(tabsTree_);
    // The grid's designed columns are wider than the page: it gets two thirds.
    split->setStretchFactor(0, 2);
    split->setStretchFactor(1, 1);
    FillingLayout(analysisPage)->addWidget(split);

    memoApple_ = new QPlainTextEdit(vendorPage);
    memoApple_->setObjectName(QStringLiteral("memoApple"));
    memoApple_->setReadOnly(true);
    memoApple_->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Only an Apple charger sends these vendor messages; an empty page says so instead of staying blank.
    memoApple_->setPlaceholderText(QString::fromStdString(
        PickText("本次抓包中没有苹果电源的厂商消息(只有苹果充电器会发送)",
                 "本次抓包中沒有蘋果電源的廠商消息(只有蘋果充電器會發送)",
                 "No Apple vendor messages in this capture (only an Apple charger sends them)")));
    FillingLayout(vendorPage)->addWidget(memoApple_);

    // The grid's own check box reaches SetShowDamagedFrames here; that method ignores a value
    // equal to the current one.
    connect(sgCommandList_, &MessageGrid::ShowDamagedFramesChanged, this,
            &ProtocolPanels::SetShowDamagedFrames);
    connect(sgCommandList_, &MessageGrid::RowClicked, this, &ProtocolPanels::sgCommandListClick);
    connect(sgCommandList_, &MessageGrid::RowDoubleClicked, this, &ProtocolPanels::sgCommandListDblClick);
    connect(tvPDAnalyse_, &AnalysisTreeView::IdentityShown, this, &ProtocolPanels::IdentityShown);
}

int ProtocolPanels::ShownSlot() const {
    return sgCommandList_->Model()->List().Slot;
}

void ProtocolPanels::FillMessageList(int slot, int selectedIndex) {
    // An out-of-range slot is ignored and the grid keeps the list it had.
    if (slot < 0 || slot >= kSlotCount) return;
    const TCaptureRecord& record = slots_[slot];
    const TDecodeLists& lists = record.DecodeLists;
    TMessageList list =
        BuildMessageList(lists.Packets, record.Analysis, record.VbusSamples, slot, selectedIndex);
    // Damaged rows are added only while the option is on, which is why SetShowDamagedFrames
    // refills the list.
    if (showDamaged_) AddDamagedRows(list, lists.Damaged, record.VbusSamples, lists.Packets);
    // Everything needed after SetList is copied out first, because list is moved into the model.
    const int selectedRow = list.SelectedRow;
    const int shownPacket = list.ShownPacket;
    QStringList vendorLines;
    for (const std::string& line : list.VendorLines) vendorLines << QString::fromStdString(line);
    std::optional<std::vector<TCapabilityEntry>> capabilities = list.Capabilities;
    const std::optional<int> objectInForce = list.ObjectInForce;

    sgCommandList_->Model()->SetList(std::move(list));
    memoApple_->setPlainText(vendorLines.join(QLatin1Char('\n')));
    // These signals go out only when the list carries a capability list or an object in force.
    if (capabilities) emit CapabilitiesRefilled(*capabilities);
    if (objectInForce) emit ObjectInForceShown(*objectInForce);

    sgCommandList_->SetCurrentGridRow(selectedRow);
    // shownPacket indexes this slot's packets; -1 shows no packet and clears the tree and the full
    // decode.
    const auto& packets = slots_[slot].DecodeLists.Packets;
    ShowPacket(shownPacket >= 0 ? &packets[static_cast<size_t>(shownPacket)] : nullptr);
}

void ProtocolPanels::ShowPacket(const TPdPacket* packet) {
    const TCaptureRecord& record = slots_[ShownSlot()];
    const auto& packets = record.DecodeLists.Packets;
    // The index is the pointer's offset into the shown slot's packets, so packet must point into
    // that vector; null becomes -1.
    const int index = packet ? static_cast<int>(packet - packets.data()) : -1;
    tvPDAnalyse_->ShowPacketTree(packets, record.Analysis, index);
    tvFullDecode_->ShowPacket(packets, record.Analysis, index);
}

const TPdPacket* ProtocolPanels::PacketOfRow(int row) const {
    const auto& packets = slots_[ShownSlot()].DecodeLists.Packets;
    std::optional<int> packet = PacketIndexOfListRow(sgCommandList_->Model()->List(), row);
    // A row with no packet index, or an index past the shown slot's packets, gives null.
    if (!packet || *packet >= static_cast<int>(packets.size())) return nullptr;
    return &packets[static_cast<size_t>(*packet)];
}

void ProtocolPanels::SetShowDamagedFrames(bool show) {
    // Returning on an unchanged value avoids a needless refill and a repeated DamagedFramesShown
    // signal.
    if (show == showDamaged_) return;
    showDamaged_ = show;
    const auto& packets = slots_[ShownSlot()].DecodeLists.Packets;
    // The packet is looked up before the refill because adding or removing damaged rows shifts the
    // row numbers. Its index in packets does not change, so FillMessageList selects it again.
    const TPdPacket* shown = PacketOfRow(sgCommandList_->CurrentGridRow());
    FillMessageList(ShownSlot(), shown ? static_cast<int>(shown - packets.data()) : -1);
    emit DamagedFramesShown(show);
}

void ProtocolPanels::SelectDamagedFrame(int slot, int damagedIndex) {
    if (slot < 0 || slot >= kSlotCount) return;
    // Damaged frames have rows only while showDamaged_ is set; it is switched on through the
    // grid's check.
    if (!showDamaged_) sgCommandList_->SetShowDamagedFramesChecked(true);
    // Another slot is filled with no packet selected; when the slot is already shown, its list
    // stays as it is.
    if (slot != ShownSlot()) FillMessageList(slot, -1);
    const std::optional<int> row = ListRowOfDamaged(sgCommandList_->Model()->List(), damagedIndex);
    if (!row) return;
    sgCommandList_->SetCurrentGridRow(*row);
    // A damaged frame's row has no packet, so the tree and the full decode are cleared.
    ShowPacket(nullptr);
}

void ProtocolPanels::sgCommandListClick() {
    // A click on a row without a packet leaves the tree as it was.
    if (const TPdPacket* packet = PacketOfRow(sgCommandList_->CurrentGridRow())) ShowPacket(packet);
}

void ProtocolPanels::sgCommandListDblClick() {
    const int row = sgCommandList_->CurrentGridRow();
    const TPdPacket* packet = PacketOfRow(row);
    const TMessageList& list = sgCommandList_->Model()->List();
    // Grid row r reads Rows[r - 1], so row 0 is never a list row. For example, row 3 reads
    // Rows[2].
    if (!packet && row >= 1 && row <= static_cast<int>(list.Rows.size())) {
        // A damaged frame's row: the waveform shows the frame.
        const int frame = list.Rows[static_cast<size_t>(row - 1)].DamagedIndex;
        const auto& damaged = slots_[ShownSlot()].DecodeLists.Damaged;
        // A negative DamagedIndex, or one past the slot's damaged frames, scrolls nothing.
        if (frame >= 0 && frame < static_cast<int>(damaged.size()))
            emit ScrollWaveformTo(damaged[static_cast<size_t>(frame)].StartTick);
        return;
    }
    if (!packet) return;
    ShowPacket(packet);
    emit ScrollWaveformTo(packet->StartTick);
}

}  // namespace tq
