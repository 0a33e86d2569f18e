#pragma once
// The main window's capture-file dialogs: OpenDialog1 for "打开", SaveDialog1 for "另存为..." (a capture
// file, or a sigrok session or value change dump) and SaveDialog2 for "导出为文本文件", created once with
// their filters and default extensions.
#include <QObject>
#include <QString>

class QFileDialog;
class QWidget;

namespace tq {

class CaptureFileDialogs : public QObject {
    Q_OBJECT
public:
    explicit CaptureFileDialogs(QWidget* window);

    QFileDialog* OpenDialog1() const { return openDialog_; }
    QFileDialog* SaveDialog1() const { return saveDialog_; }
    QFileDialog* SaveDialog2() const { return exportDialog_; }

    // Each runs its dialog and returns the chosen path, or an empty text when cancelled.
    QString ChooseFileToOpen();
    QString ChooseSavePath();    // asks before replacing a file
    QString ChooseExportPath();  // asks before replacing a file

private:
    QFileDialog* openDialog_ = nullptr;
    QFileDialog* saveDialog_ = nullptr;
    QFileDialog* exportDialog_ = nullptr;
};

}  // namespace tq
