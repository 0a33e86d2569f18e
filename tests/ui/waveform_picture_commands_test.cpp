// The band menu's picture commands: the visible waveform on the clipboard and in BMP, JPEG or PNG
// files.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QImageReader>
#include <QTemporaryDir>

#include "app/ui/waveform_picture_commands.h"
#include "tests/ui/main_window_fixture.h"
#include "tests/ui/modal_answer.h"

namespace tq {
namespace {

TEST(WaveformPictureCommands, CopyAndSaveTheVisibleWaveform) {
    testing::MainWindowFixture f;
    f.Window().resize(1260, 591);
    f.Window().show();
    QWidget* paintBox = f.Find<QWidget>("pbWaveform");
    ASSERT_TRUE(paintBox);
    // The three picture items must already be enabled once the window shows its waveform box.
    for (const char* item : {"N27", "N28", "N29"}) EXPECT_TRUE(f.Find<QAction>(item)->isEnabled()) << item;

    // Cleared first, so that an image left on the clipboard cannot pass the size check.
    QApplication::clipboard()->clear();
    f.Find<QAction>("N27")->trigger();
    // The expected size is in device pixels: at a ratio of 2 a 1260-wide box gives a 2520-wide
    // image.
    EXPECT_EQ(QApplication::clipboard()->image().size(), paintBox->size() * paintBox->devicePixelRatio());

    QTemporaryDir folder;
    struct Case {
        const char* Item;
        QString Name;
        QByteArray Format;
    };
    // Without a suffix, N28 writes BMP and N29 writes JPEG; with ".png" N29 writes PNG.
    for (const Case& c :
         {Case{"N28", QStringLiteral("wave"), "bmp"}, Case{"N29", QStringLiteral("wave"), "jpeg"},
          Case{"N29", QStringLiteral("wave.png"), "png"}}) {
        const QString path = folder.filePath(c.Name);
        // The save dialog is given the path and accepted; any other dialog gets Ok, and Texts must
        // stay empty.
        testing::ModalAnswerer answers(QMessageBox::Ok, [&](QDialog* dialog) {
            if (auto* save = qobject_cast<QFileDialog*>(dialog)) {
                save->selectFile(path);
                static_cast<QDialog*>(save)->accept();
            }
        });
        f.Find<QAction>(c.Item)->trigger();
        // A bare name gets its format's extension: "wave" becomes "wave.bmp" or "wave.jpg", while
        // "wave.png" stays as it is.
        const QString written =
            QFileInfo(path).suffix().isEmpty()
                ? path + (c.Format == "bmp" ? QStringLiteral(".bmp") : QStringLiteral(".jpg"))
                : path;
        QImageReader reader(written);
        EXPECT_EQ(reader.format(), c.Format) << written.toStdString();
        EXPECT_EQ(reader.size(), paintBox->size() * paintBox->devicePixelRatio());
        EXPECT_TRUE(answers.Texts.isEmpty());
    }
    // A name the program cannot write is reported.
    EXPECT_FALSE(SaveWaveformPicture(paintBox, folder.filePath(QStringLiteral("wave.xyz"))));
}

}  // namespace
}  // namespace tq
