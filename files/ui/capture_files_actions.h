#pragma once
// The capture-file commands of the main window: "打开" with OpenDialog1, and "另存为..." and
// "导出为文本文件" of the waveform's band menu with SaveDialog1 and SaveDialog2, on the slot of
// SelectedBand. Reading a file and storing it is the main window's OpenCaptureFile.
#include <QObject>
#include <QString>

#include <functional>

class QFileDialog;
class QWidget;

namespace tq {

class CaptureSlots;

class CaptureFileActions : public QObject {
    Q_OBJECT
public:
    using OpenFile = std::function<void(const QString& path)>;

    // The dialogs are children of window; openFile reads and stores a chosen file.
    CaptureFileActions(CaptureSlots& captureSlots, QWidget* window, OpenFile openFile);

    QFileDialog* OpenDialog1() const { return openDialog_; }
    QFileDialog* SaveDialog1() const { return saveDialog_; }
    QFileDialog* SaveDialog2() const { return exportDialog_; }

    void ToolButton11Click();  // "打开"
    void N6Click();            // "另存为..."
    void N7Click();            // "导出为文本文件"

    // The commands without their dialogs; a failure shows "Save to disk fail.". True on success.
    bool SaveSlot(const QString& path, int slot);
    bool ExportSlot(int slot, const QString& path);

private:
    // Runs a dialog; the chosen path, or an empty text when cancelled.
    QString Run(QFileDialog* dialog);

    CaptureSlots& slots_;
    QWidget* window_;
    OpenFile openFile_;
    QFileDialog* openDialog_ = nullptr;
    QFileDialog* saveDialog_ = nullptr;
    QFileDialog* exportDialog_ = nullptr;
};

}  // namespace tq
