#pragma once
// The message grid with the analysis tree beside it (tab "协议分析"), the full decode pane in a tab
// beside the tree, and the vendor memo memoApple (tab "苹果电源"): FillMessageList and the grid's
// click handlers.
#include <QObject>

#include <cstdint>
#include <vector>

#include "pd/capability_entries.h"
#include "pd/identity_view.h"

class QPlainTextEdit;
class QSplitter;
class QTabWidget;

namespace tq {

class AnalysisTreeView;
class CaptureSlots;
class FullDecodeView;
class MessageGrid;

class ProtocolPanels : public QObject {
    Q_OBJECT
public:
    // Builds the grid and the tree into analysisPage and memoApple into vendorPage.
    ProtocolPanels(CaptureSlots& captureSlots, QWidget* analysisPage, QWidget* vendorPage,
                   QObject* parent = nullptr);

    MessageGrid* Grid() const { return sgCommandList_; }
    AnalysisTreeView* Tree() const { return tvPDAnalyse_; }
    FullDecodeView* FullDecode() const { return tvFullDecode_; }
    // The tabs that switch between the analysis tree and the full decode.
    QTabWidget* TreeTabs() const { return tabsTree_; }
    QPlainTextEdit* VendorMemo() const { return memoApple_; }
    // The slot the grid shows (its Tag).
    int ShownSlot() const;

    // Rebuilds the grid, the vendor memo and (from a Source Capabilities message) the capability
    // list from slot `slot`, then selects packet `selectedIndex` and shows it in the tree.
    void FillMessageList(int slot, int selectedIndex);

    // The grid's "显示损坏帧": damaged frames get rows of their own between the messages.
    void SetShowDamagedFrames(bool show);
    bool ShowsDamagedFrames() const { return showDamaged_; }
    // Shows slot `slot` with the row of its damaged frame `damagedIndex` selected, switching
    // "显示损坏帧" on (and its menu item with it) when it is off.
    void SelectDamagedFrame(int slot, int damagedIndex);

    void sgCommandListClick();
    void sgCommandListDblClick();

signals:
    // The capability list gets these entries (and hides sliderPPS).
    void CapabilitiesRefilled(const std::vector<tq::TCapabilityEntry>& entries);
    // The capture shown leaves this power object (its position in the offer; 0 none) in force.
    void ObjectInForceShown(int objectPosition);
    // The damaged frames are shown (or no longer): the waveform marks them too.
    void DamagedFramesShown(bool show);
    // The waveform view scrolls so that this tick is at its left edge.
    void ScrollWaveformTo(int32_t startTick);
    // A Discover Identity ACK is shown in the tree: the e-Marker window shows this identity.
    void IdentityShown(const tq::TIdentityData& identity);

private:
    // The packet of grid row r in the slot the grid shows, or null.
    const TPdPacket* PacketOfRow(int row) const;
    // Shows a packet of the shown slot (or none) in the analysis tree and the full decode.
    void ShowPacket(const TPdPacket* packet);

    CaptureSlots& slots_;
    MessageGrid* sgCommandList_ = nullptr;
    AnalysisTreeView* tvPDAnalyse_ = nullptr;
    QTabWidget* tabsTree_ = nullptr;
    FullDecodeView* tvFullDecode_ = nullptr;
    QPlainTextEdit* memoApple_ = nullptr;
    bool showDamaged_ = false;
};

}  // namespace tq
