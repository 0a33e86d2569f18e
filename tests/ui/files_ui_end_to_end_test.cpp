// A received capture saved from the band menu, cleared, and brought back three ways: through the
// open dialog, the disk tab and the history; each shows the same message rows.
#include <gtest/gtest.h>

#include <QAction>
#include <QFileInfo>
#include <QLineEdit>
#include <QListView>
#include <QTest>
#include <QToolButton>

#include "capture/ui/waveform_view.h"
#include "files/ui/disk_tab.h"
#include "pd/ui/message_grid.h"
#include "pd/ui/message_list_model.h"
#include "tests/ui/main_window_fixture.h"
#include "tests/ui/modal_answer.h"

namespace tq {
namespace {

using testing::MainWindowFixture;
using testing::ModalAnswerer;

// Every cell of the grid, title row first.
QStringList GridTexts(MessageGrid* grid) {
    QStringList texts;
    const QAbstractItemModel* model = grid->model();
    // The column titles go in first, so a grid that gains, loses or renames a column also fails
    // the comparison, not only one whose cells differ.
    for (int c = 0; c < model->columnCount(); ++c) texts << model->headerData(c, Qt::Horizontal).toString();
    for (int r = 0; r < model->rowCount(); ++r)
        for (int c = 0; c < model->columnCount(); ++c) texts << model->index(r, c).data().toString();
    return texts;
}

// Returns an answer for ModalAnswerer that types the path into the file dialog's name box and
// accepts, as a user would.
std::function<void(QDialog*)> Choose(const QString& path) {
    return [path](QDialog* dialog) {
        dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(path);
        dialog->accept();
    };
}

// The row is scrolled into view first, because the click point comes from visualRect, which is
// only inside the viewport for a visible row.
void ClickRow(QListView* list, const QModelIndex& index) {
    list->scrollTo(index);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(index).center());
}

TEST(FilesEndToEnd, ASavedCaptureComesBackTheSameByDialogDiskTabAndHistory) {
    MainWindowFixture f(true);
    f.Window().show();
    // Waits up to 8 s for the window's history to hold one entry, that is, for the received
    // capture to arrive.
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.Window().History().Count() == 1; }, 8000));
    auto* grid = f.Find<MessageGrid>("sgCommandList");
    // This snapshot of every grid cell is what each of the three reloads below must reproduce
    // exactly.
    const QStringList received = GridTexts(grid);
    ASSERT_GT(grid->model()->rowCount(), 3);

    const QString saved = f.DataFolder() + "/received.pdw";
    {
        // The name is typed without an extension; the check below that received.pdw exists shows
        // the save adds ".pdw".
        ModalAnswerer answers(QMessageBox::Ok, Choose(f.DataFolder() + "/received"));
        f.Find<QAction>("N6")->trigger();
        // No message box came up during the save.
        EXPECT_TRUE(answers.Texts.isEmpty());
    }
    ASSERT_TRUE(QFileInfo::exists(saved));
    // Every reload starts from an empty grid, so a matching grid cannot be left over from the
    // previous load.
    auto clearAll = [&] {
        f.Find<QAction>("N26")->trigger();
        ASSERT_EQ(grid->model()->rowCount(), 0);
    };

    clearAll();
    {
        ModalAnswerer answers(QMessageBox::Ok, Choose(saved));
        f.Find<QToolButton>("ToolButton11")->click();
    }
    EXPECT_EQ(GridTexts(grid), received);

    clearAll();
    auto* disk = f.Window().findChild<DiskTab*>();
    ASSERT_NE(disk, nullptr);
    disk->SetFolder(f.DataFolder());
    QListView* files = disk->FileList();
    // The disk tab's list fills asynchronously, so this waits up to 5 s for the one saved file to
    // appear.
    ASSERT_TRUE(QTest::qWaitFor([&] { return files->model()->rowCount(files->rootIndex()) == 1; }, 5000));
    ClickRow(files, files->model()->index(0, 0, files->rootIndex()));
    EXPECT_EQ(GridTexts(grid), received);

    clearAll();
    auto* history = f.Find<QListView>("lbHistory");
    ClickRow(history, history->model()->index(0, 0));
    EXPECT_EQ(GridTexts(grid), received);
    EXPECT_EQ(f.Window().History().Count(), 1u);  // loading from the history adds nothing to it
}

}  // namespace
}  // namespace tq
