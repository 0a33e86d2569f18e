// tq740 [--simulate] [--data-dir DIR] [FILE]: the program. A second copy started with a FILE while
// one runs hands the file to the first copy and ends.
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>
#include <QStyleFactory>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/data_folder.h"
#include "app/instance_lock.h"
#include "app/ui/main_window.h"
#include "app/ui/single_instance.h"
#include "misc/ui/start_form.h"

namespace {

QString EnvironmentText(const char* name) {
    return QString::fromLocal8Bit(qgetenv(name));
}

int RunProgram(int argc, char** argv, const tq::CommandLine& line, bool firstCopy) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("tq740"));
    QApplication::setApplicationDisplayName(QStringLiteral("Veltrina"));
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));

    tq::TfmStart* splash = new tq::TfmStart(QImage());
    splash->ShowAndRecordTick();

    QString runtime = QString::fromStdString(tq::UserRuntimeFolder().string());
    tq::InstanceServer server;
    if (firstCopy) server.Listen(runtime);

    tq::MainWindowOptions options;
    options.Simulate = line.Simulate;
    options.CommandLineFile = QString::fromLocal8Bit(line.File.c_str());
    options.ExecutablePath = QCoreApplication::applicationFilePath();
    options.XdgDataHome = QString::fromStdString(
        tq::XdgDataHomeFolder(EnvironmentText("XDG_DATA_HOME").toStdString(), QDir::homePath().toStdString())
            .string());
    options.DataFolder = QString::fromStdString(
        tq::ResolveDataFolder({QCoreApplication::applicationDirPath().toStdString(), line.DataDir,
                               EnvironmentText("XDG_DATA_HOME").toStdString(),
                               QDir::homePath().toStdString()})
            .string());

    tq::TfmMain window(options);
    QObject::connect(&server, &tq::InstanceServer::FileHandedOver, &window, &tq::TfmMain::OpenHandedOverFile);
    window.FormShow(splash);
    return app.exec();
}

}  // namespace

int main(int argc, char** argv) {
    tq::CommandLine line = tq::ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    if (line.Help || !line.Error.empty()) {
        if (!line.Error.empty()) std::fprintf(stderr, "tq740: %s\n", line.Error.c_str());
        std::fprintf(line.Help ? stdout : stderr, "%s\n", tq::kUsage);
        return line.Help ? 0 : 2;
    }
    std::optional<tq::InstanceLock> lock = tq::InstanceLock::TryAcquire(tq::UserRuntimeFolder());
    if (!lock && !line.File.empty()) {
        // Another copy runs: it gets the file; this copy ends whether or not it was delivered.
        QCoreApplication core(argc, argv);
        tq::HandOverFile(QString::fromStdString(tq::UserRuntimeFolder().string()),
                         QString::fromLocal8Bit(line.File.c_str()));
        return 0;
    }
    return RunProgram(argc, argv, line, lock.has_value());
}
