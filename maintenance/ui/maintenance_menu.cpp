/*
 * Connects the main window's maintenance menu items to their work and runs the background jobs
 * behind them. A one-second timer keeps trying to read the device information while the held
 * serial is zero, and a finished read leads into the automatic firmware check. The boot picture
 * goes out one block per zero-interval timer tick, with a gauge over the waveform area. A delayed
 * network request compares the published version with this program's. The setup, calibration and
 * About dialogs are made once and reused. Stop, which the destructor also calls, halts every timer
 * and the pending request.
 */
#include "maintenance/ui/maintenance_menu.h"
#include "files/atomic_file.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QImageReader>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPainter>
#include <QProgressBar>
#include <QScopeGuard>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

#include "link/instrument_link.h"
#include "maintenance/companion.h"
#include "maintenance/transfer_outcome.h"
#include "maintenance/ui/about_window.h"
#include "maintenance/ui/calibration_window.h"
#include "maintenance/ui/progress_window.h"
#include "maintenance/ui/setup_window.h"
#include "maintenance/ui/skin_question.h"
#include "maintenance/version_check.h"
#include "misc/program_files.h"
#include "misc/ui/skin_message.h"

namespace tq {

namespace {

// Timer4 waits this long between attempts to start a device-information read.
constexpr int kTimer4IntervalMs = 1000;
// A started read is polled this often until it stops reporting Waiting.
constexpr int kInfoPollMs = 10;
// Pause between the two update-mode requests; the instrument restarts after the first.
constexpr int kFirmwareStartGapMs = 300;
// HelpTarget looks this page up with FindProgramFile, starting from the program's path.
constexpr const char* kHelpFileName = "tq740-help.html";
// Written into the data folder after each complete boot picture.
constexpr const char* kPictureDumpName = "t.txt";
// ForwardSamples draws sample i at x = i, with the middle row 128 standing for zero deviation.
constexpr int kPreviewWidth = 800;
constexpr int kPreviewHeight = 256;

constexpr int kHelpWidth = 820;
constexpr int kHelpHeight = 640;

// Each text has simplified Chinese, traditional Chinese and English forms, and PickText returns
// one of them.
std::string HelpWindowTitle() {
    return PickText("帮助", "幫助", "Help");
}

std::string HelpMissingText() {
    return PickText("找不到帮助页面: ", "找不到幫助頁面: ", "The help page is missing: ");
}

std::string NotABitmapText() {
    return PickText("不是有效的BMP图片文件", "不是有效的BMP圖片文件", "Not a valid BMP picture file");
}

// Lets the event loop run for the time given (the window keeps repainting and device changes are
// handled), instead of sleeping.
void WaitWithEvents(int ms) {
    // The local loop ends when the single shot fires, and other events run meanwhile. A caller
    // waiting here can therefore be re-entered by other handlers; UpdateFirmware's
    // updatingFirmware_ flag guards it against that.
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

}  // namespace

// The settings are read first because the calibration password, the About links and the version
// address come from them. The dialogs' callbacks hold the raw link pointer, so the link must
// outlive this object. The device-information timer starts at once; the version check starts only
// when an address is set, after kFirstCheckDelayMs.
MaintenanceMenu::MaintenanceMenu(MaintenanceContext context, QObject* parent)
    : QObject(parent), context_(std::move(context)), openUrl_(&QDesktopServices::openUrl) {
    settings_ = ReadMaintenanceSettings(context_.SettingsFile);
    InstrumentLink* link = context_.Link;

    fmSetup_ = new TfmSetup([link](const ScreenSetup& setup) { link->WriteScreenSetup(setup); },
                            context_.MainWindow);
    fmCalibration_ = new TfmCalibration(
        {[link] { return link->HasDevice(); },
         [link](uint8_t code, std::span<const uint8_t> payload) { link->SendCommand(code, payload); }},
        settings_.ServicePassword, context_.MainWindow);
    fmAbout_ = new TfmAbout(context_.AboutPicture, settings_.AboutLinks, context_.MainWindow);

    // The boot picture's gauge runs along the foot of the waveform area while blocks go out.
    if (context_.WaveformPanel) {
        // The gauge exists only when a waveform panel is given, and every later use checks
        // spSkinGauge1_ for null.
        spSkinGauge1_ = new QProgressBar(context_.WaveformPanel);
        spSkinGauge1_->setObjectName(QStringLiteral("spSkinGauge1"));
        spSkinGauge1_->setTextVisible(false);
        spSkinGauge1_->setFixedHeight(16);
        spSkinGauge1_->hide();
    }
    // With interval 0, one block goes out each time the event loop gets round to the timer, so the
    // window keeps responding during the transfer.
    pictureTimer_.setInterval(0);
    connect(&pictureTimer_, &QTimer::timeout, this, &MaintenanceMenu::SendNextPictureBlock);

    // The hidden companion preview.
    if (context_.PreviewPage) {
        // The preview exists only when a preview page is given. It goes into the page's vertical
        // layout, or into a new one made for it.
        Image1_ = new QLabel(context_.PreviewPage);
        Image1_->setObjectName(QStringLiteral("Image1"));
        auto* layout = qobject_cast<QVBoxLayout*>(context_.PreviewPage->layout());
        if (!layout) layout = new QVBoxLayout(context_.PreviewPage);
        layout->addWidget(Image1_);
        preview_ = QImage(kPreviewWidth, kPreviewHeight, QImage::Format_RGB32);
        preview_.fill(Qt::white);
        Image1_->setPixmap(QPixmap::fromImage(preview_));
    }

    ConnectMenu();

    Timer4_.setObjectName(QStringLiteral("Timer4"));
    Timer4_.setInterval(kTimer4IntervalMs);
    connect(&Timer4_, &QTimer::timeout, this, &MaintenanceMenu::Timer4Timer);
    Timer4_.start();
    infoPoll_.setInterval(kInfoPollMs);
    connect(&infoPoll_, &QTimer::timeout, this, &MaintenanceMenu::PollDeviceInfo);

    timeGetIP_.setObjectName(QStringLiteral("timeGetIP"));
    timeGetIP_.setInterval(static_cast<int>(kFirstCheckDelayMs));
    connect(&timeGetIP_, &QTimer::timeout, this, &MaintenanceMenu::CheckForNewVersion);
    // Without the maker's address there is nothing to ask.
    if (!settings_.VersionUrl.empty()) timeGetIP_.start();
}

MaintenanceMenu::~MaintenanceMenu() {
    Stop();
}

// Actions are found by object name, and an action the main window lacks is skipped without notice.
// The firmware item passes manual = true, so the nothing-packed and already-current cases are
// reported as well.
void MaintenanceMenu::ConnectMenu() {
    auto item = [this](const char* name, void (MaintenanceMenu::*handler)()) {
        if (auto* action = context_.MainWindow->findChild<QAction*>(QString::fromLatin1(name)))
            connect(action, &QAction::triggered, this, handler);
    };
    item("N13", &MaintenanceMenu::OpenSetup);
    item("N14", &MaintenanceMenu::OpenCalibration);
    item("N1", &MaintenanceMenu::SendBootPicture);
    item("N2", &MaintenanceMenu::ShowDeviceInfo);
    item("MenuItem7", &MaintenanceMenu::ShowHelp);
    item("menuAbout", &MaintenanceMenu::ShowAbout);
    if (auto* action = context_.MainWindow->findChild<QAction*>(QStringLiteral("menuUpdataFirmware")))
        connect(action, &QAction::triggered, this, [this] { UpdateFirmware(true); });
}

// ---- firmware

void MaintenanceMenu::Timer4Timer() {
    // The timer is stopped on every tick and restarted here only when no read was started. While a
    // read is being polled Timer4 stays off, and PollDeviceInfo restarts it. A read is started
    // only while the held serial is 0.
    Timer4_.stop();
    if (timer4Running_ || stopped_) return;  // the running cycle starts the timer again
    if (context_.Link->DeviceInfo().Serial() == 0 && context_.Link->StartDeviceInfoRead()) {
        timer4Running_ = true;
        infoPoll_.start();
        return;
    }
    Timer4_.start();
}

// Polled every 10 ms while a read is pending. Once the read ends, a successful read or a serial
// that became non-zero meanwhile counts as new information. The status text is then refreshed, the
// silent firmware check runs, and SendEndTime follows. In every case Timer4 resumes unless Stop
// has set stopped_.
void MaintenanceMenu::PollDeviceInfo() {
    InstrumentLink& link = *context_.Link;
    const InstrumentLink::PendingRead read = link.PollDeviceInfoRead();
    if (read == InstrumentLink::PendingRead::Waiting) return;
    infoPoll_.stop();
    // A read of the device-information item that took the stream meanwhile serves as well; after
    // an unplug the information is zero again.
    if (read == InstrumentLink::PendingRead::Read || link.DeviceInfo().Serial() != 0) {
        if (context_.RefreshStatusText) context_.RefreshStatusText();
        UpdateFirmware(false);
        link.SendEndTime();
    }
    timer4Running_ = false;
    if (!stopped_) Timer4_.start();
}

// Returns at once with no device or while an update is already running. The scope guard clears the
// flag on every return path, the early ones included. A zero serial triggers one synchronous read,
// and a failed read ends the check without a message.
void MaintenanceMenu::UpdateFirmware(bool manual) {
    InstrumentLink& link = *context_.Link;
    QWidget* window = context_.MainWindow;
    if (!link.HasDevice() || updatingFirmware_) return;
    updatingFirmware_ = true;
    const auto done = qScopeGuard([this] { updatingFirmware_ = false; });
    if (link.DeviceInfo().Serial() == 0 && !link.ReadDeviceInfo()) return;

    // The firmware texts come from the context callback; without one, an empty FirmwareTexts is
    // prepared.
    FirmwarePreparation prepared =
        PrepareFirmware(context_.Firmware ? context_.Firmware() : FirmwareTexts{}, link.DeviceInfo());
    switch (prepared.Result) {
        case FirmwarePreparation::Status::NothingPacked:
            // This build carries no firmware: the automatic check has nothing to offer.
            if (manual) ShowSkinMessage(Pick(kArmOpenFailedText), window);
            return;
        case FirmwarePreparation::Status::MiniMcuFailed:
        case FirmwarePreparation::Status::ArmFailed:
            ShowSkinMessage(FirmwareFailureText(prepared), window);
            return;
        case FirmwarePreparation::Status::Ready:
            break;
    }
    // The image checksum against the instrument decides what happens: AlreadyCurrent is reported
    // only on the manual path, AskUser asks with No as the default, and UpdateWithoutQuestion goes
    // straight on.
    switch (CompareFirmware(link.DeviceInfo(), prepared.Image.ImageChecksum)) {
        case FirmwareVerdict::AlreadyCurrent:
            if (manual) ShowSkinMessage(Pick(kFirmwareCurrentText), window);
            return;
        case FirmwareVerdict::AskUser:
            // An update may erase the instrument's files: an Enter pressed by accident must not start one.
            if (!AskSkinQuestion(FirmwareQuestionText(), window, QuestionDefault::No)) return;
            break;
        case FirmwareVerdict::UpdateWithoutQuestion:
            break;
    }

    // The start command is sent twice with one zero byte. The first result is ignored because the
    // instrument restarts after it, and only a failed second send is reported as a lost
    // connection.
    const std::vector<uint8_t> zero = {0};
    link.SendCommand(cmdFirmwareStart, zero);
    WaitWithEvents(kFirmwareStartGapMs);
    if (!link.SendCommand(cmdFirmwareStart, zero)) {
        ShowSkinMessage(Pick(kFirmwareConnectFailedText), window);
        return;
    }
    // The progress dialog takes the image and runs the transfer modally. An unplug reported by it
    // takes precedence over its outcome, so that case shows the connection message instead.
    TfmProgress progress(link, std::move(prepared.Image), window);
    progress.exec();
    if (progress.Unplugged()) {
        ShowSkinMessage(Pick(kFirmwareConnectFailedText), window);
    } else {
        ShowSkinMessage(FirmwareOutcomeText(progress.Outcome()), window);
    }
}

// ---- boot picture

void MaintenanceMenu::SendBootPicture() {
    // Refuses while a picture is still going out, then asks the user, checks that the link's
    // reader thread runs, and lets the user pick a file. The block counters are reset and the
    // gauge is laid over the foot of the waveform area before the timer starts; the timer ticks do
    // the sending.
    QWidget* window = context_.MainWindow;
    if (pictureTimer_.isActive()) return;  // one picture at a time
    if (!AskSkinQuestion(BootPictureQuestionText(), window)) return;
    if (!context_.Link->HasReaderThread()) {
        ShowSkinMessage(BootPictureNotConnectedText(), window);
        return;
    }
    QFileDialog OpenDialog3(window);
    OpenDialog3.setObjectName(QStringLiteral("OpenDialog3"));
    OpenDialog3.setFileMode(QFileDialog::ExistingFile);
    OpenDialog3.setNameFilters({QStringLiteral("BMP Files(*.BMP *.bmp)"), QStringLiteral("All Files(*)")});
    OpenDialog3.setDefaultSuffix(QStringLiteral("BMP"));
    if (OpenDialog3.exec() != QDialog::Accepted || OpenDialog3.selectedFiles().isEmpty()) return;

    EncodedBootPicture picture;
    if (!LoadBootPicture(OpenDialog3.selectedFiles().front(), picture)) return;
    // The encoded picture must fit in kBootPictureMaxBytes; otherwise its size is shown and
    // nothing is sent.
    if (picture.Bytes.size() > kBootPictureMaxBytes) {
        ShowSkinMessage(BootPictureTooLargeText(picture.Bytes.size()), window);
        return;
    }
    picture_ = std::move(picture);
    pictureBlocks_ = static_cast<uint32_t>(BootPictureBlockCount(picture_));
    nextPictureBlock_ = 0;
    lostPictureBlocks_ = 0;
    if (spSkinGauge1_) {
        // The gauge takes the width of the pbWaveform child when it exists, otherwise the panel's
        // width.
        QWidget* paintBox = context_.WaveformPanel->findChild<QWidget*>(QStringLiteral("pbWaveform"));
        const int width = paintBox ? paintBox->width() : context_.WaveformPanel->width();
        spSkinGauge1_->setGeometry(0, context_.WaveformPanel->height() - spSkinGauge1_->height(), width,
                                   spSkinGauge1_->height());
        spSkinGauge1_->setRange(0, static_cast<int>(pictureBlocks_));
        spSkinGauge1_->setValue(0);
        spSkinGauge1_->show();
        spSkinGauge1_->raise();
        spSkinGauge1_->repaint();
    }
    pictureTimer_.start();
}

// Checks run in order: the file opens, the BMP header gives a size, the size fits the boot screen,
// the pixel data is complete, and the decoded image matches the header size. Each failure shows a
// message and returns false, leaving picture untouched. A wrong size has its own message; every
// other failure gets the not-a-bitmap one.
bool MaintenanceMenu::LoadBootPicture(const QString& path, EncodedBootPicture& picture) {
    QWidget* window = context_.MainWindow;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ShowSkinMessage(NotABitmapText(), window);
        return false;
    }
    const QByteArray bytes = file.readAll();
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.constData());
    const std::span<const uint8_t> bmp(data, static_cast<size_t>(bytes.size()));
    std::optional<BmpSize> size = ReadBmpSize(bmp);
    if (!size) {
        ShowSkinMessage(NotABitmapText(), window);
        return false;
    }
    if (!FitsBootScreen(*size)) {
        ShowSkinMessage(BootPictureWrongSizeText(), window);
        return false;
    }
    if (!BmpPixelDataComplete(bmp)) {
        ShowSkinMessage(NotABitmapText(), window);
        return false;
    }
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer, "bmp");
    QImage image = reader.read();
    if (image.isNull() || image.width() != static_cast<int>(size->Width) ||
        image.height() != static_cast<int>(size->Height)) {
        ShowSkinMessage(NotABitmapText(), window);
        return false;
    }
    // Converted to 24-bit RGB, so each scan line holds three bytes per pixel in red, green, blue
    // order, indexed by the loop as 3x, 3x+1 and 3x+2.
    image = image.convertToFormat(QImage::Format_RGB888);
    std::vector<uint16_t> pixels;
    // Pixels are gathered from the top row down, left to right within each row.
    pixels.reserve(static_cast<size_t>(image.width()) * static_cast<size_t>(image.height()));
    for (int y = 0; y < image.height(); ++y) {
        const uchar* row = image.constScanLine(y);
        for (int x = 0; x < image.width(); ++x)
            pixels.push_back(PixelWord(row[3 * x], row[3 * x + 1], row[3 * x + 2]));
    }
    picture = EncodeBootPicture(size->Width, size->Height, pixels);
    return true;
}

