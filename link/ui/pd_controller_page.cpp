/*
 * A Qt page that drives the instrument as a power sink. Sink control buttons, a list of the
 * offered power objects, a PPS voltage slider and two red notes sit on the page, and every command
 * goes out through a SinkCommandPort. Selecting a list entry reshapes the slider. A double click,
 * or letting go of the slider, sends a request, remembers the object's position in answerPosition_
 * and starts answerTimer_. Whichever comes first, ShowRequestAnswer with the decoded packets or
 * the timer's end, turns that into a note and sets answerPosition_ back to 0. ShowMeasuredVoltage
 * compares later measurements with the last PPS request.
 */
#include "link/ui/pd_controller_page.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPen>
#include <QPixmap>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QTimer>
#include <QVBoxLayout>

#include "link/instrument_link.h"
#include "link/report_framing.h"
#include "misc/text.h"
#include "misc/ui/skin_message.h"
#include "pd/request_outcome.h"

namespace tq {

namespace {

QPushButton* MakeButton(const char* name, const QString& caption, QWidget* parent) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    return button;
}

// The mark before the entry in force: a green dot; the other entries get an empty picture of the same
// size so that their texts stay in line.
QIcon InForceIcon(bool inForce) {
    QPixmap picture(12, 12);
    picture.fill(Qt::transparent);
    if (inForce) {
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing);
        // A white ring keeps the dot visible on the selection's colour too.
        painter.setPen(QPen(Qt::white, 1.5));
        painter.setBrush(QColor(0x20, 0xA0, 0x40));
        // The circle sits one pixel inside each edge, so the 1.5-wide ring is not cut off by the
        // 12-pixel picture.
        painter.drawEllipse(QRectF(1, 1, 10, 10));
    }
    return QIcon(picture);
}

}  // namespace

// InstrumentLinkPort is the SinkCommandPort over an InstrumentLink: its three methods forward
// unchanged.
bool InstrumentLinkPort::HasReaderThread() const {
    return link_.HasReaderThread();
}

void InstrumentLinkPort::Send(const LinkCommand& command) {
    link_.SendCommand(command);
}

void InstrumentLinkPort::SetEndTimeFromText(std::string_view text) {
    link_.SetEndTimeFromText(text);
}

