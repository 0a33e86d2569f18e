#include "app/ui/main_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressBar>
#include <QScreen>
#include <QSplitter>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <chrono>
#include <ctime>

#include "app/file_types.h"
#include "app/ui/colour.h"
#include "app/ui/skin_message.h"
#include "app/ui/tool_icons.h"
#include "files/capture_file.h"
#include "misc/ui/start_form.h"

namespace tq {

namespace {

// Client size of the main window as designed.
constexpr int kClientWidth = 1260;
constexpr int kClientHeight = 591;

void SetFontColour(QLabel* label, const QColor& colour) {
    label->setStyleSheet(QStringLiteral("QLabel { color: %1; }").arg(colour.name()));
}

}  // namespace

TfmMain::TfmMain(MainWindowOptions options, QWidget* parent)
    : QMainWindow(parent), options_(std::move(options)) {
    setObjectName(QStringLiteral("fmMain"));
    setWindowTitle(QApplication::applicationDisplayName());

    BuildMenu();
    BuildToolBar();
    auto* split = new QSplitter(Qt::Vertical, this);
    split->setObjectName(QStringLiteral("splitterMain"));
    split->setChildrenCollapsible(false);
    split->addWidget(BuildWaveArea());
    split->addWidget(BuildPages());
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 1);
    setCentralWidget(split);
    resize(kClientWidth, kClientHeight);
    split->setSizes({260, 250});

    // Hints come up at once and stay for 100 s.
    qApp->setEffectEnabled(Qt::UI_AnimateTooltip, false);
    qApp->installEventFilter(this);
    FormCreate();
}

TfmMain::~TfmMain() {
    // FormDestroy: the window's parts go with their parents; the slots with the window.
    qApp->removeEventFilter(this);
}

void TfmMain::FormCreate() {
    findChild<QAction*>(QStringLiteral("menuUpdataFirmware"))->setVisible(false);
    for (const char* hidden : {"spSkinTabSheet9", "spSkinTabSheet2"}) {
        QWidget* page = findChild<QWidget*>(QString::fromLatin1(hidden));
        QTabWidget* pages = page == Memo1_->parentWidget() ? spSkinPageControl2_ : spSkinPageControl1_;
        pages->setTabVisible(pages->indexOf(page), false);
    }
    RegisterFileTypesQuietly();
    LoadHistory(history_, options_.DataFolder.toStdString());
    LoadFavourites(favourites_, options_.DataFolder.toStdString());
    spSkinPageControl2_->setCurrentWidget(findChild<QWidget*>(QStringLiteral("spSkinTabSheet7")));
    spSkinPageControl1_->setCurrentWidget(findChild<QWidget*>(QStringLiteral("spSkinTabSheet1")));
    ShowConnectionState(connectionState_);
}

void TfmMain::RegisterFileTypesQuietly() {
    if (options_.XdgDataHome.isEmpty() || options_.ExecutablePath.isEmpty()) return;
    try {
        FileTypeRegistration written =
            RegisterFileTypes(options_.ExecutablePath.toStdString(), options_.XdgDataHome.toStdString());
        // The desktop reads its caches, not the files: refresh them when something changed.
        if (written.MimePackageWritten) {
            QProcess::startDetached(QStringLiteral("update-mime-database"),
                                    {options_.XdgDataHome + QStringLiteral("/mime")});
        }
        if (written.DesktopEntryWritten) {
            QProcess::startDetached(QStringLiteral("update-desktop-database"),
                                    {options_.XdgDataHome + QStringLiteral("/applications")});
        }
    } catch (...) {
        // Without the registration the program still runs.
    }
}

void TfmMain::FormShow(TfmStart* splash) {
    OpenCaptureFile(options_.CommandLineFile);
    auto finish = [this, splash] {
        if (splash) {
            splash->hide();
            splash->deleteLater();
        }
        if (QScreen* screen = QApplication::primaryScreen()) {
            QRect frame = frameGeometry();
            frame.moveCenter(screen->availableGeometry().center());
            move(frame.topLeft());
        }
        show();
        LoadLanguage();
    };
    uint32_t remaining = splash ? splash->RemainingMs() : 0;
    if (remaining == 0) {
        finish();
    } else {
        QTimer::singleShot(std::chrono::milliseconds(remaining), this, finish);
    }
}

void TfmMain::LoadLanguage() {
    // The designed texts are the language of this build; the status text follows it.
    RefreshStatusText();
}

void TfmMain::closeEvent(QCloseEvent* event) {
    FormClose();
    QMainWindow::closeEvent(event);
}

void TfmMain::FormClose() {
    if (closed_) return;
    closed_ = true;
    // Failures to save are not reported; the lists stay as they were on disk.
    SaveHistory(history_, options_.DataFolder.toStdString());
    SaveFavourites(favourites_, options_.DataFolder.toStdString());
}