// Sends one block per tick. If the reader thread has gone, the transfer ends as unplugged;
// otherwise the tick after the last block finishes it. A failed send is counted as lost, not
// retried, and the index moves on either way. With 3 blocks, ticks send blocks 0, 1 and 2, and the
// fourth tick calls FinishBootPicture(false).
void MaintenanceMenu::SendNextPictureBlock() {
    InstrumentLink& link = *context_.Link;
    if (!link.HasReaderThread()) {
        FinishBootPicture(true);
        return;
    }
    if (nextPictureBlock_ >= pictureBlocks_) {
        FinishBootPicture(false);
        return;
    }
    if (!link.SendCommand(cmdBootPictureBlock, BootPictureBlockPacket(picture_, nextPictureBlock_)))
        ++lostPictureBlocks_;
    ++nextPictureBlock_;
    if (spSkinGauge1_) {
        spSkinGauge1_->setValue(static_cast<int>(nextPictureBlock_));
        spSkinGauge1_->repaint();
    }
}

// Stops the timer and hides the gauge first, so no further tick runs. An unplug ends with a
// message and no end command. The end packet carries the last block's index, or 0 when there were
// no blocks: for 3 blocks it carries 2.
void MaintenanceMenu::FinishBootPicture(bool unplugged) {
    pictureTimer_.stop();
    if (spSkinGauge1_) spSkinGauge1_->hide();
    if (unplugged) {
        ShowSkinMessage(BootPictureNotConnectedText(), context_.MainWindow);
        return;
    }
    // The diagnostic dump of the words sent; the end command goes out whether or not it could be
    // written, as the picture itself is complete.
    WriteFileAtomically(context_.DataFolder / kPictureDumpName, BootPictureDump(picture_));
    context_.Link->SendCommand(cmdBootPictureEnd,
                               BootPictureEndPacket(pictureBlocks_ == 0 ? 0 : pictureBlocks_ - 1));
    // BootPictureSent is emitted before the outcome message box blocks.
    emit BootPictureSent();
    ShowSkinMessage(
        BootPictureOutcomeText(static_cast<int>(lostPictureBlocks_), static_cast<int>(pictureBlocks_)),
        context_.MainWindow);
}

