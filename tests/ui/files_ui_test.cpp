// Capture files from the window: the open, save and export dialogs, their messages, and the disk
// tab's folder tree and capture-file list.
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

#include "capture/capture_slots.h"
#include "files/capture_file.h"
#include "files/text_capture.h"
#include "files/ui/capture_files_actions.h"
#include "files/ui/disk_tab.h"
#include "tests/ui/modal_answer.h"
#include "tests/ui/panel_packets.h"

namespace tq {
namespace {

using namespace tq::testing;

std::string ReadAll(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QByteArray bytes = file.readAll();
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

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

struct Actions {
    CaptureSlots captures;
    QWidget window;
    QStringList opened;
    CaptureFileActions actions{captures, &window, [this](const QString& path) { opened << path; }};
};

TEST(CaptureFileActions, DialogsCarryTheirFiltersAndDefaultExtensions) {
    Actions a;
    EXPECT_EQ(a.actions.OpenDialog1()->objectName(), "OpenDialog1");
    EXPECT_EQ(a.actions.OpenDialog1()->nameFilters(),
              QStringList({QStringLiteral("Wave files(*.pdw)"), QStringLiteral("Text files(*.txt)")}));
    EXPECT_EQ(a.actions.OpenDialog1()->defaultSuffix(), "pdw");
    EXPECT_EQ(a.actions.SaveDialog1()->nameFilters(), QStringList(QStringLiteral("Wave Files(*.pdw)")));
    EXPECT_EQ(a.actions.SaveDialog1()->defaultSuffix(), "pdw");
    EXPECT_EQ(a.actions.SaveDialog1()->acceptMode(), QFileDialog::AcceptSave);
    EXPECT_FALSE(a.actions.SaveDialog1()->testOption(QFileDialog::DontConfirmOverwrite));
    EXPECT_EQ(a.actions.SaveDialog2()->nameFilters(), QStringList(QStringLiteral("Text Files(*.txt)")));
    EXPECT_EQ(a.actions.SaveDialog2()->defaultSuffix(), "txt");
}

TEST(CaptureFileActions, SaveAndExportTheSelectedBandsSlotThroughTheirDialogs) {
    Actions a;
    QTemporaryDir folder;
    ASSERT_TRUE(a.captures.StoreCapture(LoadCapture("negotiation-20v"), true).Accepted);
    ASSERT_TRUE(a.captures.StoreCapture(LoadCapture("hard-reset"), true).Accepted);
    a.captures.SelectedBand = 1;  // the negotiation, rolled up by the second capture
    const TCaptureRecord& band = a.captures[1];

    {
        ModalAnswerer answers(QMessageBox::Ok, Choose(folder.filePath("saved")));
        a.actions.N6Click();
        EXPECT_TRUE(answers.Texts.isEmpty());
    }
    const CaptureReadResult saved = ReadCaptureFile(folder.filePath("saved.pdw").toStdString());
    ASSERT_TRUE(saved.Ok());
    EXPECT_EQ(saved.Capture.RawData, band.RawData);
    EXPECT_EQ(HeaderBytes(saved.Capture.Header), HeaderBytes(band.Header));

    {
        ModalAnswerer answers(QMessageBox::Ok, Choose(folder.filePath("exported")));
        a.actions.N7Click();
    }
    EXPECT_EQ(ReadAll(folder.filePath("exported.txt")), CaptureText(band.Header, band.RawData));

    {
        ModalAnswerer answers(QMessageBox::Ok, Choose(folder.filePath("saved.pdw")));
        a.actions.ToolButton11Click();
    }
    EXPECT_EQ(a.opened, QStringList(folder.filePath("saved.pdw")));

    // A cancelled dialog does nothing.
    {
        ModalAnswerer answers;
        a.actions.ToolButton11Click();
        a.actions.N6Click();
    }
    EXPECT_EQ(a.opened.size(), 1);
}

TEST(CaptureFileActions, AFailedSaveOrExportSaysSoAndLeavesNoFile) {
    Actions a;
    QTemporaryDir folder;
    ASSERT_TRUE(a.captures.StoreCapture(LoadCapture("hard-reset"), true).Accepted);
    const QString missingFolder = folder.filePath("missing/capture.pdw");
    ModalAnswerer answers;
    EXPECT_FALSE(a.actions.SaveSlot(missingFolder, 0));
    EXPECT_FALSE(a.actions.ExportSlot(0, folder.filePath("missing/capture.txt")));
    EXPECT_EQ(answers.Texts, QStringList(2, QStringLiteral("Save to disk fail.")));
    EXPECT_FALSE(QFile::exists(missingFolder));
}

TEST(DiskTab, ListsTheFoldersCaptureFilesAndOpensTheClickedOne) {
    QTemporaryDir folder;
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
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->model()->rowCount(list->rootIndex()) == 2; }, 5000));
    QStringList names;
    for (int row = 0; row < 2; ++row)
        names << list->model()->index(row, 0, list->rootIndex()).data().toString();
    names.sort(Qt::CaseInsensitive);
    EXPECT_EQ(names, QStringList({QStringLiteral("a.pdw"), QStringLiteral("B.PDW")}));
    EXPECT_EQ(list->sizeHintForRow(0), 18);
    EXPECT_EQ(tab.DirectoryTree()->objectName(), "RzDirectoryTree1");
    EXPECT_EQ(list->objectName(), "FileListBox1");

    QSignalSpy chosen(&tab, &DiskTab::FileChosen);
    const QModelIndex first = list->model()->index(0, 0, list->rootIndex());
    list->scrollTo(first);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(first).center());
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen[0][0].toString(), folder.filePath(first.data().toString()));
}

}  // namespace
}  // namespace tq
