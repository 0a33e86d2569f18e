/*
 * Builds the main window's three file dialogs once and runs them modally when asked. MakeDialog
 * sets each dialog's mode, filters and default extension, and Run reduces a run to one path or an
 * empty text. Only the save dialog changes its default extension as the user switches filters, so
 * a name typed without an extension gets the extension of the chosen format.
 */
#include "files/ui/capture_file_dialogs.h"

#include <QFileDialog>

namespace tq {

namespace {

QFileDialog* MakeDialog(QWidget* window, const char* name, QFileDialog::AcceptMode mode,
                        const QStringList& filters, const QString& suffix) {
    auto* dialog = new QFileDialog(window);
    dialog->setObjectName(QString::fromLatin1(name));
    dialog->setAcceptMode(mode);
    // Open accepts only a file that already exists, while save accepts any name, including a new
    // one.
    dialog->setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dialog->setNameFilters(filters);
    dialog->setDefaultSuffix(suffix);
    dialog->setSizeGripEnabled(true);
    return dialog;
}

QString Run(QFileDialog* dialog) {
    // Cancelling or closing the dialog gives an empty text, and so does an accepted dialog with no
    // selection; callers treat empty as nothing chosen.
    if (dialog->exec() != QDialog::Accepted) return {};
    const QStringList files = dialog->selectedFiles();
    return files.isEmpty() ? QString() : files.first();
}

}  // namespace

CaptureFileDialogs::CaptureFileDialogs(QWidget* window) : QObject(window) {
    openDialog_ = MakeDialog(
        window, "OpenDialog1", QFileDialog::AcceptOpen,
        {QStringLiteral("All supported files(*.pdw *.txt *.sr *.vcd)"), QStringLiteral("Wave files(*.pdw)"),
         QStringLiteral("Text files(*.txt)"), QStringLiteral("Logic analyser recordings(*.sr *.vcd)")},
        QStringLiteral("pdw"));
    // The save dialogs ask before replacing a file (their default). A capture also saves as a
    // recording for logic-analyser programs; the extension follows the chosen filter.
    saveDialog_ = MakeDialog(window, "SaveDialog1", QFileDialog::AcceptSave,
                             {QStringLiteral("Wave Files(*.pdw)"), QStringLiteral("sigrok session(*.sr)"),
                              QStringLiteral("Value change dump(*.vcd)")},
                             QStringLiteral("pdw"));
    // With saveDialog_ as the context, the connection lasts only as long as the dialog. A filter
    // containing "*.sr" picks sr, one containing "*.vcd" picks vcd, and any other picks pdw. For
    // example, after choosing "Value change dump(*.vcd)", a typed "run1" is saved as "run1.vcd".
    connect(saveDialog_, &QFileDialog::filterSelected, saveDialog_,
            [dialog = saveDialog_](const QString& filter) {
                dialog->setDefaultSuffix(filter.contains(QStringLiteral("*.sr"))    ? QStringLiteral("sr")
                                         : filter.contains(QStringLiteral("*.vcd")) ? QStringLiteral("vcd")
                                                                                    : QStringLiteral("pdw"));
            });
    exportDialog_ = MakeDialog(window, "SaveDialog2", QFileDialog::AcceptSave,
                               {QStringLiteral("Text Files(*.txt)")}, QStringLiteral("txt"));
}

QString CaptureFileDialogs::ChooseFileToOpen() {
    return Run(openDialog_);
}

QString CaptureFileDialogs::ChooseSavePath() {
    return Run(saveDialog_);
}

QString CaptureFileDialogs::ChooseExportPath() {
    return Run(exportDialog_);
}

}  // namespace tq
