/*
 * Runs a charger sweep from a dialog: the user's choices become SweepSettings, and StartSweep
 * first opens the HTML, CSV and JSON outputs, then creates a ChargerSweep that owns the run. A 100
 * ms timer feeds OnTick only while the controls are locked for a run. The owner forwards captures,
 * live readings and e-marker identities, which reach the sweep only while it runs; connection
 * changes reach it whenever one exists. The sweep calls back StepDone for progress and Ended once,
 * and Ended writes and commits all three files unless Abandon was used.
 */
#include "sweep/ui/charger_test_dialog.h"

#include <QCheckBox>
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QUrl>
#include <QVBoxLayout>
#include <chrono>

#include "files/output_files.h"
#include "misc/text.h"
#include "sweep/sweep_reports.h"

namespace tq {
namespace {

// PickText chooses among the three texts for the current language.
QString Text(const char* simplified, const char* traditional, const char* english) {
    return QString::fromStdString(PickText(simplified, traditional, english));
}

// Uses the steady clock, so a change of wall-clock time cannot disturb the timings handed to the
// sweep.
int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The report's path with another ending: "r.html" gives "r.csv".
QString Beside(const QString& htmlPath, const QString& suffix) {
    // A dot counts as the ending only if it comes after the last slash, so "/a.b/report" gives
    // "/a.b/report.csv" rather than "/a.csv".
    const int dot = htmlPath.lastIndexOf(QLatin1Char('.'));
    const int slash = htmlPath.lastIndexOf(QLatin1Char('/'));
    return (dot > slash ? htmlPath.left(dot) : htmlPath) + suffix;
}

// The tick period of the timer that drives the sweep's OnTick.
constexpr int kTickMs = 100;

}  // namespace

ChargerTestDialog::ChargerTestDialog(SendCommand send, std::function<uint32_t()> restoreEndTimeMs,
                                     QWidget* parent)
    : QDialog(parent), send_(std::move(send)), restoreEndTimeMs_(std::move(restoreEndTimeMs)) {
    setObjectName(QStringLiteral("fmChargerTest"));
    setWindowTitle(Text("充电器测试", "充電器測試", "Charger test"));
    // This default opener is a public member, so tests can replace it.
    OpenReport = [](const QString& path) { QDesktopServices::openUrl(QUrl::fromLocalFile(path)); };

    auto* objects = new QGroupBox(Text("测试对象", "測試對象", "Objects to test"), this);
    auto* objectRow = new QHBoxLayout(objects);
    fixed_ = new QCheckBox(Text("固定电压", "固定電壓", "Fixed"), objects);
    programmable_ = new QCheckBox(QStringLiteral("PPS / AVS"), objects);
    epr_ = new QCheckBox(QStringLiteral("EPR"), objects);
    fixed_->setObjectName(QStringLiteral("cbFixed"));
    programmable_->setObjectName(QStringLiteral("cbProgrammable"));
    epr_->setObjectName(QStringLiteral("cbEpr"));
    for (QCheckBox* box : {fixed_, programmable_, epr_}) {
        box->setChecked(true);
        objectRow->addWidget(box);
    }

    auto* form = new QFormLayout;
    step_ = new QSpinBox(this);
    step_->setObjectName(QStringLiteral("edStep"));
    // At 0 the field shows the "8 points per range" text instead of "0 mV", and that 0 is what
    // reaches StepMv.
    step_->setRange(0, 5000);
    step_->setSingleStep(100);
    step_->setSuffix(QStringLiteral(" mV"));
    step_->setSpecialValueText(Text("每段 8 点", "每段 8 點", "8 points per range"));
    settle_ = new QSpinBox(this);
    settle_->setObjectName(QStringLiteral("edSettle"));
    settle_->setRange(50, 7000);
    settle_->setSingleStep(100);
    // The settle time is limited to 50–7000 ms and starts at 1000 ms.
    settle_->setValue(1000);
    settle_->setSuffix(QStringLiteral(" ms"));
    report_ = new QLineEdit(this);
    report_->setObjectName(QStringLiteral("edReport"));
    // The default report lives in the home folder and is stamped with the date and time the dialog
    // was built, so separate dialogs do not reuse a name.
    report_->setText(QDir::home().filePath(
        QStringLiteral("tq740-charger-%1.html")
            .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")))));
    browse_ = new QPushButton(Text("浏览…", "瀏覽…", "Browse…"), this);
    auto* reportRow = new QHBoxLayout;
    reportRow->addWidget(report_, 1);
    reportRow->addWidget(browse_);
    form->addRow(Text("PPS/AVS 步进：", "PPS/AVS 步進：", "PPS/AVS step:"), step_);
    form->addRow(Text("稳定时间：", "穩定時間：", "Settle time:"), settle_);
    form->addRow(Text("报告：", "報告：", "Report:"), reportRow);

    progress_ = new QProgressBar(this);
    progress_->setObjectName(QStringLiteral("pbSweep"));
    // A 0..1 range at 0 shows an empty bar until the first StepDone supplies the real total.
    progress_->setRange(0, 1);
    progress_->setValue(0);
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("lbStep"));
    status_->setMinimumWidth(520);
    verdict_ = new QLabel(this);
    verdict_->setObjectName(QStringLiteral("lbVerdict"));
    verdict_->setWordWrap(true);

    start_ = new QPushButton(Text("开始", "開始", "Start"), this);
    start_->setObjectName(QStringLiteral("btnStart"));
    stop_ = new QPushButton(Text("停止", "停止", "Stop"), this);
    stop_->setObjectName(QStringLiteral("btnStop"));
    auto* close = new QPushButton(Text("关闭", "關閉", "Close"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    for (QPushButton* b : {start_, stop_, close}) buttons->addWidget(b);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(objects);
    layout->addLayout(form);
    layout->addWidget(progress_);
    layout->addWidget(status_);
    layout->addWidget(verdict_);
    layout->addLayout(buttons);

    connect(start_, &QPushButton::clicked, this, &ChargerTestDialog::StartSweep);
    connect(stop_, &QPushButton::clicked, this, &ChargerTestDialog::StopSweep);
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    connect(browse_, &QPushButton::clicked, this, &ChargerTestDialog::BrowseReport);
    ticker_.setInterval(kTickMs);
    // The ticker runs only between SetRunning(true) and SetRunning(false), and the check guards
    // the time before any sweep exists.
    connect(&ticker_, &QTimer::timeout, this, [this] {
        if (sweep_) sweep_->OnTick(NowMs());
    });
    // The dialog starts idle: Start enabled, Stop disabled and the timer stopped.
    SetRunning(false);
}

ChargerTestDialog::~ChargerTestDialog() = default;

// abandoned_ makes Ended skip the verdict and the report, so closing the program writes no files.
void ChargerTestDialog::Abandon() {
    if (!Running()) return;
    abandoned_ = true;
    sweep_->Abandon(NowMs());
}

// Esc and the close box come through here. StopSweep returns at once when nothing is running, so
// an idle dialog simply closes.
void ChargerTestDialog::reject() {
    StopSweep();
    QDialog::reject();
}

void ChargerTestDialog::closeEvent(QCloseEvent* event) {
    StopSweep();
    QDialog::closeEvent(event);
}

QString ChargerTestDialog::ReportPath() const {
    return report_->text();
}

void ChargerTestDialog::SetReportPath(const QString& path) {
    report_->setText(path);
}

void ChargerTestDialog::BrowseReport() {
    const QString path =
        QFileDialog::getSaveFileName(this, windowTitle(), report_->text(), QStringLiteral("HTML (*.html)"));
    // A cancelled file dialog returns an empty path and leaves the field as it was.
    if (!path.isEmpty()) report_->setText(path);
}

void ChargerTestDialog::SetRunning(bool running) {
    start_->setEnabled(!running);
    stop_->setEnabled(running);
    // The choices stay locked while a sweep runs, so the fields always show the settings of the
    // running sweep.
    for (QWidget* w :
         std::initializer_list<QWidget*>{fixed_, programmable_, epr_, step_, settle_, report_, browse_})
        w->setEnabled(!running);
    if (running) {
        ticker_.start();
    } else {
        ticker_.stop();
    }
}

// The report and the CSV and JSON beside it are opened before the charger is asked for anything:
// a folder that cannot be written ends here, not after the sweep. Files of the user beside the
// chosen report are replaced only when the user says so.
bool ChargerTestDialog::OpenReportFiles() {
    const QString path = report_->text();
    // Both companion files are derived from the report path with Beside, e.g. "r.html" gives
    // "r.csv" and "r.json".
    const QStringList beside = {Beside(path, QStringLiteral(".csv")), Beside(path, QStringLiteral(".json"))};
    QStringList existing;
    for (const QString& file : beside) {
        if (QFileInfo::exists(file)) existing << QFileInfo(file).fileName();
    }
    // Only the CSV and JSON are checked for existing files here. Anything but Yes ends the start
    // without touching the charger.
    if (!existing.isEmpty() &&
        QMessageBox::question(this, windowTitle(),
                              existing.join(QStringLiteral(", ")) +
                                  Text(" 已存在，要替换吗？", " 已存在，要取代嗎？",
                                       " already exist. Replace them?")) != QMessageBox::Yes) {
        return false;
    }
    outputs_ = std::make_unique<OutputFiles>();
    // The order of addition fixes the indices used in Ended: 0 is the HTML, 1 the CSV and 2 the
    // JSON.
    for (const QString& file : QStringList{path} + beside) {
        if (!outputs_->Add(file.toStdString())) {
            status_->setText(Text("报告无法写入：", "報告無法寫入：", "Cannot write the report: ") +
                             QString::fromStdString(outputs_->Problem()));
            // On failure the partly opened set is dropped, and the message shown is the one read
            // from Problem before the reset.
            outputs_.reset();
            return false;
        }
    }
    return true;
}

void ChargerTestDialog::StartSweep() {
    if (Running()) return;
    if (!OpenReportFiles()) return;
    sweep::SweepSettings settings;
    settings.Fixed = fixed_->isChecked();
    settings.Programmable = programmable_->isChecked();
    settings.Epr = epr_->isChecked();
    settings.StepMv = step_->value();
    settings.SettleMs = settle_->value();
    // When no restore function was given, 500 is used.
    settings.RestoreEndTimeMs = restoreEndTimeMs_ ? restoreEndTimeMs_() : 500;
    if (!settings.AnyChosen()) {
        status_->setText(Text("请至少勾选一类测试对象", "請至少勾選一類測試對象",
                              "Tick at least one kind of object to test"));
        return;
    }
    sweep_ = std::make_unique<sweep::ChargerSweep>(settings, send_);
    // Without an InstrumentInfo source, a default TDeviceInfo goes into the header.
    sweep_->SetHeader(sweep::HeaderNow(InstrumentInfo ? InstrumentInfo() : TDeviceInfo{}));
    // Both callbacks capture this. sweep_ is owned by the dialog, so they cannot outlive it.
    sweep_->StepDone = [this](const sweep::SweepStep& s, int number, int total) {
        StepDone(s, number, total);
    };
    sweep_->Ended = [this](const sweep::SweepResult& r) { Ended(r); };
    // Clears the progress and verdict left over from a previous run.
    progress_->setRange(0, 1);
    progress_->setValue(0);
    verdict_->clear();
    status_->setText(Text("连接充电器，读取其电源能力…", "連接充電器，讀取其電源能力…",
                          "Attaching, reading the charger's offer…"));
    // The controls are locked and the ticker is started before the sweep begins.
    SetRunning(true);
    sweep_->Start(NowMs());
}

// Stopping is not immediate: Running stays true until the sweep reports Finished, and the result
// still arrives through Ended.
void ChargerTestDialog::StopSweep() {
    if (!Running()) return;
    status_->setText(
        Text("停止中：回到 5V 后断开", "停止中：回到 5V 後斷開", "Stopping: back to 5 V, then detach"));
    sweep_->Stop(NowMs());
}

void ChargerTestDialog::StepDone(const sweep::SweepStep& s, int number, int total) {
    // The range is reset on every step because the total is known only from the sweep's callbacks.
    progress_->setRange(0, total);
    progress_->setValue(number);
    QString line = QStringLiteral("%1/%2  %3  %4 V  %5")
                       .arg(number)
                       .arg(total)
                       .arg(QString::fromStdString(s.Object.Name()))
                       .arg(s.RequestMv / 1000.0, 0, 'f', 2)
                       .arg(QString::fromStdString(sweep::StepVerdictText(s.Verdict)));
    if (s.MeanMv) line += QStringLiteral("  (%1 V)").arg(*s.MeanMv / 1000.0, 0, 'f', 3);
    status_->setText(line);
}

// The controls are unlocked first, even after Abandon, so the timer also stops.
void ChargerTestDialog::Ended(const sweep::SweepResult& r) {
    SetRunning(false);
    if (abandoned_) return;
    verdict_->setText(QString::fromStdString(sweep::ChargerVerdict(r, CurrentLanguage)));
    const QString path = report_->text();
    // Moving the outputs out leaves outputs_ empty for the next run. && stops at the first failed
    // write, and Commit runs only after all three writes succeed.
    std::unique_ptr<OutputFiles> outputs = std::move(outputs_);
    const bool written = outputs && outputs->Write(0, sweep::ReportHtml(r)) &&
                         outputs->Write(1, sweep::ReportCsv(r)) && outputs->Write(2, sweep::ReportJson(r)) &&
                         outputs->Commit();
    if (!written) {
        status_->setText(Text("报告无法写入：", "報告無法寫入：", "Cannot write the report: ") +
                         QString::fromStdString(outputs ? outputs->Problem() : path.toStdString()));
        return;
    }
    status_->setText(Text("报告：", "報告：", "Report: ") + path);
    // OpenReport is checked first because a caller may have cleared it.
    if (OpenReport) OpenReport(path);
}

void ChargerTestDialog::OnCapture(const TCaptureRecord& capture) {
    // Captures, readings and identities that arrive while no sweep is running are dropped.
    if (Running()) sweep_->OnCapture(capture, NowMs());
}

void ChargerTestDialog::OnLiveReadings(const LiveReadingValues& readings) {
    if (Running()) sweep_->OnLiveReadings(readings, NowMs());
}

void ChargerTestDialog::OnEMarker(const TIdentityData& identity) {
    if (Running()) sweep_->OnEMarker(identity, NowMs());
}

// Unlike the other events, connection changes reach any existing sweep, even a finished one.
void ChargerTestDialog::OnConnectionState(ConnectionState state) {
    if (!sweep_) return;
    if (state == ConnectionState::Connected) {
        sweep_->OnInstrumentBack(NowMs());
    } else {
        sweep_->OnInstrumentGone(NowMs());
    }
}

}  // namespace tq