// ---- device information, setup, calibration

void MaintenanceMenu::ShowDeviceInfo() {
    InstrumentLink& link = *context_.Link;
    link.ReadDeviceInfo();  // on failure the values held before are shown
    // The serial text goes to the clipboard before the information is shown.
    QApplication::clipboard()->setText(QString::fromStdString(SerialText(link.DeviceInfo())));
    ShowSkinMessage(DeviceInfoText(link.DeviceInfo()), context_.MainWindow);
}

// Only a successful read opens the dialog, filled with the values read. The not-connected and
// no-reply cases each get their own message.
void MaintenanceMenu::OpenSetup() {
    QWidget* window = context_.MainWindow;
    ScreenSetupRead read = context_.Link->ReadScreenSetup();
    switch (read.Result) {
        case ScreenSetupRead::Status::NotConnected:
            ShowSkinMessage(SetupNotConnectedText(), window);
            return;
        case ScreenSetupRead::Status::NoReply:
            ShowSkinMessage(SetupReadFailedText(), window);
            return;
        case ScreenSetupRead::Status::Read:
            break;
    }
    fmSetup_->Prepare(read.Value);
    fmSetup_->exec();
}

// The same dialog object is reused, so its edits and password field keep their text between
// openings.
void MaintenanceMenu::OpenCalibration() {
    fmCalibration_->exec();
}

