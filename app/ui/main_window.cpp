#include "app/ui/main_window.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressBar>
#include <QScreen>
#include <QSignalBlocker>
#include <QSplitter>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <chrono>
#include <cstdio>
#include <ctime>

#include "app/file_types.h"
#include "app/ui/recording_intake.h"
#include "app/ui/settings_page.h"
#include "app/ui/tool_icons.h"
#include "app/ui/waveform_picture_commands.h"
#include "capture/ui/protocol_panels.h"
#include "capture/ui/waveform_view.h"
#include "files/capture_file.h"
#include "files/ui/capture_file_dialogs.h"
#include "interchange/recording_file.h"
#include "link/capture_marks.h"
#include "link/ui/pd_controller_page.h"
#include "link/ui/power_tab.h"
#include "maintenance/ui/maintenance_menu.h"
#include "misc/ui/colour.h"
#include "misc/ui/menu_strip.h"
#include "misc/ui/packed_pictures.h"
#include "misc/ui/skin_message.h"
#include "misc/ui/start_form.h"
#include "pd/ui/identity_window.h"
#include "sweep/ui/charger_test_dialog.h"

namespace tq {

namespace {

// Client size of the main window as designed.
constexpr int kClientWidth = 1260;
constexpr int kClientHeight = 591;
constexpr int kHintDurationMs = 100000;

void SetFontColour(QLabel* label, const QColor& colour) {
    label->setStyleSheet(QStringLiteral("QLabel { color: %1; }").arg(colour.name()));
}

}  // namespace

TfmMain::TfmMain(MainWindowOptions options, QWidget* parent)
    : QMainWindow(parent),
      options_(std::move(options)),
      historyStore_(history_, options_.DataFolder / kHistoryFileName, kHistoryLimit),
      favouritesStore_(favourites_, options_.DataFolder / kFavouritesFileName, SIZE_MAX, true) {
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

    waveform_ = WaveformView::createIn(pnlWave_, slots_);
    ConnectWaveform();
    CreateLink();
    InstallPages();
    CreateLanguageTools();
    InstallShortcuts();
    AttachMenuStrip(findChild<QMenu*>(QStringLiteral("menuMain")), MenuStripPicture());

    // Hints come up at once (every look's style says so) and stay for 100 s.
    qApp->setEffectEnabled(Qt::UI_AnimateTooltip, false);
    qApp->installEventFilter(this);
    // The link looks for the instrument while the window is made, as the device watch reports the
    // device set for the first time.
    ShowConnectionState(ConnectionState::NotConnected);
    link_->Start();
    FormCreate();
}

TfmMain::~TfmMain() {
    // FormDestroy: the link (and its reader thread) goes before the controller it reads from; the
    // window's parts go with their parents, the slots with the window.
    qApp->removeEventFilter(this);
    link_.reset();
    controller_.reset();
    // The pages and the waveform refer to the slots and lists: they go before them.
    delete protocol_;
    delete centralWidget();
    fmView_.reset();
}

void TfmMain::FormCreate() {
    findChild<QAction*>(QStringLiteral("menuUpdataFirmware"))->setVisible(false);
    for (const char* hidden : {"spSkinTabSheet9", "spSkinTabSheet2"}) {
        QWidget* page = findChild<QWidget*>(QString::fromLatin1(hidden));
        QTabWidget* pages = page == Memo1_->parentWidget() ? spSkinPageControl2_ : spSkinPageControl1_;
        pages->setTabVisible(pages->indexOf(page), false);
    }
    RegisterFileTypesQuietly();
    LoadLists();
    spSkinPageControl2_->setCurrentWidget(findChild<QWidget*>(QStringLiteral("spSkinTabSheet7")));
    spSkinPageControl1_->setCurrentWidget(findChild<QWidget*>(QStringLiteral("spSkinTabSheet1")));
    waveform_->redrawWaveform();
    waveform_->updateScrollRange(0);
}

void TfmMain::RegisterFileTypesQuietly() {
    if (options_.XdgDataHome.isEmpty() || options_.ExecutablePath.isEmpty()) return;
    // Registration reports no failure: without it the program still runs.
    const FileTypeRegistration changed =
        RegisterFileTypes(options_.ExecutablePath.toStdString(), options_.XdgDataHome.toStdString());
    // The desktop reads its caches, not the files: refresh them when something changed.
    if (changed.MimePackageChanged) {
        QProcess::startDetached(QStringLiteral("update-mime-database"),
                                {options_.XdgDataHome + QStringLiteral("/mime")});
    }
    if (changed.DesktopEntryChanged) {
        QProcess::startDetached(QStringLiteral("update-desktop-database"),
                                {options_.XdgDataHome + QStringLiteral("/applications")});
    }
}

void TfmMain::FormShow(TfmStart* splash) {
    LoadSettings();
    settingsPage_->cbAllwayOnTopClick();
    settingsPage_->ceUIColorChange();
    OpenCaptureFile(options_.CommandLineFile);
    auto finish = [this, splash] {
        if (splash) {
            splash->hide();
            splash->deleteLater();
        }
        if (!RestoreLayout()) {
            if (QScreen* screen = QApplication::primaryScreen()) {
                QRect frame = frameGeometry();
                frame.moveCenter(screen->availableGeometry().center());
                move(frame.topLeft());
            }
        }
        show();
        firstShown_ = true;
        LoadLanguage();
        ShowListNotices();
        if (const std::string problem = settingsPage_->TakeSettingsProblem(); !problem.empty())
            ShowSkinMessage(problem, this);
    };
    uint32_t remaining = splash ? splash->RemainingMs() : 0;
    if (remaining == 0) {
        finish();
    } else {
        QTimer::singleShot(std::chrono::milliseconds(remaining), this, finish);
    }
}

void TfmMain::LoadSettings() {
    settingsPage_->LoadSettings();
}

void TfmMain::closeEvent(QCloseEvent* event) {
    FormClose();
    QMainWindow::closeEvent(event);
}

void TfmMain::Terminate() {
    terminating_ = true;
    close();
    FormClose();  // a window never shown gets no close event
}

void TfmMain::FormClose() {
    if (closed_) return;
    closed_ = true;
    if (chargerTest_) chargerTest_->Abandon();
    maintenance_->Stop();
    link_->Stop();
    // A settings file that cannot be written is said; the file stays as it was on disk. Told to
    // end from outside, nothing asks: it is said on stderr and the program goes.
    if (const std::string problem = settingsPage_->SaveSettings(); !problem.empty()) {
        if (terminating_) {
            std::fprintf(stderr, "tq740: %s\n", problem.c_str());
        } else {
            ShowSkinMessage(problem, firstShown_ ? this : nullptr);
        }
    }
    // Only a window that was shown has a place to keep.
    if (firstShown_) SaveLayout();
    CloseLists();
}

bool TfmMain::eventFilter(QObject* watched, QEvent* event) {
    // Every hint of the program stays up for 100 s unless its widget asks for its own time.
    if (event->type() == QEvent::ToolTip) {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget && widget->toolTipDuration() < 0) widget->setToolTipDuration(kHintDurationMs);
    }
    // The wheel zooms the waveform about the mouse wherever on the window it is turned, as long as
    // the mouse is over the waveform.
    if (event->type() == QEvent::Wheel) {
        auto* wheel = static_cast<QWheelEvent*>(event);
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget && widget->window() == this && wheel->angleDelta().y() != 0 &&
            waveform_->handleWheel(wheel->globalPosition().toPoint(), wheel->angleDelta().y())) {
            return true;
        }
    }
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

