#pragma once
// The main menu's maintenance items and the main window's maintenance timers: the automatic
// device-information read and firmware check after each connection (Timer4), the firmware update
// with its progress window, the boot picture, device information, screen setup, calibration, Help,
// About and the once-per-run update check (timeGetIP), and the companion hand-off of sample arrays.
#include <QImage>
#include <QObject>
#include <QPoint>
#include <QString>
#include <QTimer>

#include <filesystem>
#include <functional>
#include <memory>
#include <span>

#include "link/link_events.h"
#include "maintenance/boot_picture.h"
#include "maintenance/firmware_image.h"
#include "maintenance/maintenance_settings.h"

class QLabel;
class QNetworkAccessManager;
class QNetworkReply;
class QProgressBar;
class QTextBrowser;
class QUrl;
class QWidget;

namespace tq {

class InstrumentLink;
class TfmAbout;
class TfmCalibration;
class TfmSetup;

// Where the firmware texts come from: the program's packed store (nothing in the default build).
using FirmwareSource = std::function<FirmwareTexts()>;

struct MaintenanceContext {
    QWidget* MainWindow = nullptr;  // owner of the boxes and windows; holds the menu items by name
    InstrumentLink* Link = nullptr;
    std::filesystem::path DataFolder;
    std::filesystem::path SettingsFile;   // the program's settings file in DataFolder
    FirmwareSource Firmware;              // empty: no firmware packed
    QImage AboutPicture;                  // empty: a plain card
    std::filesystem::path RuntimeFolder;  // where the companion's marks are looked for
    std::function<void()> RefreshStatusText;
    std::function<void(const QString&)> AddMemoLine;  // the debug memo Memo1
    QWidget* WaveformPanel = nullptr;                 // pnlWave: the picture gauge runs along its foot
    QWidget* PreviewPage = nullptr;                   // spSkinTabSheet9: the companion preview image
};

class MaintenanceMenu : public QObject {
    Q_OBJECT
public:
    explicit MaintenanceMenu(MaintenanceContext context, QObject* parent = nullptr);
    ~MaintenanceMenu() override;

    // The menu items' handlers.
    void UpdateFirmware(bool manual);  // menuUpdataFirmware (manual) and Timer4 (automatic)
    void SendBootPicture();            // N1
    void ShowDeviceInfo();             // N2
    void OpenSetup();                  // N13
    void OpenCalibration();            // N14
    void ShowHelp();                   // MenuItem7
    void ShowAbout();                  // menuAbout

    // Starts the cycle after a connection: the device information is read while the event loop
    // goes on, and the cycle goes on in PollDeviceInfo. Timer4 is stopped until the cycle ends.
    void Timer4Timer();
    bool Timer4CycleRunning() const { return timer4Running_; }
    void CheckForNewVersion();  // timeGetIP
    // The program closes: the timers stop and a version check in progress is abandoned.
    void Stop();

    // Replies that arrive whenever the instrument sends them.
    void SetCalibrationText(CalibrationField field, const QString& text);
    void ForwardSamples(std::span<const uint16_t> samples);

    TfmSetup* Setup() const { return fmSetup_; }
    TfmCalibration* Calibration() const { return fmCalibration_; }
    TfmAbout* About() const { return fmAbout_; }
    QTimer& Timer4() { return Timer4_; }
    QTimer& TimeGetIp() { return timeGetIP_; }
    QProgressBar* PictureGauge() const { return spSkinGauge1_; }
    QLabel* PreviewImage() const { return Image1_; }
    // The help page the Help item opens (the program folder when the page is missing).
    static QString HelpTarget();
    // How Help hands the page to the desktop (false: no launcher, the program shows the page).
    void SetUrlOpener(std::function<bool(const QUrl&)> open) { openUrl_ = std::move(open); }
    // The program's own help window, once Help has needed it.
    QTextBrowser* HelpWindow() const { return helpWindow_; }

signals:
    // A boot picture's blocks and end command have all been sent (the message saying whether they
    // went follows).
    void BootPictureSent();
    // The version check ended: asked whether to download a newer release, or found none newer.
    void VersionChecked(bool asked);

private:
    void ConnectMenu();
    void PollDeviceInfo();
    bool LoadBootPicture(const QString& path, EncodedBootPicture& picture);
    void SendNextPictureBlock();
    void FinishBootPicture(bool unplugged);
    void VersionReplyFinished(QNetworkReply* reply);

    MaintenanceContext context_;
    MaintenanceSettings settings_;
    TfmSetup* fmSetup_ = nullptr;
    TfmCalibration* fmCalibration_ = nullptr;
    TfmAbout* fmAbout_ = nullptr;
    QTimer Timer4_;
    QTimer infoPoll_;  // looks for the device information of a running Timer4 cycle
    bool timer4Running_ = false;
    bool updatingFirmware_ = false;  // the question or the transfer is up: no second update
    bool stopped_ = false;
    std::function<bool(const QUrl&)> openUrl_;
    QTextBrowser* helpWindow_ = nullptr;
    QTimer timeGetIP_;
    QNetworkAccessManager* NMHTTP1_ = nullptr;
    QNetworkReply* versionReply_ = nullptr;

    // The boot picture being sent.
    QProgressBar* spSkinGauge1_ = nullptr;
    QTimer pictureTimer_;
    EncodedBootPicture picture_;
    uint32_t pictureBlocks_ = 0;
    uint32_t nextPictureBlock_ = 0;
    uint32_t lostPictureBlocks_ = 0;  // blocks the link could not send

    // The companion preview: the image and where the last line ended.
    QLabel* Image1_ = nullptr;
    QImage preview_;
    QPoint penPosition_;
};

}  // namespace tq
