/*
 * Wires the main window's open, save-as and export commands to modal file dialogs and to the
 * capture slots. A chosen open path goes to the openFile callback, which does the reading. Save
 * and export take the record at slots_[SelectedBand] at the moment of the click and write its
 * header and raw bytes, save in the capture-file format and export as text. Each dialog is created
 * once in the constructor and reused for every command.
 */
#include "files/ui/capture_files_actions.h"

#include <QFileDialog>

#include "app/ui/skin_message.h"
#include "capture/capture_slots.h"
#include "files/capture_file.h"
#include "files/text_capture.h"

namespace tq {

namespace {

QFileDialog* MakeDialog(QWidget* window, const char* name, QFileDialog::AcceptMode mode,
                        const QStringList& filters, const QString& suffix) {
    auto* dialog = new QFileDialog(window);
    dialog->setObjectName(QString::fromLatin1(name));
    dialog->setAcceptMode(mode);
    dialog->setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dialog->setNameFilters(filters);
    dialog->setDefaultSuffix(suffix);
    dialog->setSizeGripEnabled(true);
    return dialog;
}

// The path is built from the std::string form of the text, which holds its UTF-8 bytes.
std::filesystem::path LocalPath(const QString& path) {
    return std::filesystem::path(path.toStdString());
}

}  // namespace

CaptureFileActions::CaptureFileActions(CaptureSlots& captureSlots, QWidget* window, OpenFile openFile)
    : QObject(window), slots_(captureSlots), window_(window), openFile_(std::move(openFile)) {
    // This open dialog offers only capture and text files; window is its parent, so it is deleted
    // along with the window.
    openDialog_ = MakeDialog(window, "OpenDialog1", QFileDialog::AcceptOpen,
                             {QStringLiteral("Wave files(*.pdw)"), QStringLiteral("Text files(*.txt)")},
                             QStringLiteral("pdw"));
    // Saving asks before replacing a file (the dialogs' default).
    saveDialog_ = MakeDialog(window, "SaveDialog1", QFileDialog::AcceptSave,
                             {QStringLiteral("Wave Files(*.pdw)")}, QStringLiteral("pdw"));
    exportDialog_ = MakeDialog(window, "SaveDialog2", QFileDialog::AcceptSave,
                               {QStringLiteral("Text Files(*.txt)")}, QStringLiteral("txt"));
}

QString CaptureFileActions::Run(QFileDialog* dialog) {
    if (dialog->exec() != QDialog::Accepted) return {};
    const QStringList files = dialog->selectedFiles();
    return files.isEmpty() ? QString() : files.first();
}

void CaptureFileActions::ToolButton11Click() {
    const QString path = Run(openDialog_);
    // A cancelled dialog does nothing; otherwise the callback receives the chosen path.
    if (!path.isEmpty()) openFile_(path);
}

void CaptureFileActions::N6Click() {
    const QString path = Run(saveDialog_);
    if (!path.isEmpty()) SaveSlot(path, slots_.SelectedBand);
}

void CaptureFileActions::N7Click() {
    const QString path = Run(exportDialog_);
    if (!path.isEmpty()) ExportSlot(slots_.SelectedBand, path);
}

// slot must be a valid index of slots_. A failure shows the save-fail message over window_ and
// returns false, so callers do not need to report it again.
bool CaptureFileActions::SaveSlot(const QString& path, int slot) {
    const TCaptureRecord& record = slots_[slot];
    if (SaveCaptureFile(LocalPath(path), record.Header, record.RawData)) return true;
    ShowSkinMessage(kSaveFailMessage, window_);
    return false;
}

bool CaptureFileActions::ExportSlot(int slot, const QString& path) {
    const TCaptureRecord& record = slots_[slot];
    // The text is first written in full to a new file, and only then does it replace an existing
    // one, so a failed export leaves the old file as it was.
    if (ExportCaptureText(record.Header, record.RawData, LocalPath(path))) return true;
    // The export's failure gets the same clear message as a failed save.
    ShowSkinMessage(kSaveFailMessage, window_);
    return false;
}

}  // namespace tq
