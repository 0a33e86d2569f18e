#include "app/ui/recording_intake.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>

#include "capture/capture_record.h"
#include "capture/capture_slots.h"
#include "files/atomic_file.h"
#include "files/capture_file.h"
#include "interchange/message_export.h"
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

void ExportMessages(QWidget* window, const TCaptureRecord& record, bool json) {
    const QString filter = json ? QStringLiteral("JSON(*.json)") : QStringLiteral("CSV(*.csv)");
    QFileDialog dialog(window);
    dialog.setObjectName(json ? QStringLiteral("SaveDialogJson") : QStringLiteral("SaveDialogCsv"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilter(filter);
    dialog.setDefaultSuffix(json ? QStringLiteral("json") : QStringLiteral("csv"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    const std::filesystem::path path(QFile::encodeName(dialog.selectedFiles().first()).toStdString());
    const std::string content = json ? MessagesJson(record) : MessagesCsv(record);
    if (!WriteFileAtomically(path, content))
        ShowSkinMessage(std::string(kSaveFailMessage) + "\n" + path.string(), window);
}

}  // namespace tq
