#pragma once
// "充电器测试": the charger sweep in a small window. The user picks the objects to include, the PPS/AVS
// step, the settle time and where the report goes; a progress bar follows the steps, Stop ends the
// sweep safely, and the report opens when it is written. The main window hands in the link's events
// while the dialog exists.
#include <QDialog>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>

#include "capture/capture_record.h"
#include "files/output_files.h"
#include "link/connection_status.h"
#include "link/live_reading_values.h"
#include "link/sink_commands.h"
#include "pd/identity_view.h"
#include "sweep/charger_sweep.h"

class QCheckBox;
class QCloseEvent;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;

namespace tq {

class ChargerTestDialog : public QDialog {
    Q_OBJECT
public:
    using SendCommand = std::function<bool(const LinkCommand&)>;
    // restoreEndTimeMs: the capture end time the instrument is left with afterwards.
    ChargerTestDialog(SendCommand send, std::function<uint32_t()> restoreEndTimeMs,
                      QWidget* parent = nullptr);
    ~ChargerTestDialog() override;

    bool Running() const { return sweep_ != nullptr && !sweep_->Finished(); }
    void OnCapture(const TCaptureRecord& capture);
    void OnLiveReadings(const LiveReadingValues& readings);
    void OnEMarker(const TIdentityData& identity);
    void OnConnectionState(ConnectionState state);

    // Shows the written report; by default in the desktop's browser. Tests put their own.
    std::function<void(const QString& htmlPath)> OpenReport;
    // The instrument's identity as last read (serial 0: not read), named at the report's top.
    std::function<TDeviceInfo()> InstrumentInfo;
    // The report path field (the CSV and JSON files go beside it).
    QString ReportPath() const;
    void SetReportPath(const QString& path);

public slots:
    void StartSweep();
    void StopSweep();
    // The program closes: 5 V and detach are sent at once; no report.
    void Abandon();
    // Closing the window (Esc, its close box, "关闭") while a sweep runs stops it safely first.
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void StepDone(const sweep::SweepStep& step, int number, int total);
    void Ended(const sweep::SweepResult& result);
    void SetRunning(bool running);
    bool abandoned_ = false;
    void BrowseReport();
    bool OpenReportFiles();

    SendCommand send_;
    std::function<uint32_t()> restoreEndTimeMs_;
    std::unique_ptr<sweep::ChargerSweep> sweep_;
    std::unique_ptr<OutputFiles> outputs_;  // opened at the start, written when the sweep ends
    QTimer ticker_;
    QCheckBox* fixed_ = nullptr;
    QCheckBox* programmable_ = nullptr;
    QCheckBox* epr_ = nullptr;
    QSpinBox* step_ = nullptr;
    QSpinBox* settle_ = nullptr;
    QLineEdit* report_ = nullptr;
    QPushButton* browse_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QLabel* status_ = nullptr;
    QLabel* verdict_ = nullptr;
    QPushButton* start_ = nullptr;
    QPushButton* stop_ = nullptr;
};

}  // namespace tq