// Replies can arrive while the dialog is closed; they go straight into its edits.
void MaintenanceMenu::SetCalibrationText(CalibrationField field, const QString& text) {
    fmCalibration_->SetFieldText(field, text);
}

// ---- Help and About

QString MaintenanceMenu::HelpTarget() {
    // Returns the canonical path of the help page when FindProgramFile finds it, otherwise the
    // program's folder. ShowHelp detects that folder because it is not a file.
    const std::optional<std::filesystem::path> page =
        FindProgramFile(QCoreApplication::applicationFilePath().toStdString(), kHelpFileName);
    if (page) return QFileInfo(QString::fromStdString(page->string())).canonicalFilePath();
    return QDir(QCoreApplication::applicationDirPath()).absolutePath();
}

// Tries the desktop first through openUrl_, which defaults to QDesktopServices::openUrl. The
// in-program browser is created once and reused. It loads the page when the target is a file;
// otherwise it shows the missing-page text followed by the path.
void MaintenanceMenu::ShowHelp() {
    const QString target = HelpTarget();
    if (openUrl_(QUrl::fromLocalFile(target))) return;
    // No desktop launcher: the page in a window of the program.
    if (!helpWindow_) {
        helpWindow_ = new QTextBrowser(context_.MainWindow);
        helpWindow_->setObjectName(QStringLiteral("fmHelp"));
        helpWindow_->setWindowFlag(Qt::Window);
        helpWindow_->setOpenExternalLinks(true);
        helpWindow_->resize(kHelpWidth, kHelpHeight);
    }
    helpWindow_->setWindowTitle(QString::fromStdString(HelpWindowTitle()));
    if (QFileInfo(target).isFile()) {
        helpWindow_->setSource(QUrl::fromLocalFile(target));
    } else {
        helpWindow_->setPlainText(QString::fromStdString(HelpMissingText()) + target);
    }
    helpWindow_->show();
    helpWindow_->raise();
    helpWindow_->activateWindow();
}

