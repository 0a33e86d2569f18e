#pragma once
// The tab "检查" beside "协议分析": the checker's verdict on top and its findings below, for the
// capture the message list shows. Clicking a finding asks for its message to be selected and the
// waveform to be scrolled to it.
#include <QWidget>

#include <cstdint>
#include <vector>

#include "checker/check_report.h"

class QLabel;
class QTableView;
class QTabWidget;

namespace tq {

class CaptureSlots;
class CheckListModel;

class CheckPanel : public QWidget {
    Q_OBJECT
public:
    explicit CheckPanel(const CaptureSlots& captureSlots, QWidget* parent = nullptr);

    // Checks the capture of the slot (an empty slot, or -1, shows nothing) and shows the result.
    void ShowSlot(int slot);
    int ShownSlot() const { return slot_; }
    const TCheckReport& Report() const { return report_; }
    // The packets that carry an error finding, each once, in order.
    std::vector<int> ErrorPackets() const;

    CheckListModel* Model() const { return model_; }
    QTableView* Table() const { return tvChecks_; }
    QLabel* Verdict() const { return lblVerdict_; }
    QLabel* AltModeVerdict() const { return lblAltModeVerdict_; }

signals:
    // A finding was clicked: its packet (-1 for none), its time in the slot's capture and the damaged
    // frame it is about (-1 for none).
    void FindingActivated(int slot, int packetIndex, int32_t tick, int damagedIndex);
    // The panel shows a new report for the slot (-1: none).
    void ReportShown(int slot);

private:
    void RowClicked(int row);

    const CaptureSlots& slots_;
    int slot_ = -1;
    TCheckReport report_;
    QLabel* lblAltModeVerdict_ = nullptr;
    QLabel* lblVerdict_ = nullptr;
    QTableView* tvChecks_ = nullptr;
    CheckListModel* model_ = nullptr;
};

// Adds the tab with a new panel right after the page `besidePage` of `pages`.
CheckPanel* InstallCheckTab(QTabWidget* pages, QWidget* besidePage, const CaptureSlots& captureSlots);

}  // namespace tq
