// tq740 [--simulate] [--data-dir DIR] [--trace FILE] [FILE]: the program. A second copy started with a FILE
// while one runs hands the file to the first copy and ends.
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>
#include <QStyleFactory>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/data_folder.h"
#include "app/instance_lock.h"
#include "app/ui/main_window.h"
#include "app/ui/program_icon.h"
#include "app/ui/single_instance.h"
#include "app/ui/termination_signals.h"
#include "app/ui/text_table_ui.h"
#include "maintenance/firmware_store.h"
#include "misc/appended_store.h"
#include "misc/text.h"
#include "misc/ui/packed_pictures.h"
#include "misc/ui/skin_message.h"
#include "misc/ui/start_form.h"

namespace {

std::string EnvironmentBytes(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

std::string HomeBytes() {
    std::string home = EnvironmentBytes("HOME");
    return home.empty() ? QDir::homePath().toStdString() : home;
}

int RunProgram(int argc, char** argv, const tq::CommandLine& line, bool firstCopy,
               std::shared_ptr<tq::LinkTrace> trace) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("tq740"));
    QApplication::setApplicationDisplayName(QStringLiteral("Veltrina"));
    QApplication::setDesktopFileName(QString::fromLatin1(tq::kDesktopFileName));
    QApplication::setWindowIcon(tq::ProgramIcon());
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));

    // Qt's own dialogs and buttons speak the program's language.
    tq::InstallQtTranslation(app, tq::CurrentLanguage);
    // Against the virtual instrument the firmware on offer is the demonstration firmware.
    if (line.Simulate) tq::UseDemonstrationFirmware(QCoreApplication::applicationFilePath().toStdString());

    tq::TfmStart* splash = new tq::TfmStart(tq::AboutPicture());
    splash->ShowAndRecordTick();

    const QString runtime = QString::fromStdString(tq::UserRuntimeFolder().string());
    tq::InstanceServer server;
    tq::TerminationSignals termination;
    if (firstCopy) server.Listen(runtime);

    // Paths stay the system's bytes from the command line to the files: a folder or file name
    // that is not UTF-8 would not survive a QString.
    std::error_code noProgram;
    std::filesystem::path programFolder =
        std::filesystem::read_symlink("/proc/self/exe", noProgram).parent_path();
    tq::MainWindowOptions options;
    options.Simulate = line.Simulate;
    options.Charger = line.Charger;
    options.Virtual.Faults = line.Faults;
    options.FirmwareUpdateDemo = line.FirmwareUpdateDemo;
    options.Trace = trace;
    options.CommandLineFile = line.File;
    options.Firmware = tq::LoadPackedFirmware;
    options.ExecutablePath = QCoreApplication::applicationFilePath();
    options.XdgDataHome = QString::fromStdString(
        tq::XdgDataHomeFolder(EnvironmentBytes("XDG_DATA_HOME"), HomeBytes()).string());
    options.DataFolder =
        tq::ResolveDataFolder({programFolder, line.DataDir, EnvironmentBytes("XDG_DATA_HOME"), HomeBytes()});

    tq::TfmMain window(options);
    termination.CloseWith([&window] { window.Terminate(); }, [&window] { window.FormClose(); });
    QObject::connect(&server, &tq::InstanceServer::FileHandedOver, &window,
                     [&window](const QByteArray& file) { window.OpenHandedOverFile(file.toStdString()); });
    window.FormShow(splash);
    // A trace that cannot be written (a full disk, a device that refuses) is said once, over the
    // window, and fails the program's exit status.
    QTimer traceWatch;
    if (trace) {
        QObject::connect(&traceWatch, &QTimer::timeout, &window, [&] {
            if (!trace->WriteFailed()) return;
            traceWatch.stop();
            tq::ShowSkinMessage("--trace " + line.TraceFile + ": " + trace->Problem(), &window);
        });
        traceWatch.start(1000);
    }
    const int status = app.exec();
    window.FormClose();
    if (!trace) return status;
    trace->Close();
    if (!trace->WriteFailed()) return status;
    std::fprintf(stderr, "tq740: --trace %s: %s\n", line.TraceFile.c_str(), trace->Problem().c_str());
    return status == 0 ? 1 : status;
}

}  // namespace

int main(int argc, char** argv) {
    tq::CommandLine line = tq::ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    if (line.Version && line.Error.empty()) {
        std::printf("tq740 %s (built %s)\n", TQ740_VERSION, TQ740_BUILD_DATE);
        return 0;
    }
    if (line.Help || !line.Error.empty()) {
        if (!line.Error.empty()) std::fprintf(stderr, "tq740: %s\n", line.Error.c_str());
        std::fprintf(line.Help ? stdout : stderr, "%s\n", tq::kUsage);
        return line.Help ? 0 : 2;
    }
    const std::filesystem::path runtime = tq::UserRuntimeFolder();
    // Nowhere private for the lock and the hand-over: this copy runs on its own.
    if (runtime.empty())
        std::fprintf(stderr,
                     "tq740: no private runtime folder (set XDG_RUNTIME_DIR); running as a separate copy\n");
    std::optional<tq::InstanceLock> lock = tq::InstanceLock::TryAcquire(runtime);
    if (!lock && !runtime.empty() && !line.File.empty()) {
        // Another copy runs: it gets the file, and this copy ends. When that copy does not take it
        // (it is still starting, it is going, or it is flooded), the user learns so here.
        QCoreApplication core(argc, argv);
        if (tq::HandOverFile(QString::fromStdString(runtime.string()), std::filesystem::path(line.File)))
            return 0;
        std::fprintf(stderr,
                     "tq740: %s: the running copy of the program did not take the file; open it there, or "
                     "try again once that copy has started\n",
                     line.File.c_str());
        return 1;
    }
    std::shared_ptr<tq::LinkTrace> trace;
    if (!line.TraceFile.empty()) {
        std::string error;
        trace = tq::LinkTrace::Open(line.TraceFile, &error);
        if (!trace) {
            std::fprintf(stderr, "tq740: --trace %s: %s\n", line.TraceFile.c_str(), error.c_str());
            return 1;
        }
    }
    return RunProgram(argc, argv, line, lock.has_value(), std::move(trace));
}