void MaintenanceMenu::ShowAbout() {
    // Each exec shows the one About dialog again, and its show event rolls it open from one step.
    fmAbout_->exec();
}

// ---- update check

void MaintenanceMenu::CheckForNewVersion() {
    // The timer is stopped here and restarted only after a failed reply, so at most one check
    // waits at a time. An empty address or a pending request skips the check. The network manager
    // is created on first use and owned by this object.
    timeGetIP_.stop();
    if (settings_.VersionUrl.empty() || versionReply_) return;
    if (!NMHTTP1_) NMHTTP1_ = new QNetworkAccessManager(this);
    QNetworkRequest request(QUrl(QString::fromStdString(settings_.VersionUrl)));
    request.setTransferTimeout(static_cast<int>(kCheckTimeoutMs));
    versionReply_ = NMHTTP1_->get(request);
    // The lambda captures this particular reply, so a finish from a reply that is no longer
    // versionReply_ is recognised and ignored.
    connect(versionReply_, &QNetworkReply::finished, this,
            [this, reply = versionReply_] { VersionReplyFinished(reply); });
}

void MaintenanceMenu::VersionReplyFinished(QNetworkReply* reply) {
    // deleteLater comes first, so every finished reply is released, stale ones included.
    reply->deleteLater();
    if (reply != versionReply_) return;
    versionReply_ = nullptr;
    if (reply->error() != QNetworkReply::NoError) {
        // No network, no server, a time-out: try again in a minute.
        timeGetIP_.setInterval(static_cast<int>(kCheckRetryMs));
        timeGetIP_.start();
        return;
    }
    const QByteArray body = reply->readAll();
    // A newer published version asks the user. The download page opens only after a yes and when a
    // download address is set. VersionChecked reports the comparison whatever the answer.
    const bool newer = IsNewerVersion(
        PublishedVersion(std::string_view(body.constData(), static_cast<size_t>(body.size()))));
    if (newer && AskSkinQuestion(NewVersionQuestionText(), context_.MainWindow) &&
        !settings_.DownloadUrl.empty())
        QDesktopServices::openUrl(QUrl(QString::fromStdString(settings_.DownloadUrl)));
    emit VersionChecked(newer);
}

