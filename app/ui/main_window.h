#pragma once
// The main window TfmMain: tool bar with the live readings and the connection status, the waveform
// area with the two capture gauges, and the two page controls below. It owns the capture slots and
// is the window side of the instrument link.
#include <QMainWindow>
#include <QString>

#include <array>
#include <cstdint>
#include <span>

#include "app/connection_status.h"
#include "app/reading_texts.h"
#include "capture/capture_slots.h"
#include "files/capture_list.h"

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QTabWidget;
class QToolButton;
class QComboBox;
class QWidget;

namespace tq {

class TfmStart;

struct MainWindowOptions {
    bool Simulate = false;    // run against the virtual instrument
    QString DataFolder;       // settings, history and favourites (already resolved)
    QString CommandLineFile;  // the file named on the command line, opened when first shown
    QString ExecutablePath;   // the program the desktop opens capture files with
    QString XdgDataHome;      // where the file types are registered; empty: not registered
};

// What the settings page decides about a received capture (defaults while the page is absent).
struct CaptureAcceptance {
    bool FilterHead = true;     // "过滤波形头部无用信号"
    bool ValidWaveOnly = true;  // "只接收有效的波形"
};

class TfmMain : public QMainWindow {
    Q_OBJECT
public:
    explicit TfmMain(MainWindowOptions options, QWidget* parent = nullptr);
    ~TfmMain() override;

    // First show: opens the command-line file, keeps the splash up until its minimum time has
    // passed, then frees it and shows this window. A null splash shows the window at once.
    void FormShow(TfmStart* splash);

    // The window side of the instrument link; GUI thread only.
    void ShowConnectionState(ConnectionState state);
    void RefreshStatusText();
    void ShowLiveReadings(const LiveReadingValues& readings);
    void ClearReadingPanels();
    void AddDebugLine(const QString& line);
    void SetCaptureGauge(int ccLine, int bytes);
    // One CC line's reassembled capture block and the payload of the fragment that completed it.
    // Dropped while the receive switch is up; an accepted capture also goes into the history.
    void ReceiveCaptureBlock(std::span<const uint8_t> block, std::span<const uint8_t> lastPayload);

    // The single entry of every capture into the slots. False when rejected by "只接收有效的波形".
    bool StoreCapture(const TStoredCapture& capture);
    // Reads a capture file and stores it; messages for unreadable files.
    void OpenCaptureFile(const QString& path);
    // A later copy of the program handed this file over: bring the window up and open it.
    void OpenHandedOverFile(const QString& path);

    bool IsReceiving() const;
    ConnectionState CurrentConnectionState() const { return connectionState_; }
    CaptureAcceptance CurrentCaptureAcceptance() const;
    CaptureSlots& Slots() { return slots_; }
    CaptureList& History() { return history_; }
    CaptureList& Favourites() { return favourites_; }
    const MainWindowOptions& Options() const { return options_; }

signals:
    // A capture was placed in a slot (-1: no slot is in roll mode); the message list refills.
    void CaptureStored(int slot);
    // An accepted capture was appended to the history (the history list redraws).
    void HistoryAdded();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildMenu();
    void BuildToolBar();
    QWidget* BuildWaveArea();
    QWidget* BuildPages();
    QWidget* BuildLeftPages();
    QWidget* BuildRightPages();
    void FormCreate();
    void FormClose();
    void RegisterFileTypesQuietly();
    void ToolButton10Click();
    void ToolButton11Click();
    void LoadLanguage();

    MainWindowOptions options_;
    CaptureSlots slots_;
    CaptureList history_;
    CaptureList favourites_;
    ConnectionState connectionState_ = ConnectionState::NotConnected;
    bool closed_ = false;

    // Controls the window's own code drives.
    QToolButton* ToolButton10_ = nullptr;
    QComboBox* cmbZoom_ = nullptr;
    QLabel* spSkinStatusPanel2_ = nullptr;
    std::array<QLabel*, 7> readingPanels_ = {};
    QWidget* pnlWave_ = nullptr;
    QProgressBar* GaugeCC1_ = nullptr;
    QProgressBar* GaugeCC2_ = nullptr;
    QTabWidget* spSkinPageControl1_ = nullptr;
    QTabWidget* spSkinPageControl2_ = nullptr;
    QPlainTextEdit* Memo1_ = nullptr;
};

}  // namespace tq