PdControllerPage::PdControllerPage(SinkCommandPort& port, QWidget* parent) : QWidget(parent), port_(port) {
    setObjectName(QStringLiteral("pnlPdController"));
    auto* column = new QVBoxLayout(this);

    auto* buttons = new QHBoxLayout();
    struct SinkButton {
        const char* Name;
        const char* Caption;
        SinkAction Tag;
    };
    // All three buttons go through spSkinButton1Click and differ only by the action they carry.
    for (const SinkButton& b : {SinkButton{"spSkinButton1", "CC1接通5.1K", SinkAction::Attach},
                                SinkButton{"spSkinButton3", "断开5.1K", SinkAction::Detach},
                                SinkButton{"spSkinButton8", "读取E-Marker", SinkAction::ReadEMarker}}) {
        QPushButton* button = MakeButton(b.Name, QString::fromUtf8(b.Caption), this);
        // Copied out of the loop's element so that the lambda holds its own value rather than a
        // reference to the temporary list.
        const SinkAction tag = b.Tag;
        connect(button, &QPushButton::clicked, this, [this, tag] { spSkinButton1Click(tag); });
        buttons->addWidget(button);
    }
    column->addLayout(buttons);

    lbCapabilities_ = new QListWidget(this);
    lbCapabilities_->setObjectName(QStringLiteral("lbCapabilities"));
    lbCapabilities_->setSelectionMode(QAbstractItemView::SingleSelection);
    connect(lbCapabilities_, &QListWidget::itemClicked, this, [this] { lbCapabilitiesListBoxClick(); });
    // Clicks and keyboard moves both reach the same handler, so the slider follows the current
    // entry however it was chosen. Clicking the already current row also reshapes it again.
    connect(lbCapabilities_, &QListWidget::currentRowChanged, this, [this] { lbCapabilitiesListBoxClick(); });
    connect(lbCapabilities_, &QListWidget::itemDoubleClicked, this,
            [this] { lbCapabilitiesListBoxDblClick(); });
    column->addWidget(lbCapabilities_, 1);

    auto* ppsRow = new QHBoxLayout();
    lbPPS_ = new QLabel(QStringLiteral("PPS"), this);
    lbPPS_->setObjectName(QStringLiteral("lbPPS"));
    sliderPPS_ = new QSlider(Qt::Horizontal, this);
    sliderPPS_->setObjectName(QStringLiteral("sliderPPS"));
    sliderPPS_->setRange(3000, 20000);
    sliderPPS_->setSingleStep(200);
    sliderPPS_->setPageStep(200);
    sliderPPS_->setValue(3000);
    // Each request makes the source renegotiate (and the instrument record a capture), so a drag
    // asks once, where the handle is let go.
    sliderPPS_->setTracking(false);
    connect(sliderPPS_, &QSlider::valueChanged, this, &PdControllerPage::sliderPPSChanged);
    lbPPSVoltage_ = new QLabel(this);
    lbPPSVoltage_->setObjectName(QStringLiteral("lbPPSVoltage"));
    lbPPSVoltage_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Wide enough for the longest voltage text, so the row does not shift as the text changes.
    lbPPSVoltage_->setMinimumWidth(lbPPSVoltage_->fontMetrics().horizontalAdvance(QStringLiteral("00.00V ")));
    // With tracking off, valueChanged fires only on release, so the label follows the drag through
    // sliderMoved.
    connect(sliderPPS_, &QSlider::sliderMoved, this, &PdControllerPage::ShowSliderVoltage);
    connect(sliderPPS_, &QSlider::valueChanged, this, &PdControllerPage::ShowSliderVoltage);
    ppsRow->addWidget(lbPPS_);
    ppsRow->addWidget(sliderPPS_, 1);
    ppsRow->addWidget(lbPPSVoltage_);
    column->addLayout(ppsRow);
    lbPPSNote_ = new QLabel(this);
    lbPPSNote_->setObjectName(QStringLiteral("lbPPSNote"));
    lbPPSNote_->setWordWrap(true);
    lbPPSNote_->setStyleSheet(QStringLiteral("QLabel { color: #C00000; }"));
    lbPPSNote_->hide();
    column->addWidget(lbPPSNote_);
    lbRequestNote_ = new QLabel(this);
    lbRequestNote_->setObjectName(QStringLiteral("lbRequestNote"));
    lbRequestNote_->setWordWrap(true);
    lbRequestNote_->setStyleSheet(QStringLiteral("QLabel { color: #C00000; }"));
    lbRequestNote_->hide();
    column->addWidget(lbRequestNote_);
    answerTimer_ = new QTimer(this);
    answerTimer_->setSingleShot(true);
    answerTimer_->setInterval(kRequestAnswerWaitMs);
    // When no answer came in time, a note names the unanswered object. Setting the position to 0
    // then makes ShowRequestAnswer ignore an answer that arrives later.
    connect(answerTimer_, &QTimer::timeout, this, [this] {
        if (answerPosition_ > 0) ShowRequestNote(RequestUnansweredText(answerPosition_));
        answerPosition_ = 0;
    });
    ApplySlider({});

    // Measurement buttons the program keeps hidden.
    auto* hidden = new QHBoxLayout();
    QPushButton* fusb = MakeButton("Button2", QStringLiteral("读取FUSB302"), this);
    QPushButton* load = MakeButton("spSkinButton6", QStringLiteral("负载电压"), this);
    QPushButton* ripple = MakeButton("spSkinButton7", QStringLiteral("纹波"), this);
    connect(fusb, &QPushButton::clicked, this, &PdControllerPage::Button2Click);
    connect(load, &QPushButton::clicked, this, &PdControllerPage::spSkinButton6Click);
    connect(ripple, &QPushButton::clicked, this, &PdControllerPage::spSkinButton7Click);
    for (QPushButton* button : {fusb, load, ripple}) {
        button->hide();
        hidden->addWidget(button);
    }
    column->addLayout(hidden);
}

// Signals are blocked while the list is rebuilt, so clearing and adding rows does not run the
// click handler. The mark of the object in force and the slider are both reset for the new offer.
void PdControllerPage::SetCapabilities(const std::vector<TCapabilityEntry>& entries) {
    entries_ = entries;
    const QSignalBlocker blocker(lbCapabilities_);
    lbCapabilities_->clear();
    for (const TCapabilityEntry& entry : entries_)
        lbCapabilities_->addItem(QString::fromStdString(entry.Text));
    objectInForce_ = 0;
    ShowObjectInForce();
    ApplySlider({});
}