// Can be called more than once. stopped_ keeps Timer4Timer and PollDeviceInfo from restarting
// Timer4. If the abort makes the reply finish, VersionReplyFinished finds versionReply_ already
// null and returns.
void MaintenanceMenu::Stop() {
    // A device information read still running ends with the link.
    stopped_ = true;
    Timer4_.stop();
    infoPoll_.stop();
    timeGetIP_.stop();
    pictureTimer_.stop();
    if (QNetworkReply* reply = std::exchange(versionReply_, nullptr)) {
        reply->abort();
        reply->deleteLater();
    }
}

// ---- companion

void MaintenanceMenu::ForwardSamples(std::span<const uint16_t> samples) {
    // No samples, no mean: nothing is drawn or sent.
    const std::vector<int32_t> deviations = SampleDeviations(samples);
    if (deviations.empty()) return;
    // The preview is cleared on each call, but the line starts at penPosition_, the last point of
    // the previous call, so a joining segment runs from there to the first new point.
    if (Image1_) {
        preview_.fill(Qt::white);
        QPainter painter(&preview_);
        painter.setPen(Qt::black);
        const int middle = preview_.height() / 2;
        QPoint from = penPosition_;
        for (size_t i = 0; i < deviations.size(); ++i) {
            // Each deviation is an offset from the middle row: a deviation of 5 at sample 10 gives
            // the point (10, 133).
            const QPoint to(static_cast<int>(i), middle + deviations[i]);
            painter.drawLine(from, to);
            from = to;
        }
        penPosition_ = from;
        Image1_->setPixmap(QPixmap::fromImage(preview_));
    }
    // The companion hand-off runs even when there is no preview. Its result becomes one memo line
    // only when a memo callback is set.
    const CompanionResult result = HandOffToCompanion(context_.RuntimeFolder, deviations);
    if (context_.AddMemoLine) context_.AddMemoLine(QString::fromStdString(CompanionMemoLine(result)));
}

}  // namespace tq
