#include "maintenance/ui/progress_window.h"

#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

#include <algorithm>

#include "link/instrument_link.h"
#include "link/millisecond_tick.h"

namespace tq {

TfmProgress::TfmProgress(InstrumentLink& link, FirmwareImage image, QWidget* parent)
    : QDialog(parent), link_(link), image_(std::move(image)), offsets_(FirmwareBlockOffsets(image_)) {
    setObjectName(QStringLiteral("fmProgress"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setModal(true);
    lbUpdate_ = new QLabel(this);
    lbUpdate_->setObjectName(QStringLiteral("lbUpdate"));
    lbUpdate_->setWordWrap(true);
    spSkinGauge1_ = new QProgressBar(this);
    spSkinGauge1_->setObjectName(QStringLiteral("spSkinGauge1"));
    spSkinGauge1_->setFormat(QStringLiteral("Progress..."));
    spSkinGauge1_->setTextVisible(true);
    spSkinGauge1_->setAlignment(Qt::AlignCenter);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(12);
    layout->addWidget(lbUpdate_);
    layout->addWidget(spSkinGauge1_);
    setFixedWidth(460);

    Timer1_.setObjectName(QStringLiteral("Timer1"));
    Timer1_.setInterval(10);
    connect(&Timer1_, &QTimer::timeout, this, &TfmProgress::SendFirmwareBlocks);
    blockTimer_.setInterval(0);
    connect(&blockTimer_, &QTimer::timeout, this, &TfmProgress::SendNextBlock);
    returnTimer_.setInterval(kReturnPollMs);
    connect(&returnTimer_, &QTimer::timeout, this, &TfmProgress::PollReturn);
}

void TfmProgress::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!finished_ && next_ == 0) Timer1_.start();
}

void TfmProgress::ShowNote(const std::string& text) {
    lbUpdate_->setText(QString::fromStdString(text));
    // The wrapped lines take the height they need at the window's fixed width: the window grows with
    // its instructions instead of cutting them off.
    const QMargins margins = layout()->contentsMargins();
    lbUpdate_->setMinimumHeight(lbUpdate_->heightForWidth(width() - margins.left() - margins.right()));
    adjustSize();
}

void TfmProgress::SendFirmwareBlocks() {
    Timer1_.stop();
    setWindowTitle(QString::fromStdString(FirmwareProgressCaption()));
    ShowNote(Pick(kFirmwareProgressNote));
    spSkinGauge1_->setRange(static_cast<int>(kFirstSentOffset), static_cast<int>(image_.ImageLength));
    spSkinGauge1_->setValue(static_cast<int>(kFirstSentOffset));
    QTimer::singleShot(kFirstBlockDelayMs, this, [this] {
        if (!finished_) blockTimer_.start();
    });
}

void TfmProgress::SendNextBlock() {
    // The instrument restarting into its update mode is no unplug; a link without its reader
    // thread is: nothing more can reach the instrument.
    if (!link_.HasReaderThread()) {
        Finish(true);
        return;
    }
    if (next_ >= offsets_.size()) {
        link_.SendCommand(cmdFirmwareEnd, std::vector<uint8_t>{0});
        blockTimer_.stop();
        // With blocks missing the instrument cannot hold the image: nothing to wait for.
        if (lostBlocks_ > 0) {
            Finish(false);
        } else {
            AwaitReturn();
        }
        return;
    }
    const uint32_t offset = offsets_[next_++];
    const uint32_t mask = FirmwareBlockMask(random_(), MillisecondTick());
    if (!link_.SendCommand(cmdFirmwareBlock,
                           FirmwareBlockPacket(image_, offset, mask, link_.DeviceInfo().Serial())))
        ++lostBlocks_;
    // The gauge shows what has gone out, up to the full bar after the last block.
    spSkinGauge1_->setValue(static_cast<int>(std::min(offset + kFirmwareBlockBytes, image_.ImageLength)));
}

void TfmProgress::AwaitReturn() {
    ShowNote(FirmwareAwaitingText());
    returnClock_.start();
    QTimer::singleShot(kFirstBlockDelayMs, this, [this] {
        if (!finished_) returnTimer_.start();
    });
}

void TfmProgress::PollReturn() {
    // Gone while it restarts: the link claims it again when it is back.
    if (link_.HasReaderThread() && link_.ReadDeviceInfo()) after_ = link_.DeviceInfo();
    if (!AwaitsReturn(after_, image_.ImageChecksum) || returnClock_.elapsed() >= kReturnWaitMs) Finish(false);
}

FirmwareOutcome TfmProgress::Outcome() const {
    return JudgeFirmwareUpdate(lostBlocks_, static_cast<int>(offsets_.size()), after_, image_.ImageChecksum);
}

void TfmProgress::Finish(bool unplugged) {
    blockTimer_.stop();
    returnTimer_.stop();
    finished_ = true;
    unplugged_ = unplugged;
    if (unplugged) {
        QDialog::reject();
    } else {
        accept();
    }
}

void TfmProgress::closeEvent(QCloseEvent* event) {
    if (!finished_) event->ignore();
}

void TfmProgress::reject() {
    if (finished_) QDialog::reject();
}

}  // namespace tq