void TfmMain::ConnectWaveform() {
    waveform_->setStoreCaptureHandler(
        [this](const TStoredCapture& capture) { return StoreCapture(capture); });
    connect(findChild<QToolButton*>(QStringLiteral("ToolButton3")), &QToolButton::clicked, waveform_,
            &WaveformView::zoomIn);
    connect(findChild<QToolButton*>(QStringLiteral("ToolButton4")), &QToolButton::clicked, waveform_,
            &WaveformView::zoomOut);
    connect(findChild<QToolButton*>(QStringLiteral("ToolButton5")), &QToolButton::clicked, waveform_,
            &WaveformView::zoomToOriginalSize);
    connect(cmbZoom_, &QComboBox::currentIndexChanged, waveform_, &WaveformView::setZoomIndex);
    connect(waveform_, &WaveformView::zoomChanged, this, [this](int item) {
        QSignalBlocker quiet(cmbZoom_);
        cmbZoom_->setCurrentIndex(item);
    });
    connect(findChild<QToolButton*>(QStringLiteral("tbTest")), &QToolButton::toggled, waveform_,
            &WaveformView::setMeasureMode);
    ConnectSlotFileCommands();
    InstallWaveformPictureCommands(waveform_);
}

void TfmMain::ToolButton10Click() {
    ToolButton10_->setIcon(ReceiveSwitchIcon(ToolButton10_->isChecked()));
}

bool TfmMain::IsReceiving() const {
    return ToolButton10_->isChecked();
}

void TfmMain::InstallShortcuts() {
    auto* open = new QAction(this);
    open->setShortcut(QKeySequence::Open);
    connect(open, &QAction::triggered, this, &TfmMain::ToolButton11Click);
    auto* quit = new QAction(this);
    // Ctrl+Q whatever the desktop's theme binds to its Quit.
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    connect(quit, &QAction::triggered, this, &QWidget::close);
    addActions({open, quit});
    findChild<QAction*>(QStringLiteral("MenuItem7"))->setShortcut(QKeySequence::HelpContents);
}

