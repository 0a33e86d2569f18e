#pragma once
// The tab "功率曲线": VBUS, current and power of the live readings against time, kept for ten
// minutes at the instrument's full rate. Above the chart: pause, autoscale, the time window, the
// cursor's reading and the tab's menu (save the readings as CSV).
#include <QWidget>
#include <functional>
#include <string>
#include <string_view>

#include <cstdint>

#include "link/live_reading_values.h"
#include "link/power_chart.h"
#include "link/reading_history.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QMenu;
class QTabWidget;
class QTimer;
class QToolButton;

namespace tq {

class PowerChartView;

class PowerTab : public QWidget {
    Q_OBJECT
public:
    explicit PowerTab(QWidget* parent = nullptr);

    // A set of live readings, taken now.
    void AddReading(const LiveReadingValues& readings);
    // A capture arrived now; its mark finds it again by the fingerprint (capture_marks.h).
    void AddCaptureMark(uint64_t fingerprint);

    const ReadingHistory& History() const { return history_; }
    ReadingHistory& History() { return history_; }
    PowerChartState& State() { return state_; }
    PowerChartView* Chart() const { return chart_; }
    // The current time on the history's scale (the end of the current millisecond).
    int64_t Now() const;

    // Writes a file whole or not at all; on failure fills why. The main window hands in the
    // program's own writer (the files layer sits beside the link, not below it).
    using FileWriter = std::function<bool(const std::string& path, std::string_view bytes, std::string& why)>;
    FileWriter WriteFile;
    // Writes every kept reading as CSV; false (with why) when the file cannot be written.
    bool SaveCsv(const QString& path, std::string* why = nullptr) const;
    // The tab's menu item: asks for the file and saves.
    void SaveCsvFromMenu();
    // A clicked mark's capture has left the slots: said in place of the cursor's reading.
    void ShowCaptureGone();

signals:
    void captureMarkClicked(quint64 fingerprint);

private:
    void ShowCursorReading();
    void Tick();

    ReadingHistory history_;
    PowerChartState state_;
    PowerChartView* chart_ = nullptr;
    QToolButton* btnPause_ = nullptr;
    QCheckBox* cbAutoscale_ = nullptr;
    QComboBox* cmbWindow_ = nullptr;
    QLabel* lblCursor_ = nullptr;
    QMenu* menu_ = nullptr;
    QTimer* timer_ = nullptr;
};

// Puts the tab into the page control after the page `besidePage` and returns its content.
PowerTab* InstallPowerTab(QTabWidget* pages, QWidget* besidePage);

}  // namespace tq