bool TfmMain::eventFilter(QObject* watched, QEvent* event) {
    // The window previews keys: Alt+P flips the receive switch wherever the focus is, also with
    // Ctrl or Shift held.
    if (event->type() == QEvent::KeyRelease) {
        auto* key = static_cast<QKeyEvent*>(event);
        auto* widget = qobject_cast<QWidget*>(watched);
        if (key->key() == Qt::Key_P && (key->modifiers() & Qt::AltModifier) && !key->isAutoRepeat() &&
            widget && widget->window() == this) {
            ToolButton10_->setChecked(!ToolButton10_->isChecked());
            ToolButton10Click();
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void TfmMain::ToolButton10Click() {
    ToolButton10_->setIcon(ReceiveSwitchIcon(ToolButton10_->isChecked()));
}

bool TfmMain::IsReceiving() const {
    return ToolButton10_->isChecked();
}

void TfmMain::ToolButton11Click() {
    QString path = QFileDialog::getOpenFileName(this, QString(), QString(),
                                                QStringLiteral("Wave files(*.pdw);;Text files(*.txt)"));
    if (!path.isEmpty()) OpenCaptureFile(path);
}

CaptureAcceptance TfmMain::CurrentCaptureAcceptance() const {
    CaptureAcceptance acceptance;
    if (auto* filter = findChild<QCheckBox*>(QStringLiteral("cbFliter")))
        acceptance.FilterHead = filter->isChecked();
    if (auto* valid = findChild<QCheckBox*>(QStringLiteral("cbValidWave")))
        acceptance.ValidWaveOnly = valid->isChecked();
    return acceptance;
}

// ---- the instrument link's window side

void TfmMain::ShowConnectionState(ConnectionState state) {
    connectionState_ = state;
    spSkinStatusPanel2_->setText(QString::fromStdString(ConnectionStatusText(state)));
    SetFontColour(spSkinStatusPanel2_, ToQColor(ConnectionStatusColour(state)));
    if (state == ConnectionState::NotConnected) ClearReadingPanels();
    spSkinStatusPanel2_->repaint();
}

void TfmMain::RefreshStatusText() {
    spSkinStatusPanel2_->setText(QString::fromStdString(ConnectionStatusText(connectionState_)));
}

void TfmMain::ShowLiveReadings(const LiveReadingValues& readings) {
    std::array<std::string, 7> texts = ReadingPanelTexts(readings);
    for (size_t i = 0; i < texts.size(); ++i) readingPanels_[i]->setText(QString::fromStdString(texts[i]));
}

void TfmMain::ClearReadingPanels() {
    for (QLabel* panel : readingPanels_) panel->clear();
}

void TfmMain::AddDebugLine(const QString& line) {
    Memo1_->appendPlainText(line);
}

void TfmMain::SetCaptureGauge(int ccLine, int bytes) {
    QProgressBar* gauge = ccLine == 0 ? GaugeCC1_ : ccLine == 1 ? GaugeCC2_ : nullptr;
    if (gauge) gauge->setValue(std::clamp(bytes, gauge->minimum(), gauge->maximum()));
}

void TfmMain::ReceiveCaptureBlock(std::span<const uint8_t> block, std::span<const uint8_t> lastPayload) {
    if (!IsReceiving()) return;
    auto now = std::chrono::system_clock::now();
    std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&seconds, &local);
    int milliseconds = static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000);
    CaptureAcceptance acceptance = CurrentCaptureAcceptance();
    std::optional<TStoredCapture> capture =
        CaptureFromBlock(block, lastPayload, ReceiveOptions{acceptance.FilterHead}, local, milliseconds);
    if (!capture) return;
    if (StoreCapture(*capture)) {
        AddToHistory(history_, *capture);
        emit HistoryAdded();
    }
}

bool TfmMain::StoreCapture(const TStoredCapture& capture) {
    StoreResult result = slots_.StoreCapture(capture, CurrentCaptureAcceptance().ValidWaveOnly);
    if (!result.Accepted) return false;
    emit CaptureStored(result.Slot);
    return true;
}

void TfmMain::OpenCaptureFile(const QString& path) {
    if (path.isEmpty()) return;
    CaptureReadResult read = ReadCaptureFile(path.toStdString());
    if (read.Ok()) {
        StoreCapture(read.Capture);
    } else if (!read.Message.empty()) {
        ShowSkinMessage(read.Message, this);
    }
}

void TfmMain::OpenHandedOverFile(const QString& path) {
    setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    show();
    raise();
    activateWindow();
    OpenCaptureFile(path);
}

}  // namespace tq
