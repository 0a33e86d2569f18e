/*
 * Opens another analyser's recording into the capture slots through the caller's store callback,
 * and saves a capture's messages as CSV, JSON or pcapng under a name chosen in a save dialog.
 * Every export asks for the name first through ChooseExportFile and writes nothing when it is
 * cancelled. The CSV, JSON and record pcapng exports build the whole content and hand it to
 * WriteExport, which writes it atomically and shows a box on failure. The history pcapng export
 * instead streams into one AtomicFileWriter, a capture at a time in time order, behind a progress
 * window that can cancel.
 */
#include "app/ui/recording_intake.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QProgressDialog>
#include <optional>

#include "capture/capture_record.h"
#include "capture/capture_slots.h"
#include "files/atomic_file.h"
#include "files/capture_file.h"
#include "files/output_files.h"
#include "interchange/message_export.h"
#include "interchange/pcapng_export.h"
#include "interchange/recording_file.h"
#include "misc/text.h"
#include "misc/ui/skin_message.h"

namespace tq {

int OpenRecordingIntoSlots(QWidget* window, const std::filesystem::path& path,
                           const std::function<bool(const TStoredCapture&)>& store,
                           std::vector<std::string>* told) {
    // With told given, texts are collected for the caller instead of shown, so nothing pops up;
    // otherwise each text is a box over window.
    auto tell = [&](const std::string& text) {
        if (told) {
            told->push_back(text);
        } else {
            ShowSkinMessage(text, window);
        }
    };
    // The wait cursor covers only the opening and is restored before tell can open a box.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    RecordingOpenResult opened = OpenRecording(path);
    QApplication::restoreOverrideCursor();
    if (!opened.Ok) {
        tell(opened.Message);
        return 0;
    }
    if (!opened.Notice.empty()) tell(opened.Notice);
    int stored = 0;
    // Every part is offered to store in recording order; only the ones it accepts are counted, so
    // the result is not capped at kSlotCount.
    for (const RecordingPart& part : opened.Parts) stored += store(part.Capture) ? 1 : 0;
    // The count in the note is the number of parts, not the number stored.
    if (opened.Parts.size() > static_cast<size_t>(kSlotCount)) {
        const std::string count = std::to_string(opened.Parts.size());
        tell(PickText(
            "该记录分为" + count + "段波形，波形窗口中为最后10段。",
            "該記錄分為" + count + "段波形，波形視窗中為最後10段。",
            "The recording splits into " + count + " captures; the waveform window holds the last ten."));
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
    // A cancel, or an accept with no file selected, gives nullopt and the caller writes nothing.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return std::filesystem::path(QFile::encodeName(dialog.selectedFiles().first()).toStdString());
}

void WriteExport(QWidget* window, const std::filesystem::path& path, const std::string& content) {
    // An empty reason means the write succeeded; any other reason is shown together with the path.
    if (const std::string why = WriteFileAtomicallyOrWhy(path, content); !why.empty())
        ShowSkinMessage(SaveFailText(path, why), window);
}

}  // namespace

void ExportMessages(QWidget* window, const TCaptureRecord& record, bool json) {
    const std::optional<std::filesystem::path> path =
        json ? ChooseExportFile(window, QStringLiteral("SaveDialogJson"), QStringLiteral("JSON(*.json)"),
                                QStringLiteral("json"))
             : ChooseExportFile(window, QStringLiteral("SaveDialogCsv"), QStringLiteral("CSV(*.csv)"),
                                QStringLiteral("csv"));
    // The content is built only after a name is chosen, so a cancel costs no encoding.
    if (path) WriteExport(window, *path, json ? MessagesJson(record) : MessagesCsv(record));
}

void ExportPcapng(QWidget* window, std::span<const TCaptureRecord* const> records,
                  std::span<const std::string> labels) {
    const std::optional<std::filesystem::path> path =
        ChooseExportFile(window, QStringLiteral("SaveDialogPcapng"), QStringLiteral("pcapng(*.pcapng)"),
                         QStringLiteral("pcapng"));
    if (path) WriteExport(window, *path, CapturesPcapng(records, labels));
}

void ExportPcapng(QWidget* window, std::span<const TStoredCapture> captures) {
    const std::optional<std::filesystem::path> path =
        ChooseExportFile(window, QStringLiteral("SaveDialogPcapng"), QStringLiteral("pcapng(*.pcapng)"),
                         QStringLiteral("pcapng"));
    if (!path) return;
    std::vector<const TStoredCaptureHeader*> given;
    for (const TStoredCapture& capture : captures) given.push_back(&capture.Header);
    // order[i] is the index into captures of the i-th capture by time; headers and packets both
    // follow it, e.g. order {2,0,1} writes captures 2, 0, 1 with interface numbers 0, 1, 2.
    const std::vector<size_t> order = PcapngTimeOrder(given);
    std::vector<const TStoredCaptureHeader*> headers;
    for (size_t i : order) headers.push_back(given[i]);
    AtomicFileWriter writer(*path);
    // The head is written first; after any failed Write, writer.Ok() turns false and the loop
    // stops.
    writer.Write(PcapngHead(headers));
    QProgressDialog progress(QString::fromStdString(PickText("正在导出…", "正在匯出…", "Exporting...")),
                             QString::fromStdString(PickText("取消", "取消", "Cancel")), 0,
                             static_cast<int>(captures.size()), window);
    progress.setObjectName(QStringLiteral("ExportPcapngProgress"));
    progress.setWindowModality(Qt::WindowModal);
    // Exports shorter than half a second never show the window.
    progress.setMinimumDuration(500);
    for (size_t i = 0; i < captures.size() && writer.Ok(); ++i) {
        progress.setValue(static_cast<int>(i));
        if (progress.wasCanceled()) return;  // the writer goes: no file, an old one stays as it was
        // Each capture is decoded only when it is written, so only one record is held at a time.
        writer.Write(PcapngPackets(BuildCaptureRecord(captures[order[i]]), static_cast<uint32_t>(i)));
    }
    // The last value completes the progress before the commit.
    progress.setValue(static_cast<int>(captures.size()));
    if (!writer.Commit()) ShowSkinMessage(SaveFailText(*path, writer.ErrorText()), window);
}

}  // namespace tq
