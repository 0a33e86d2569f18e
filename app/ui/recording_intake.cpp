#include "app/ui/recording_intake.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <optional>

#include "capture/capture_record.h"
#include "capture/capture_slots.h"
#include "files/atomic_file.h"
#include "files/capture_file.h"
#include "interchange/message_export.h"
#include "interchange/pcapng_export.h"
#include "interchange/recording_file.h"
#include "misc/text.h"
#include "misc/ui/skin_message.h"

namespace tq {

int OpenRecordingIntoSlots(QWidget* window, const std::filesystem::path& path,
                           const std::function<bool(const TStoredCapture&)>& store) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    RecordingOpenResult opened = OpenRecording(path);
    QApplication::restoreOverrideCursor();
    if (!opened.Ok) {
        ShowSkinMessage(opened.Message, window);
        return 0;
    }
    if (!opened.Notice.empty()) ShowSkinMessage(opened.Notice, window);
    int stored = 0;
    for (const RecordingPart& part : opened.Parts) stored += store(part.Capture) ? 1 : 0;
    if (opened.Parts.size() > static_cast<size_t>(kSlotCount)) {
        const std::string count = std::to_string(opened.Parts.size());
        ShowSkinMessage(PickText("该记录分为" + count + "段波形，波形窗口中为最后10段。",
                                 "該記錄分為" + count + "段波形，波形視窗中為最後10段。",
                                 "The recording splits into " + count +
                                     " captures; the waveform window holds the last ten."),
                        window);
    }
    return stored;
}

namespace {

// Asks for the name of an export; nothing when cancelled.
std::optional<std::filesystem::path> ChooseExportFile(QWidget* window, const QString& name,
                                                      const QString& filter, const QString& suffix) {
    QFileDialog dialog(window);
    dialog.setObjectName(name);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilter(filter);
    dialog.setDefaultSuffix(suffix);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return std::filesystem::path(QFile::encodeName(dialog.selectedFiles().first()).toStdString());
}

void WriteExport(QWidget* window, const std::filesystem::path& path, const std::string& content) {
    if (!WriteFileAtomically(path, content))
        ShowSkinMessage(std::string(kSaveFailMessage) + "\n" + path.string(), window);
}

}  // namespace

void ExportMessages(QWidget* window, const TCaptureRecord& record, bool json) {
    const std::optional<std::filesystem::path> path =
        json ? ChooseExportFile(window, QStringLiteral("SaveDialogJson"), QStringLiteral("JSON(*.json)"),
                                QStringLiteral("json"))
             : ChooseExportFile(window, QStringLiteral("SaveDialogCsv"), QStringLiteral("CSV(*.csv)"),
                                QStringLiteral("csv"));
    if (path) WriteExport(window, *path, json ? MessagesJson(record) : MessagesCsv(record));
}

void ExportPcapng(QWidget* window, std::span<const TCaptureRecord* const> records,
                  std::span<const std::string> labels) {
    const std::optional<std::filesystem::path> path =
        ChooseExportFile(window, QStringLiteral("SaveDialogPcapng"), QStringLiteral("pcapng(*.pcapng)"),
                         QStringLiteral("pcapng"));
    if (path) WriteExport(window, *path, CapturesPcapng(records, labels));
}

}  // namespace tq
