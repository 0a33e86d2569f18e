/*
 * Builds the check tab's widget: a bold verdict label, a second label for the alternate-mode
 * verdict that stays hidden until a report has one, and a read-only table with single-row
 * selection over a CheckListModel. ShowSlot runs the checker on the chosen slot's capture, stores
 * the report, fills the labels and the model, and then emits ReportShown. Row clicks and
 * activations pass through RowClicked to FindingActivated. ErrorPackets reads the stored report.
 */
#include "checker/ui/check_panel.h"

#include <algorithm>

#include <QHeaderView>
#include <QLabel>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

#include "capture/capture_slots.h"
#include "checker/check_texts.h"
#include "checker/checker.h"
#include "checker/ui/check_list_model.h"

namespace tq {

CheckPanel::CheckPanel(const CaptureSlots& captureSlots, QWidget* parent)
    : QWidget(parent), slots_(captureSlots) {
    setObjectName(QStringLiteral("pnlCheck"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);

    lblVerdict_ = new QLabel(this);
    lblVerdict_->setObjectName(QStringLiteral("lblVerdict"));
    lblVerdict_->setWordWrap(true);
    lblVerdict_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont bold = lblVerdict_->font();
    bold.setBold(true);
    lblVerdict_->setFont(bold);
    layout->addWidget(lblVerdict_);

    // What DisplayPort, Thunderbolt 3 or USB4 reached; shown only for captures with such traffic.
    lblAltModeVerdict_ = new QLabel(this);
    lblAltModeVerdict_->setObjectName(QStringLiteral("lblAltModeVerdict"));
    lblAltModeVerdict_->setWordWrap(true);
    lblAltModeVerdict_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lblAltModeVerdict_->setFont(bold);
    lblAltModeVerdict_->hide();
    layout->addWidget(lblAltModeVerdict_);

    model_ = new CheckListModel(this);
    tvChecks_ = new QTableView(this);
    tvChecks_->setObjectName(QStringLiteral("tvChecks"));
    tvChecks_->setModel(model_);
    tvChecks_->setSelectionBehavior(QAbstractItemView::SelectRows);
    tvChecks_->setSelectionMode(QAbstractItemView::SingleSelection);
    tvChecks_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tvChecks_->setWordWrap(false);
    tvChecks_->verticalHeader()->hide();
    tvChecks_->verticalHeader()->setDefaultSectionSize(18);
    QHeaderView* header = tvChecks_->horizontalHeader();
    // The severity column holds only an icon and stays 24 px wide. The text column stretches to
    // fill the rest.
    header->setSectionResizeMode(CheckListModel::SeverityColumn, QHeaderView::Fixed);
    header->resizeSection(CheckListModel::SeverityColumn, 24);
    header->resizeSection(CheckListModel::NumberColumn, 40);
    header->resizeSection(CheckListModel::RuleColumn, 120);
    header->setStretchLastSection(true);
    layout->addWidget(tvChecks_, 1);

    connect(tvChecks_, &QTableView::clicked, this,
            [this](const QModelIndex& index) { RowClicked(index.row()); });
    connect(tvChecks_, &QTableView::activated, this,
            [this](const QModelIndex& index) { RowClicked(index.row()); });
}

void CheckPanel::ShowSlot(int slot) {
    // An out-of-range or empty slot becomes -1 and gets an empty report, which clears both labels
    // and the table. ReportShown is still emitted, with -1.
    slot_ = slot >= 0 && slot < kSlotCount && !slots_[slot].IsEmpty() ? slot : -1;
    // The check runs again on every call; nothing is kept between calls.
    report_ = slot_ >= 0 ? CheckCapture(slots_[slot_]) : TCheckReport{};
    lblVerdict_->setText(QString::fromStdString(report_.Verdict));
    lblAltModeVerdict_->setVisible(report_.AltMode.has_value());
    lblAltModeVerdict_->setText(
        report_.AltMode ? QString::fromStdString(CheckText(TCheckText::AltModeLabel, CurrentLanguage,
                                                           {report_.AltMode->Verdict}))
                        : QString());
    // The findings are copied into the model, so report_ keeps its own list for ErrorPackets.
    model_->SetFindings(report_.Findings);
    emit ReportShown(slot_);
}

std::vector<int> CheckPanel::ErrorPackets() const {
    std::vector<int> packets;
    for (const TCheckFinding& f : report_.Findings) {
        // Duplicates are dropped by a linear search, and the list is sorted at the end: findings
        // at packets 7, 2 and 7 yield 2, 7.
        if (f.Severity != TCheckSeverity::Error || f.PacketIndex < 0) continue;
        if (std::find(packets.begin(), packets.end(), f.PacketIndex) == packets.end())
            packets.push_back(f.PacketIndex);
    }
    std::sort(packets.begin(), packets.end());
    return packets;
}

void CheckPanel::RowClicked(int row) {
    const TCheckFinding* f = model_->FindingAt(row);
    // Nothing is emitted for a row outside the list, or when no slot is shown.
    if (f && slot_ >= 0) emit FindingActivated(slot_, f->PacketIndex, f->StartTick, f->DamagedIndex);
}

CheckPanel* InstallCheckTab(QTabWidget* pages, QWidget* besidePage, const CaptureSlots& captureSlots) {
    // The panel is made without a parent. Adding it to the page's layout reparents it to the page,
    // and the tab widget owns the page once it is inserted.
    auto* panel = new CheckPanel(captureSlots);
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("tsCheck"));
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(panel);
    // If besidePage is not in pages, indexOf gives -1 and the tab goes first.
    pages->insertTab(pages->indexOf(besidePage) + 1, page,
                     QString::fromStdString(CheckText(TCheckText::TabTitle)));
    return panel;
}

}  // namespace tq
