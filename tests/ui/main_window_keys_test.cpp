// What a user expects of the keyboard and the window: Ctrl+O with every readable file in one
// filter, Ctrl+Q, F1 with the program's own help window when no launcher opens the page, Delete on
// a favourite, the history menu's single delete, and the window's place, dividers and grid columns
// kept over a restart.
#include <gtest/gtest.h>

#include <QAction>
#include <QFileDialog>
#include <QHeaderView>
#include <QListView>
#include <QMenu>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>

#include "app/settings_file.h"
#include "app/window_layout.h"
#include "capture/ui/protocol_panels.h"
#include "files/capture_file.h"
#include "files/capture_list.h"
#include "files/ui/history_panel.h"
#include "maintenance/ui/maintenance_menu.h"
#include "pd/ui/message_grid.h"
#include "tests/ui/main_window_fixture.h"
#include "tests/ui/modal_answer.h"

namespace tq {
namespace {

using testing::MainWindowFixture;
using testing::ModalAnswerer;

const std::filesystem::path kNegotiation = TQ740_SOURCE_DIR "/captures/negotiation-20v.pdw";

void ShowActive(TfmMain& window) {
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
}

TEST(MainWindowKeys, CtrlOOpensTheFileDialogWithEverySupportedFileFirst) {
    MainWindowFixture f;
    ShowActive(f.Window());
    QStringList filters;
    ModalAnswerer answers(QMessageBox::Ok, [&](QDialog* dialog) {
        if (auto* open = qobject_cast<QFileDialog*>(dialog)) filters = open->nameFilters();
        dialog->reject();
    });
    QTest::keyClick(&f.Window(), Qt::Key_O, Qt::ControlModifier);
    ASSERT_FALSE(filters.isEmpty());
    EXPECT_TRUE(filters[0].contains(QStringLiteral("*.pdw *.txt *.sr *.vcd"))) << filters[0].toStdString();
}

TEST(MainWindowKeys, CtrlQCloses) {
    MainWindowFixture f;
    ShowActive(f.Window());
    QTest::keyClick(&f.Window(), Qt::Key_Q, Qt::ControlModifier);
    EXPECT_FALSE(f.Window().isVisible());
}

// Without a desktop launcher the page shows in a window of the program; F1 is Help.
TEST(MainWindowKeys, F1ShowsHelpInTheProgramWhenNoLauncherOpensIt) {
    MainWindowFixture f;
    QUrl asked;
    f.Window().Maintenance()->SetUrlOpener([&](const QUrl& url) {
        asked = url;
        return false;
    });
    ShowActive(f.Window());
    QTest::keyClick(&f.Window(), Qt::Key_F1);
    EXPECT_EQ(asked, QUrl::fromLocalFile(MaintenanceMenu::HelpTarget()));
    QTextBrowser* help = f.Window().Maintenance()->HelpWindow();
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(help->isVisible());
    EXPECT_TRUE(help->isWindow());
    EXPECT_FALSE(help->toPlainText().isEmpty());
    // With a launcher the program opens nothing of its own.
    help->close();
    f.Window().Maintenance()->SetUrlOpener([](const QUrl&) { return true; });
    QTest::keyClick(&f.Window(), Qt::Key_F1);
    EXPECT_FALSE(help->isVisible());
}

TEST(MainWindowKeys, DeleteRemovesTheSelectedFavouriteAfterTheQuestion) {
    MainWindowFixture f;
    f.Window().OpenCaptureFile(kNegotiation);
    f.Window().AddSlotToFavourites(0);
    f.Window().AddSlotToFavourites(0);
    auto* panel = f.Window().findChild<FavouritesPanel*>();
    ASSERT_EQ(f.Window().Favourites().Count(), 2u);
    ShowActive(f.Window());
    QListView* list = panel->ListBox();
    list->setCurrentIndex(panel->Model()->index(1));
    list->setFocus();
    {
        ModalAnswerer no(QMessageBox::No);
        QTest::keyClick(list, Qt::Key_Delete);
        ASSERT_EQ(no.Texts.size(), 1);
        EXPECT_EQ(no.Texts[0].toStdString(), DeleteOneQuestion());
        EXPECT_EQ(f.Window().Favourites().Count(), 2u);
    }
    // The question took the focus; the list gets it back as a user clicking it would.
    ShowActive(f.Window());
    list->setFocus();
    ModalAnswerer yes(QMessageBox::Yes);
    QTest::keyClick(list, Qt::Key_Delete);
    EXPECT_EQ(yes.Texts.size(), 1);
    EXPECT_EQ(f.Window().Favourites().Count(), 1u);
}

TEST(MainWindowKeys, TheHistoryMenuDeletesTheSelectedEntry) {
    MainWindowFixture f;
    const CaptureReadResult read = ReadCaptureFile(kNegotiation);
    ASSERT_TRUE(read.Ok());
    for (int i = 0; i < 3; ++i) f.Window().History().Add(read.Capture, kHistoryLimit);
    auto* panel = f.Window().findChild<HistoryPanel*>();
    panel->Model()->Refresh();
    panel->ListBox()->setCurrentIndex(panel->Model()->index(1));
    panel->findChild<QAction*>(QStringLiteral("menuDeleteOne"))->trigger();
    EXPECT_EQ(f.Window().History().Count(), 2u);
    // Nothing selected: nothing goes.
    panel->ListBox()->clearSelection();
    panel->findChild<QAction*>(QStringLiteral("menuDeleteOne"))->trigger();
    EXPECT_EQ(f.Window().History().Count(), 2u);
}

// Place, size, dividers and grid columns come back at the next start, from a section of the
// settings file of the program's own; the designed keys read as before.
TEST(MainWindowLayout, PlaceDividersAndColumnsSurviveARestart) {
    QTemporaryDir data;
    MainWindowOptions options;
    options.DataFolder = data.path().toStdString();
    QList<int> dividers;
    int column = 0;
    {
        TfmMain window(options);
        window.FormShow(nullptr);
        window.setGeometry(40, 50, 1200, 700);  // above the window's least size
        auto* split = window.findChild<QSplitter*>(QStringLiteral("splitterMain"));
        split->setSizes({200, 330});
        dividers = split->sizes();
        window.Protocol()->Grid()->horizontalHeader()->resizeSection(3, 333);
        column = window.Protocol()->Grid()->horizontalHeader()->sectionSize(3);
        window.FormClose();
    }
    const WindowLayout kept = LoadWindowLayout(data.filePath(QStringLiteral("TQ740.ini")).toStdString(),
                                               {"splitterMain", "sgCommandList"});
    ASSERT_TRUE(kept.Normal);
    EXPECT_EQ(kept.Normal->Width, 1200);
    EXPECT_TRUE(LoadSettingsFile(options.DataFolder).Complete);

    TfmMain again(options);
    again.FormShow(nullptr);
    EXPECT_EQ(again.geometry().size(), QSize(1200, 700));
    EXPECT_EQ(again.findChild<QSplitter*>(QStringLiteral("splitterMain"))->sizes(), dividers);
    EXPECT_EQ(again.Protocol()->Grid()->horizontalHeader()->sectionSize(3), column);
}

}  // namespace
}  // namespace tq
