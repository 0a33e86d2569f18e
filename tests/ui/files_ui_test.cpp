// Capture files from the window: the open, save and export dialogs, and the disk tab's folder tree
// and capture-file list.
#include <gtest/gtest.h>

#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QListView>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#include "files/ui/capture_file_dialogs.h"
#include "files/ui/disk_tab.h"
#include "tests/ui/modal_answer.h"
#include "tests/ui/panel_packets.h"

namespace tq {
namespace {

using namespace tq::testing;

// Chooses `path` in whichever file dialog comes up.
std::function<void(QDialog*)> Choose(const QString& path) {
    return [path](QDialog* dialog) {
        // selectFile() leaves a focused name box alone, so the name is typed in.
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        name->setText(path);
        dialog->accept();  // QFileDialog::accept, reached through QDialog
    };
}

TEST(CaptureFileDialogs, CarryTheirFiltersAndDefaultExtensions) {
    QWidget window;
    CaptureFileDialogs dialogs(&window);
    EXPECT_EQ(dialogs.OpenDialog1()->objectName(), "OpenDialog1");
    // The first filter gathers every extension the open dialog accepts; the other three narrow it
    // to one kind of file each.
    EXPECT_EQ(dialogs.OpenDialog1()->nameFilters(),
              QStringList({QStringLiteral("All supported files(*.pdw *.txt *.sr *.vcd)"),
                           QStringLiteral("Wave files(*.pdw)"), QStringLiteral("Text files(*.txt)"),
                           QStringLiteral("Logic analyser recordings(*.sr *.vcd)")}));
    EXPECT_EQ(dialogs.OpenDialog1()->defaultSuffix(), "pdw");
    EXPECT_EQ(dialogs.OpenDialog1()->fileMode(), QFileDialog::ExistingFile);
    EXPECT_EQ(dialogs.SaveDialog1()->nameFilters(),
              QStringList({QStringLiteral("Wave Files(*.pdw)"), QStringLiteral("sigrok session(*.sr)"),
                           QStringLiteral("Value change dump(*.vcd)")}));
    EXPECT_EQ(dialogs.SaveDialog1()->defaultSuffix(), "pdw");
    // Each emitted filter switches the default suffix to that filter's extension. The last pair
    // returns to pdw, so the suffix is shown to switch back, not only to be set once.
    for (const auto& [filter, suffix] :
         {std::pair{"sigrok session(*.sr)", "sr"}, std::pair{"Value change dump(*.vcd)", "vcd"},
          std::pair{"Wave Files(*.pdw)", "pdw"}}) {
        emit dialogs.SaveDialog1()->filterSelected(QString::fromUtf8(filter));  // as the user's choice does
        EXPECT_EQ(dialogs.SaveDialog1()->defaultSuffix(), suffix);
    }
    EXPECT_EQ(dialogs.SaveDialog1()->acceptMode(), QFileDialog::AcceptSave);
    // The save dialog must still ask before it overwrites an existing file.
    EXPECT_FALSE(dialogs.SaveDialog1()->testOption(QFileDialog::DontConfirmOverwrite));
    EXPECT_EQ(dialogs.SaveDialog2()->nameFilters(), QStringList(QStringLiteral("Text Files(*.txt)")));
    EXPECT_EQ(dialogs.SaveDialog2()->defaultSuffix(), "txt");
}

TEST(CaptureFileDialogs, GiveTheChosenPathWithItsDefaultExtensionOrNothingWhenCancelled) {
    QWidget window;
    CaptureFileDialogs dialogs(&window);
    QTemporaryDir folder;
    {
        // ModalAnswerer answers each dialog that opens in this scope, so both calls below get the
        // same extension-less path. The save dialog adds ".pdw" and the export dialog adds ".txt".
        ModalAnswerer answers(QMessageBox::Ok, Choose(folder.filePath("capture")));
        EXPECT_EQ(dialogs.ChooseSavePath(), folder.filePath("capture.pdw"));
        EXPECT_EQ(dialogs.ChooseExportPath(), folder.filePath("capture.txt"));
    }
    // The open dialog is in ExistingFile mode, so the file is created first for it to accept.
    QFile existing(folder.filePath("capture.pdw"));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.close();
    {
        ModalAnswerer answers(QMessageBox::Ok, Choose(folder.filePath("capture.pdw")));
        EXPECT_EQ(dialogs.ChooseFileToOpen(), folder.filePath("capture.pdw"));
    }
    // An answerer built with no arguments, as its name says, cancels. Both choices then return an
    // empty string rather than a path.
    ModalAnswerer cancel;
    EXPECT_TRUE(dialogs.ChooseFileToOpen().isEmpty());
    EXPECT_TRUE(dialogs.ChooseSavePath().isEmpty());
}

TEST(DiskTab, ListsTheFoldersCaptureFilesAndOpensTheClickedOne) {
    QTemporaryDir folder;
    // Only a.pdw and B.PDW should be listed: the match ignores case, and notes.txt and c.pdw.bak
    // do not end in ".pdw".
    for (const char* name : {"a.pdw", "B.PDW", "notes.txt", "c.pdw.bak"}) {
        QFile file(folder.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    DiskTab tab;
    tab.resize(300, 500);
    tab.show();
    QSignalSpy loaded(tab.FileModel(), &QFileSystemModel::directoryLoaded);
    tab.SetFolder(folder.path());
    EXPECT_EQ(tab.Folder(), folder.path());
    QListView* list = tab.FileList();
    // The file model loads the folder in the background, so this waits until exactly two rows are
    // listed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->model()->rowCount(list->rootIndex()) == 2; }, 5000));
    QStringList names;
    for (int row = 0; row < 2; ++row)
        names << list->model()->index(row, 0, list->rootIndex()).data().toString();
    // The names are sorted before the comparison, so the test does not depend on the model's
    // order.
    names.sort(Qt::CaseInsensitive);
    EXPECT_EQ(names, QStringList({QStringLiteral("a.pdw"), QStringLiteral("B.PDW")}));
    EXPECT_EQ(list->sizeHintForRow(0), 18);
    EXPECT_EQ(tab.DirectoryTree()->objectName(), "RzDirectoryTree1");
    EXPECT_EQ(list->objectName(), "FileListBox1");

    QSignalSpy chosen(&tab, &DiskTab::FileChosen);
    const QModelIndex first = list->model()->index(0, 0, list->rootIndex());
    list->scrollTo(first);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(first).center());
    // A single click emits FileChosen once, with the full path of the clicked file rather than its
    // bare name.
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen[0][0].toString(), folder.filePath(first.data().toString()));
}

}  // namespace
}  // namespace tq
