#pragma once
// The main window TfmMain: tool bar with the live readings and the connection status, the waveform
// area with the two capture gauges, and the two page controls below. It owns the capture slots and
// is the window side of the instrument link.
#include <QMainWindow>
#include <QString>

#include <QVector>

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "app/hand_over_queue.h"
#include "app/reading_texts.h"
#include "capture/capture_intake.h"
#include "capture/capture_slots.h"
#include "files/capture_list.h"
#include "files/list_store.h"
#include "link/connection_status.h"
#include "link/hid_controller.h"
#include "link/instrument_link.h"
#include "link/link_events.h"
#include "link/link_trace.h"
#include "link/private_lock_folder.h"
#include "maintenance/firmware_image.h"
#include "sim/simulated_source.h"
#include "sim/virtual_instrument.h"

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QTabWidget;
class QToolButton;
class QComboBox;
class QWidget;

namespace tq {

class CaptureFileDialogs;
class CheckPanel;
class DiskTab;
class FavouritesPanel;
class HistoryPanel;
class InstrumentLinkPort;
class MaintenanceMenu;
class PdControllerPage;
class PowerTab;
class ProtocolPanels;
class SettingsPage;
class ChargerTestDialog;
class TfmStart;
class TfmView;
class WaveformView;

struct MainWindowOptions {
    bool Simulate = false;                                      // run against the virtual instrument
    sim::SourceProfile Charger = sim::SourceProfile::Standard;  // the virtual bench's charger
    // Paths as the system's bytes: a name that is not UTF-8 survives.
    std::filesystem::path DataFolder;       // settings, history and favourites (already resolved)
    std::filesystem::path CommandLineFile;  // the file named on the command line, opened when first shown
    QString ExecutablePath;                 // the program the desktop opens capture files with
    QString XdgDataHome;                    // where the file types are registered; empty: not registered
    std::shared_ptr<LinkTrace> Trace;       // --trace: records every report of the link; may be empty
    // The firmware texts this build carries for the instrument; none when empty.
    std::function<FirmwareTexts()> Firmware;
    // The virtual instrument of Simulate; its flash is kept in the data folder between runs.
    VirtualInstrumentOptions Virtual;
    // --simulate-update: the virtual instrument runs an older firmware, so that the program offers
    // its update; otherwise it runs the firmware this build carries.
    bool FirmwareUpdateDemo = false;
};

class TfmMain : public QMainWindow, public LinkEvents {
    Q_OBJECT
public:
    explicit TfmMain(MainWindowOptions options, QWidget* parent = nullptr);
    ~TfmMain() override;
    // Runs an event the instrument link handed over from its reader thread. A fault in it is told in
    // a message and never thrown through Qt's event loop.
    void RunLinkTask(const InstrumentLink::Task& task);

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
    // The record the block became in a slot, or null when no slot took it.
    const TCaptureRecord* ReceiveCaptureBlock(std::span<const uint8_t> block,
                                              std::span<const uint8_t> lastPayload);

    // The single entry of every capture into the slots. False when rejected by "只接收有效的波形".
    bool StoreCapture(const TStoredCapture& capture);
    // Shows what the intake did: the band and the message list of the slot that took it.
    bool ShowStoredCapture(const StoreResult& result);
    // Reads a capture file and stores it; messages for unreadable files.
    void OpenCaptureFile(const QString& path);
    void OpenCaptureFile(const std::filesystem::path& path);
    // The band menu's file commands for a slot: a .pdw file, the text form, the favourites. A
    // failed save or export is reported with "Save to disk fail.".
    bool SaveSlot(int slot, const QString& path);
    bool ExportSlot(int slot, const QString& path);
    void AddSlotToFavourites(int slot);
    // Told to end from outside (SIGTERM, SIGHUP): closes without asking or showing anything; what
    // cannot be saved is said on stderr.
    void Terminate();
    // A later copy of the program handed this file over: bring the window up and open it (queued,
    // from the event loop; failures are said together).
    void OpenHandedOverFile(const std::filesystem::path& path);

    // LinkEvents: the instrument link's calls, on the GUI thread.
    void OnConnectionState(ConnectionState state) override;
    void OnLiveReadings(const LiveReadingValues& readings) override;
    void OnCaptureGauge(int ccLine, uint32_t bytes) override;
    void OnDebugLine(const std::string& line) override;
    void OnCaptureBlock(std::span<const uint8_t> block, std::span<const uint8_t> lastPayload) override;
    void OnEMarker(const TIdentityData& identity) override;
    void OnCalibrationText(CalibrationField field, const std::string& text) override;
    void OnSamples(std::span<const uint16_t> samples) override;

    // The link, for the windows that send commands (PD controller, maintenance).
    InstrumentLink& Link() { return *link_; }
    WaveformView* Waveform() const { return waveform_; }
    ProtocolPanels* Protocol() const { return protocol_; }
    CheckPanel* Checks() const { return checkPanel_; }
    PowerTab* Power() const { return powerTab_; }
    TfmView* EMarkerWindow() const { return fmView_.get(); }
    SettingsPage* Settings() const { return settingsPage_; }
    MaintenanceMenu* Maintenance() const { return maintenance_; }
    HidController& Controller() { return *controller_; }

