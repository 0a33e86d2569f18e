/*
 * Builds the power tab: a row of controls (pause, autoscale, window length, the cursor readout and
 * a menu that saves a CSV) above the chart view. The chart reads the tab's history_ and state_ by
 * reference. Readings and capture marks are stamped with MillisecondTick when they arrive. Each
 * control writes into state_ and then calls the chart's Refresh. A 100 ms timer moves the chart on
 * while it is visible and not paused. InstallPowerTab wraps the tab in a page placed after a given
 * tab.
 */
#include "link/ui/power_tab.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "link/millisecond_tick.h"
#include "link/power_texts.h"
#include "link/readings_csv.h"
#include "link/ui/power_chart_view.h"
#include "misc/ui/skin_message.h"

namespace tq {

namespace {

// The chart moves on ten times a second while it is shown.
constexpr int kRefreshMs = 100;

QString Text(PowerText text) {
    return QString::fromStdString(PowerChartText(text));
}

}  // namespace

PowerTab::PowerTab(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("pnlPower"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(4);

    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    btnPause_ = new QToolButton(this);
    btnPause_->setObjectName(QStringLiteral("btnPowerPause"));
    btnPause_->setText(Text(PowerText::Pause));
    btnPause_->setCheckable(true);
    row->addWidget(btnPause_);
    cbAutoscale_ = new QCheckBox(Text(PowerText::Autoscale), this);
    cbAutoscale_->setObjectName(QStringLiteral("cbPowerAutoscale"));
    // The checkbox and the window combo are set from state_ before the connections below exist, so
    // setting them does not write back into state_.
    cbAutoscale_->setChecked(state_.Autoscale());
    row->addWidget(cbAutoscale_);
    auto* windowLabel = new QLabel(Text(PowerText::WindowLabel), this);
    windowLabel->setObjectName(QStringLiteral("lblPowerWindow"));
    row->addWidget(windowLabel);
    cmbWindow_ = new QComboBox(this);
    cmbWindow_->setObjectName(QStringLiteral("cmbPowerWindow"));
    for (size_t i = 0; i < kChartWindowsMs.size(); ++i)
        cmbWindow_->addItem(QString::fromStdString(ChartWindowText(static_cast<int>(i))));
    cmbWindow_->setCurrentIndex(state_.WindowIndex());
    row->addWidget(cmbWindow_);
    lblCursor_ = new QLabel(this);
    lblCursor_->setObjectName(QStringLiteral("lblPowerCursor"));
    lblCursor_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    row->addWidget(lblCursor_, 1);
    auto* menuButton = new QToolButton(this);
    menuButton->setObjectName(QStringLiteral("btnPowerMenu"));
    menuButton->setText(Text(PowerText::Menu));
    menuButton->setPopupMode(QToolButton::InstantPopup);
    menu_ = new QMenu(menuButton);
    menu_->setObjectName(QStringLiteral("menuPower"));
    QAction* saveCsv = menu_->addAction(Text(PowerText::SaveCsv));
    saveCsv->setObjectName(QStringLiteral("actPowerSaveCsv"));
    menuButton->setMenu(menu_);
    row->addWidget(menuButton);
    layout->addLayout(row);

    // The chart gets its time through Now, so its window and the history share one time scale.
    chart_ = new PowerChartView(
        history_, state_, [this] { return Now(); }, this);
    chart_->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(chart_, 1);

    connect(btnPause_, &QToolButton::toggled, this, [this](bool paused) {
        state_.SetPaused(paused, Now());
        // Held down and relabelled while paused: the button says what a click will do next.
        btnPause_->setText(Text(paused ? PowerText::Resume : PowerText::Pause));
        chart_->Refresh();
    });
    connect(cbAutoscale_, &QCheckBox::toggled, this, [this](bool on) {
        state_.SetAutoscale(on);
        chart_->Refresh();
    });
    connect(cmbWindow_, &QComboBox::currentIndexChanged, this, [this](int index) {
        state_.SetWindowIndex(index);
        chart_->Refresh();
    });
    connect(saveCsv, &QAction::triggered, this, &PowerTab::SaveCsvFromMenu);
    // A right-click on the chart opens the same menu at the mouse position.
    connect(chart_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { menu_->popup(chart_->mapToGlobal(pos)); });
    connect(chart_, &PowerChartView::cursorMoved, this, &PowerTab::ShowCursorReading);
    connect(chart_, &PowerChartView::captureMarkClicked, this, &PowerTab::captureMarkClicked);

    timer_ = new QTimer(this);
    connect(timer_, &QTimer::timeout, this, &PowerTab::Tick);
    timer_->start(kRefreshMs);
}

// Example: a tick that falls at history time 1234 gives 1235.
int64_t PowerTab::Now() const {
    // The end of the current millisecond: the chart's window ends before its right edge, and a
    // reading taken in this millisecond belongs in it.
    return history_.TimeOfTick(MillisecondTick()) + 1;
}

void PowerTab::AddReading(const LiveReadingValues& readings) {
    history_.Add(MillisecondTick(), readings);
}

void PowerTab::AddCaptureMark(uint64_t fingerprint) {
    history_.AddCaptureMark(MillisecondTick(), fingerprint);
}

void PowerTab::Tick() {
    // A hidden or paused chart is not moved on; a paused chart keeps its held window.
    if (chart_->isVisible() && !state_.Paused()) chart_->Refresh();
}

void PowerTab::ShowCursorReading() {
    const std::optional<TimedReading>& reading = chart_->CursorReading();
    // The cursor text is measured against the window's right edge; with no reading the label is
    // emptied.
    lblCursor_->setText(reading ? QString::fromStdString(CursorText(*reading, state_.RightEdge(Now())))
                                : QString());
}

void PowerTab::ShowCaptureGone() {
    lblCursor_->setText(Text(PowerText::CaptureGone));
}

// Without a WriteFile, saving fails with the reason "no writer". why is written only on failure,
// and only when it is not null.
bool PowerTab::SaveCsv(const QString& path, std::string* why) const {
    std::string reason = "no writer";
    const bool saved = WriteFile && WriteFile(path.toStdString(), ReadingsCsv(history_), reason);
    if (!saved && why) *why = reason;
    return saved;
}

void PowerTab::SaveCsvFromMenu() {
    // A cancelled dialog gives an empty path, and nothing is saved.
    const QString path = QFileDialog::getSaveFileName(this, Text(PowerText::SaveCsvTitle), QString(),
                                                      QStringLiteral("CSV (*.csv)"));
    if (path.isEmpty()) return;
    std::string why;
    // The failure message names the path and the writer's reason on separate lines.
    if (!SaveCsv(path, &why))
        ShowSkinMessage(PowerChartText(PowerText::SaveFailed) + "\n" + path.toStdString() + "\n" + why, this);
}

// The page has no margins, so the tab fills it. If besidePage is not among the tabs, indexOf gives
// -1, and the page becomes the first tab.
PowerTab* InstallPowerTab(QTabWidget* pages, QWidget* besidePage) {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("tsPower"));
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* tab = new PowerTab(page);
    layout->addWidget(tab);
    pages->insertTab(pages->indexOf(besidePage) + 1, page, Text(PowerText::TabTitle));
    return tab;
}

}  // namespace tq