// The position is matched against each entry's ObjectPosition, not its row. 0 marks no entry.
void PdControllerPage::MarkObjectInForce(int objectPosition) {
    objectInForce_ = objectPosition;
    ShowObjectInForce();
}

void PdControllerPage::ShowObjectInForce() {
    const QString tip = QString::fromStdString(
        PickText("当前生效的供电档位", "當前生效的供電檔位", "The power object in force"));
    // Bounded by both the rows and the entries, in case the two counts differ.
    for (int row = 0; row < lbCapabilities_->count() && row < static_cast<int>(entries_.size()); ++row) {
        QListWidgetItem* item = lbCapabilities_->item(row);
        // With objectInForce_ at 0, no entry is marked, not even one whose ObjectPosition is 0.
        const bool inForce =
            objectInForce_ > 0 && entries_[static_cast<size_t>(row)].ObjectPosition == objectInForce_;
        QFont font = item->font();
        font.setBold(inForce);
        item->setFont(font);
        item->setIcon(InForceIcon(inForce));
        item->setToolTip(inForce ? tip : QString());
        item->setData(kInForceRole, inForce);
    }
}

// A current row alone is not enough: the current item can be unselected. Then there is no entry
// and the handlers do nothing.
const TCapabilityEntry* PdControllerPage::SelectedEntry() const {
    const int row = lbCapabilities_->currentRow();
    if (row < 0 || row >= static_cast<int>(entries_.size())) return nullptr;
    if (!lbCapabilities_->item(row)->isSelected()) return nullptr;
    return &entries_[static_cast<size_t>(row)];
}

// A running reader thread counts as connected. Otherwise a message is shown over the window and
// the caller sends nothing.
bool PdControllerPage::CheckConnected() {
    if (port_.HasReaderThread()) return true;
    ShowSkinMessage(SinkNotConnectedText(), window());
    return false;
}

void PdControllerPage::ApplySlider(const PpsSliderRange& range) {
    // Setting the range is no request: only the user's moves send one.
    const QSignalBlocker blocker(sliderPPS_);
    if (range.Visible) {
        sliderPPS_->setRange(range.MinValue, range.MaxValue);
        sliderPPS_->setSingleStep(range.Step);
        sliderPPS_->setPageStep(range.Step);
        lbPPS_->setText(QString::fromStdString(range.Label));
    }
    // Kept for ShowSliderVoltage and sliderPPSChanged, which map slider values through it.
    sliderRange_ = range;
    sliderPPS_->setVisible(range.Visible);
    // A hidden slider stops the voltage check: ShowMeasuredVoltage does nothing while
    // ppsRequestedMv_ is 0.
    if (!range.Visible) {
        ppsRequestedMv_ = 0;
        lbPPSNote_->hide();
    }
    lbPPS_->setVisible(range.Visible);
    lbPPSVoltage_->setVisible(range.Visible);
    // Called by hand because signals are blocked, and setRange can move the value.
    ShowSliderVoltage(sliderPPS_->value());
}

void PdControllerPage::ShowSliderVoltage(int millivolts) {
    lbPPSVoltage_->setText(QString::fromStdString(PpsVoltageText(SliderVoltage(sliderRange_, millivolts))));
}

// A new request replaces the position being awaited and restarts the wait, and the note about the
// earlier one is hidden.
void PdControllerPage::SendRequest(const LinkCommand& command, int position) {
    port_.Send(command);
    lbRequestNote_->hide();
    answerPosition_ = position;
    answerTimer_->start();
}

void PdControllerPage::ShowRequestNote(const std::string& text) {
    lbRequestNote_->setText(QString::fromStdString(text));
    lbRequestNote_->show();
}

void PdControllerPage::ShowRequestAnswer(const std::vector<TPdPacket>& packets,
                                         const TCaptureAnalysis* analysis) {
    // Only an awaited request is answered. Packets that come without one change nothing.
    if (answerPosition_ == 0) return;
    answerTimer_->stop();
    const std::optional<RequestOutcome> outcome =
        analysis ? FirstRequestOutcome(packets, *analysis) : FirstRequestOutcome(packets);
    // When RequestOutcomeText gives no text, the note is hidden.
    const std::optional<std::string> note = RequestOutcomeText(outcome, answerPosition_);
    answerPosition_ = 0;
    if (note)
        ShowRequestNote(*note);
    else
        lbRequestNote_->hide();
}