    bool IsReceiving() const;
    ConnectionState CurrentConnectionState() const { return connectionState_; }
    CaptureAcceptance CurrentCaptureAcceptance() const;
    CaptureSlots& Slots() { return slots_; }
    CaptureList& History() { return history_; }
    CaptureList& Favourites() { return favourites_; }
    const MainWindowOptions& Options() const { return options_; }
    // What the history and favourites files had to tell that is not yet shown (shown once the
    // window is up).
    const std::vector<ListNotice>& ListNotices() const { return listNotices_; }

    // FormClose: stops the link and finishes the files; once only. Also run when the program is
    // ended without its window's close (the display went away).
    void FormClose();

signals:
    // A capture was placed in a slot (-1: no slot is in roll mode); the message list refills.
    void CaptureStored(int slot);
    // An accepted capture was appended to the history (the history list redraws).
    void HistoryAdded();
    // A slot was added to the favourites (the favourites tab is in front; the list scrolls to its end).
    void FavouritesAdded();
    // The cable's e-Marker arrived: the e-Marker window fills itself from it and shows.
    void EMarkerArrived(const tq::TIdentityData& identity);
    // A text for the calibration window's edit box of the field (kept also while it is hidden).
    void CalibrationTextArrived(tq::CalibrationField field, const QString& text);
    // Samples for the companion hand-off.
    void SamplesArrived(const QVector<quint16>& samples);

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The messages of a file that cannot be opened go to *told instead of a box when it is given.
    void OpenCaptureFile(const std::filesystem::path& path, std::vector<std::string>* told);
    void OpenHandedOverLater();
    void OpenNextHandedOver();
    void CreateLink();
    // The checksum of the firmware this build carries, as built for an instrument of this identity.
    std::optional<uint32_t> CarriedFirmwareChecksum(const sim::InstrumentIdentity& identity) const;
    void InstallPages();
    void InstallCheckTab();
    void InstallPowerTab();
    void ShowMarkedCapture(uint64_t fingerprint);
    void InstallMaintenance();
    // "充电器测试…": the charger sweep's window, made on first use; it gets the link's events.
    void OpenChargerTest();
    QWidget* Page(const char* name) const;
    void ConnectWaveform();
    void ConnectSlotFileCommands();
    void BuildMenu();
    void BuildToolBar();
    QWidget* BuildWaveArea();
    QWidget* BuildPages();
    QWidget* BuildLeftPages();
    QWidget* BuildRightPages();
    void FormCreate();
    void LoadLists();
    void CloseLists();
    void ShowListNotices();
    void RegisterFileTypesQuietly();
    void ToolButton10Click();
    void ToolButton11Click();
    void LoadSettings();
    void LoadLanguage();
    void CreateLanguageTools();
    // The window's place, dividers and grid columns from the settings file; true when a place was
    // taken from it. SaveLayout writes them back.
    bool RestoreLayout();
    void SaveLayout() const;
    std::vector<std::string> LayoutNames() const;
    // Ctrl+O, Ctrl+Q and F1.
    void InstallShortcuts();

    MainWindowOptions options_;
    CaptureSlots slots_;
    std::unique_ptr<PrivateLockFolder> virtualLockFolder_;  // the virtual instrument's own device lock
    std::unique_ptr<HidController> controller_;             // outlives the link
    std::unique_ptr<InstrumentLink> link_;
    CaptureList history_;
    CaptureList favourites_;
    CaptureListStore historyStore_;
    CaptureListStore favouritesStore_;
    std::vector<ListNotice> listNotices_;
    bool showingNotices_ = false;
    ConnectionState connectionState_ = ConnectionState::NotConnected;
    bool closed_ = false;
    bool firstShown_ = false;  // FormShow has shown the window
    HandOverQueue handOver_;
    bool handOverPending_ = false;  // the next hand-over is scheduled
    bool handOverTelling_ = false;  // the box of failed hand-overs is up
    bool terminating_ = false;      // ended by a signal: nothing is asked
    // The request list holds the offer of a capture not received from the instrument (filled while
    // none was connected); emptied when one connects.
    bool requestListFromDisk_ = false;

    // Controls the window's own code drives.
    QToolButton* ToolButton10_ = nullptr;
    QComboBox* cmbZoom_ = nullptr;
    QLabel* spSkinStatusPanel2_ = nullptr;
    std::array<QLabel*, 7> readingPanels_ = {};
    QWidget* pnlWave_ = nullptr;
    WaveformView* waveform_ = nullptr;

    // The pages' contents.
    std::unique_ptr<InstrumentLinkPort> linkPort_;
    CaptureFileDialogs* fileDialogs_ = nullptr;
    ProtocolPanels* protocol_ = nullptr;
    CheckPanel* checkPanel_ = nullptr;
    PowerTab* powerTab_ = nullptr;
    PdControllerPage* pdPage_ = nullptr;
    SettingsPage* settingsPage_ = nullptr;
    HistoryPanel* historyPanel_ = nullptr;
    FavouritesPanel* favouritesPanel_ = nullptr;
    DiskTab* diskTab_ = nullptr;
    std::unique_ptr<TfmView> fmView_;  // a top-level window of its own
    MaintenanceMenu* maintenance_ = nullptr;
    ChargerTestDialog* chargerTest_ = nullptr;
    QProgressBar* GaugeCC1_ = nullptr;
    QProgressBar* GaugeCC2_ = nullptr;
    QTabWidget* spSkinPageControl1_ = nullptr;
    QTabWidget* spSkinPageControl2_ = nullptr;
    QPlainTextEdit* Memo1_ = nullptr;
};

}  // namespace tq
