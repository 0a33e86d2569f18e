/*
 * Gives the paint box's picture menu items copy and save commands. Item N27 copies the paint box
 * as drawn to the clipboard. Items N28 and N29 open a save dialog with their own filters and
 * default suffix; SaveWaveformPicture then picks the image format from the file's suffix and
 * writes it through the atomic file writer. A failed save shows the save-fail message over the
 * window.
 */
#include "app/ui/waveform_picture_commands.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QPixmap>

#include "files/atomic_file.h"
#include "files/capture_file.h"
#include "misc/ui/skin_message.h"

namespace tq {

namespace {

void SaveWithDialog(QWidget* paintBox, const char* dialogName, const QStringList& filters,
                    const QString& suffix) {
    // A modal dialog over the paint box's window; exec returns once the user has chosen or
    // cancelled.
    QFileDialog dialog(paintBox->window());
    dialog.setObjectName(QString::fromLatin1(dialogName));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilters(filters);
    dialog.setDefaultSuffix(suffix);
    // A cancelled dialog, or one with no file chosen, saves nothing and shows no message.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    QString path = dialog.selectedFiles().front();
    // The filter chosen decides the format when the name carries no suffix of its own.
    if (QFileInfo(path).suffix().isEmpty()) path += QLatin1Char('.') + suffix;
    // Any failure shows the message, and so does a suffix the saver does not know, such as ".gif".
    if (!SaveWaveformPicture(paintBox, path)) ShowSkinMessage(kSaveFailMessage, paintBox->window());
}

}  // namespace

bool SaveWaveformPicture(QWidget* paintBox, const QString& path) {
    // Lower-cased, so "Wave.PNG" and "wave.png" both give PNG.
    const QString suffix = QFileInfo(path).suffix().toLower();
    const char* format = suffix == QLatin1String("bmp")                                      ? "BMP"
                         : suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg") ? "JPEG"
                         : suffix == QLatin1String("png")                                    ? "PNG"
                                                                                             : nullptr;
    // A missing or unknown suffix writes nothing.
    if (!format) return false;
    // Made in memory and written whole: a full disk leaves an old picture as it was.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // grab renders the widget as it is drawn now. encodeName gives the path in the system's
    // file-name encoding.
    return paintBox->grab().save(&buffer, format) &&
           WriteFileAtomically(QFile::encodeName(path).toStdString(),
                               std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
}

void InstallWaveformPictureCommands(QWidget* paintBox) {
    QWidget* view = paintBox;  // the band menu is the paint box's own
    // findChild searches every descendant by name; an item that is not found is skipped, along
    // with its command.
    auto item = [view](const char* name) { return view->findChild<QAction*>(QString::fromLatin1(name)); };
    if (QAction* copy = item("N27")) {
        // Each connection has paintBox as its context, so it ends when the paint box is destroyed.
        copy->setEnabled(true);
        QObject::connect(copy, &QAction::triggered, paintBox,
                         [paintBox] { QApplication::clipboard()->setPixmap(paintBox->grab()); });
    }
    if (QAction* bmp = item("N28")) {
        bmp->setEnabled(true);
        QObject::connect(bmp, &QAction::triggered, paintBox, [paintBox] {
            // The BMP item offers BMP and PNG, with bmp as the default suffix.
            SaveWithDialog(paintBox, "SavePictureDialog",
                           {QStringLiteral("BMP Files(*.bmp)"), QStringLiteral("PNG Files(*.png)")},
                           QStringLiteral("bmp"));
        });
    }
    if (QAction* jpeg = item("N29")) {
        jpeg->setEnabled(true);
        QObject::connect(jpeg, &QAction::triggered, paintBox, [paintBox] {
            // The JPEG item offers JPEG and PNG, with jpg as the default suffix.
            SaveWithDialog(paintBox, "SavePictureDialog",
                           {QStringLiteral("JPEG Files(*.jpg *.jpeg)"), QStringLiteral("PNG Files(*.png)")},
                           QStringLiteral("jpg"));
        });
    }
}

}  // namespace tq