void PdControllerPage::spSkinButton1Click(SinkAction action) {
    if (!CheckConnected()) return;
    port_.Send(SinkControlCommand(action));
}

void PdControllerPage::lbCapabilitiesListBoxClick() {
    if (const TCapabilityEntry* entry = SelectedEntry()) ApplySlider(SliderForEntry(entry->Pdo));
}

// The slider is reshaped for the entry even when no request could be built for it.
void PdControllerPage::lbCapabilitiesListBoxDblClick() {
    const TCapabilityEntry* entry = SelectedEntry();
    if (!entry || !CheckConnected()) return;
    // The request names the object's place in the offer, not its row: the EPR objects of an EPR
    // offer sit at 8 and up.
    if (std::optional<LinkCommand> request =
            RequestCommand(entry->Pdo, static_cast<uint32_t>(entry->ObjectPosition))) {
        SendRequest(*request, entry->ObjectPosition);
    }
    ApplySlider(SliderForEntry(entry->Pdo));
}

void PdControllerPage::sliderPPSChanged(int millivolts) {
    const TCapabilityEntry* entry = SelectedEntry();
    // Only PPS entries take slider requests. Other entries ignore the slider's value.
    if (!entry || !entry->IsPps || !CheckConnected()) return;
    const int voltage = SliderVoltage(sliderRange_, millivolts);
    // SliderVoltage may return another value than the slider's. The slider is then put on that
    // value with signals blocked, so this slot is not entered again, and that value is what gets
    // requested.
    if (voltage != millivolts) {
        // An AVS slider rests on its 100 mV steps.
        const QSignalBlocker blocker(sliderPPS_);
        sliderPPS_->setValue(voltage);
    }
    if (std::optional<LinkCommand> request = PpsVoltageCommand(
            entry->Pdo, static_cast<uint32_t>(entry->ObjectPosition), static_cast<uint32_t>(voltage))) {
        SendRequest(*request, entry->ObjectPosition);
        // The requested voltage and the clock started here are what ShowMeasuredVoltage checks
        // against.
        ppsRequestedMv_ = voltage;
        ppsRequestClock_.start();
        lbPPSNote_->hide();
    }
}

void PdControllerPage::ShowMeasuredVoltage(int millivolts) {
    // There is no check without a follows_ test or a PPS request, nor before kPpsSettleMs have
    // passed since the request. After that, every measurement shows or hides the note anew.
    if (!follows_ || ppsRequestedMv_ == 0 || ppsRequestClock_.elapsed() < kPpsSettleMs) return;
    const bool followed = follows_(ppsRequestedMv_, millivolts);
    if (!followed)
        lbPPSNote_->setText(QString::fromStdString(PpsNotFollowedText(ppsRequestedMv_, millivolts)));
    lbPPSNote_->setVisible(!followed);
}

// The three hidden buttons each send a single-byte command, and only when connected.
void PdControllerPage::Button2Click() {
    if (CheckConnected()) port_.Send(SingleByteCommand(cmdReadFusb302));
}

void PdControllerPage::spSkinButton6Click() {
    if (CheckConnected()) port_.Send(SingleByteCommand(cmdMeasureLoadVoltage));
}

void PdControllerPage::spSkinButton7Click() {
    if (CheckConnected()) port_.Send(SingleByteCommand(cmdMeasureRipple));
}

EndTimeField::EndTimeField(SinkCommandPort& port, QWidget* parent) : QWidget(parent), port_(port) {
    setObjectName(QStringLiteral("pnlEndTime"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    auto* caption = new QLabel(QStringLiteral("采样结束时间："), this);
    caption->setObjectName(QStringLiteral("lbEndTime"));
    edEndTime_ = new QLineEdit(this);
    edEndTime_->setObjectName(QStringLiteral("edEndTime"));
    edEndTime_->setMaximumWidth(80);
    auto* unit = new QLabel(QStringLiteral("ms"), this);
    row->addWidget(caption);
    row->addWidget(edEndTime_);
    row->addWidget(unit);
    row->addStretch(1);
    connect(edEndTime_, &QLineEdit::textChanged, this, &EndTimeField::edEndTimeChange);
}

void EndTimeField::edEndTimeChange() {
    // Each change passes the whole text to the link, which reads it. No connection check is made
    // here.
    port_.SetEndTimeFromText(edEndTime_->text().toStdString());
}

}  // namespace tq