void TfmMain::ToolButton11Click() {
    QString path = fileDialogs_->ChooseFileToOpen();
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
    // Another charger's offer must not be requested from the source on the instrument's port.
    if (state == ConnectionState::Connected && requestListFromDisk_ && pdPage_) {
        pdPage_->SetCapabilities({});
        requestListFromDisk_ = false;
    }
    spSkinStatusPanel2_->repaint();
}

void TfmMain::RefreshStatusText() {
    spSkinStatusPanel2_->setText(QString::fromStdString(ConnectionStatusText(connectionState_)));
}

void TfmMain::ShowLiveReadings(const LiveReadingValues& readings) {
    std::array<std::string, 7> texts = ReadingPanelTexts(readings);
    for (size_t i = 0; i < texts.size(); ++i) readingPanels_[i]->setText(QString::fromStdString(texts[i]));
    pdPage_->ShowMeasuredVoltage(readings.VbusMillivolts);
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

const TCaptureRecord* TfmMain::ReceiveCaptureBlock(std::span<const uint8_t> block,
                                                   std::span<const uint8_t> lastPayload) {
    if (!IsReceiving()) return nullptr;
    IntakeResult result = TakeCapture(slots_, ReceivedBlock{block, lastPayload}, CurrentCaptureAcceptance());
    // The power chart marks where it arrived (before the message list refills and takes its time).
    if (result.Store.Accepted && result.Store.Slot >= 0)
        powerTab_->AddCaptureMark(CaptureFingerprint(slots_[result.Store.Slot]));
    ShowStoredCapture(result.Store);
    if (result.HistoryEntry) {
        historyStore_.Add(*result.HistoryEntry);
        emit HistoryAdded();
        ShowListNotices();
    }
    const bool inSlot = result.Store.Accepted && result.Store.Slot >= 0;
    return inSlot ? &slots_[result.Store.Slot] : nullptr;
}

bool TfmMain::StoreCapture(const TStoredCapture& capture) {
    return ShowStoredCapture(TakeCapture(slots_, capture, CurrentCaptureAcceptance()).Store);
}

bool TfmMain::ShowStoredCapture(const StoreResult& result) {
    if (!result.Accepted) return false;
    waveform_->showStoredCapture(result.Slot);
    emit CaptureStored(result.Slot);
    return true;
}

void TfmMain::OpenCaptureFile(const QString& path) {
    OpenCaptureFile(std::filesystem::path(path.toStdString()));
}

void TfmMain::OpenCaptureFile(const std::filesystem::path& path) {
    OpenCaptureFile(path, nullptr);
}

void TfmMain::OpenCaptureFile(const std::filesystem::path& path, std::vector<std::string>* told) {
    if (path.empty()) return;
    if (IsRecordingPath(path)) {
        OpenRecordingIntoSlots(
            this, path, [this](const TStoredCapture& capture) { return StoreCapture(capture); }, told);
        return;
    }
    CaptureReadResult read = ReadCaptureFile(path);
    // What could be read is shown; what is wrong with the file is said, naming it.
    if (read.Ok()) StoreCapture(read.Capture);
    if (const std::string notice = CaptureOpenNotice(path, read); !notice.empty()) {
        if (told) {
            told->push_back(notice);
        } else {
            ShowSkinMessage(notice, this);
        }
    }
}

void TfmMain::OpenHandedOverFile(const std::filesystem::path& path) {
    // While the splash is still up the window appears by itself once it goes.
    if (firstShown_) {
        setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
        show();
        raise();
        activateWindow();
    }
    handOver_.Push(path);
    OpenHandedOverLater();
}

void TfmMain::OpenHandedOverLater() {
    if (handOverPending_) return;
    handOverPending_ = true;
    QTimer::singleShot(0, this, [this] { OpenNextHandedOver(); });
}

// One file per turn of the event loop; what failed is said once the queue is empty, in one box
// at a time (files that arrive while it is up are opened meanwhile and said after it).
void TfmMain::OpenNextHandedOver() {
    handOverPending_ = false;
    if (std::optional<std::filesystem::path> next = handOver_.Pop()) {
        std::vector<std::string> told;
        OpenCaptureFile(*next, &told);
        for (std::string& text : told) handOver_.Failed(std::move(text));
    }
    if (!handOver_.Empty()) {
        OpenHandedOverLater();
        return;
    }
    if (!handOver_.HasFailures() || handOverTelling_) return;
    handOverTelling_ = true;
    ShowSkinMessage(handOver_.TakeFailures(), this);
    handOverTelling_ = false;
    if (handOver_.HasFailures()) OpenHandedOverLater();
}

}  // namespace tq
