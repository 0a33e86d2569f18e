// History and favourites lists: models over the engine's lists, drawn entries, loading a copy on a
// click, "全部删除" with its question, the favourites' buttons and the rename dialog.
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "capture/capture_slots.h"
#include "files/capture_list.h"
#include "files/ui/edit_dialog.h"
#include "files/ui/history_panel.h"
#include "tests/ui/modal_answer.h"
#include "tests/ui/panel_packets.h"

namespace tq {
namespace {

using namespace tq::testing;

// Every capture shares the timestamp 02-28 03:38:ss.07. Only the second, the name and the size
// vary, and RawLength is kept equal to the number of raw bytes.
TStoredCapture Capture(int rawBytes, uint8_t second, const char* name = "No name") {
    TStoredCapture capture;
    capture.Header.Month = 2;
    capture.Header.Day = 28;
    capture.Header.Hour = 3;
    capture.Header.Minute = 38;
    capture.Header.Second = second;
    capture.Header.Hundredths = 7;
    capture.RawData.assign(static_cast<size_t>(rawBytes), 0x10);
    capture.Header.RawLength = rawBytes;
    SetNameBytes(capture.Header, name);
    return capture;
}

void Click(QListView* list, int row) {
    const QModelIndex index = list->model()->index(row, 0);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(index).center());
}

// A list as loaded at start-up: entries, and nothing changed yet.
void MarkSaved(CaptureList& list) {
    // Saving clears the list's changed flag. The file itself goes away with the temporary folder
    // when the function returns.
    QTemporaryDir folder;
    ASSERT_TRUE(list.Save(folder.filePath("list.dat").toStdString()));
}

// Three history entries with raw sizes 100, 101 and 102. stored collects every copy the panel
// hands to its callback.
struct History {
    CaptureList list;
    std::vector<TStoredCapture> stored;
    // list and stored are declared before panel, so both exist when the panel is constructed with
    // them.
    HistoryPanel panel{list, [this](const TStoredCapture& c) { stored.push_back(c); }};
    History() {
        for (int i = 0; i < 3; ++i) AddToHistory(list, Capture(100 + i, static_cast<uint8_t>(i)));
        MarkSaved(list);
        // AddToHistory changes the list behind the model's back, so the model has to be refreshed
        // before it shows the entries.
        panel.Model()->Refresh();
        panel.resize(300, 300);
        panel.show();
    }
};

TEST(HistoryPanel, RowsAreTheEngineEntryTextsAlsoAfterAdditionsBeyondTheLimit) {
    CaptureList list;
    HistoryPanel panel(list, [](const TStoredCapture&) {});
    // The tester aborts on the first broken model rule during every Refresh below.
    QAbstractItemModelTester tester(panel.Model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    for (int i = 0; i < 3; ++i) {
        AddToHistory(list, Capture(1234, static_cast<uint8_t>(45 + i)));
        panel.Model()->Refresh();
    }
    ASSERT_EQ(panel.Model()->rowCount(), 3);
    for (int row = 0; row < 3; ++row) {
        EXPECT_EQ(panel.Model()->index(row).data().toString().toStdString(),
                  HistoryEntryText(static_cast<size_t>(row), list[static_cast<size_t>(row)].Header));
    }
    // Row 2 carries the index 002, the fixed date, second 45+2=47, hundredths 07 and the raw
    // length 1234.
    EXPECT_EQ(panel.Model()->index(2).data().toString(), "002: 02-28 03:38:47:07   1234");

    // At the limit every addition removes the oldest entry; the rows follow.
    while (list.Count() < kHistoryLimit) AddToHistory(list, Capture(1, 0));
    panel.Model()->Refresh();
    AddToHistory(list, Capture(2, 9));
    panel.Model()->Refresh();
    EXPECT_EQ(panel.Model()->rowCount(), static_cast<int>(kHistoryLimit));
    EXPECT_EQ(panel.Model()->index(0).data().toString().toStdString(), HistoryEntryText(0, list[0].Header));
}

TEST(HistoryPanel, EntriesAreDrawnTwoPixelsFromTheCorner) {
    History h;
    QListView* list = h.panel.ListBox();
    const QRect item = list->visualRect(list->model()->index(1, 0));
    QImage image(list->viewport()->size(), QImage::Format_RGB32);
    list->viewport()->render(&image);
    // The scan starts at the far corner and keeps the smallest x and y of any pixel that differs
    // from the item's bottom-right pixel. That pixel is taken as the background.
    int left = item.right(), top = item.bottom();
    for (int y = item.top(); y <= item.bottom(); ++y) {
        for (int x = item.left(); x <= item.right(); ++x) {
            if (image.pixel(x, y) != image.pixel(item.right(), item.bottom())) {
                left = std::min(left, x);
                top = std::min(top, y);
            }
        }
    }
    EXPECT_GE(left - item.left(), 2);
    EXPECT_LE(left - item.left(), 4);
    EXPECT_GE(top - item.top(), 2);
}

TEST(HistoryPanel, AClickStoresACopyAndLeavesTheListUnchanged) {
    History h;
    Click(h.panel.ListBox(), 1);
    ASSERT_EQ(h.stored.size(), 1u);
    // The callback gets a copy of the clicked row's capture, while the list keeps its three
    // entries and its saved state.
    EXPECT_EQ(h.stored[0].RawData, h.list[1].RawData);
    EXPECT_EQ(h.list.Count(), 3u);
    EXPECT_FALSE(h.list.Changed());
}

TEST(HistoryPanel, DeleteAllAsksAndOnlyYesDeletes) {
    History h;
    // Both No and Cancel must leave the list and its changed flag as they were.
    for (QMessageBox::StandardButton answer : {QMessageBox::No, QMessageBox::Cancel}) {
        ModalAnswerer answers(answer);
        h.panel.findChild<QAction*>("menuReturn")->trigger();
        EXPECT_EQ(answers.Texts, QStringList(QStringLiteral("Are you sure to delete all records?")));
        EXPECT_EQ(h.list.Count(), 3u);
        EXPECT_FALSE(h.list.Changed());
    }
    ModalAnswerer yes(QMessageBox::Yes);
    // The Yes case calls the slot directly; it should behave the same as the menu action used
    // above.
    h.panel.menuReturnClick();
    EXPECT_EQ(h.list.Count(), 0u);
    EXPECT_EQ(h.panel.Model()->rowCount(), 0);
    EXPECT_TRUE(h.list.Changed());
}

struct Favourites {
    CaptureList list;
    std::vector<TStoredCapture> stored;
    // As in History, list and stored come before panel so they exist when it is built.
    FavouritesPanel panel{list, [this](const TStoredCapture& c) { stored.push_back(c); }};
    Favourites() {
        panel.resize(400, 100);
        panel.show();
    }
    QListView* List() { return panel.ListBox(); }
};

TEST(FavouritesPanel, AnAddedEntryIsShownAtTheEndOfTheList) {
    Favourites f;
    QAbstractItemModelTester tester(f.panel.Model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    // The name is longer than 29 bytes, and the row shows only the first 29: "a name that is
    // longer than tw" is exactly 29 characters.
    for (int i = 0; i < 12; ++i) {
        TCaptureRecord slot =
            BuildCaptureRecord(Capture(50, 1, "a name that is longer than twenty-nine bytes"));
        AddToFavourites(f.list, slot);
        f.panel.ShowAddedEntry();
    }
    ASSERT_EQ(f.panel.Model()->rowCount(), 12);
    EXPECT_EQ(f.panel.Model()->index(11).data().toString(), "11: a name that is longer than tw");
    const QRect last = f.List()->visualRect(f.panel.Model()->index(11));
    EXPECT_TRUE(f.List()->viewport()->rect().contains(last)) << "scrolled to the end";
}

TEST(FavouritesPanel, RenameThroughTheEditDialogDeleteAndDeleteAll) {
    Favourites f;
    // Raw sizes 10, 11 and 12; row 1 is "second", which is why the stored copy below has 11 bytes.
    for (int i = 0; i < 3; ++i) f.list.Add(Capture(10 + i, 0, i == 1 ? "second" : "other"));
    MarkSaved(f.list);
    f.panel.Model()->Refresh();
    auto* rename = f.panel.findChild<QPushButton*>("FlatSpeedButton8");
    ASSERT_NE(rename, nullptr);
    EXPECT_EQ(rename->text(), "重命名");

    // Nothing selected: the buttons do nothing.
    rename->click();
    f.panel.findChild<QPushButton*>("FlatSpeedButton9")->click();
    EXPECT_EQ(f.list.Count(), 3u);
    EXPECT_FALSE(f.list.Changed());

    Click(f.List(), 1);
    ASSERT_EQ(f.stored.size(), 1u);
    EXPECT_EQ(f.stored[0].RawData.size(), 11u);
    QString shownName;
    {
        // Rejecting the dialog after editing its text must leave the name and the changed flag
        // untouched, while the dialog still shows the current name.
        ModalAnswerer cancel(QMessageBox::Ok, [&shownName](QDialog* dialog) {
            auto* edit = dialog->findChild<QLineEdit*>("Edit1");
            shownName = edit->text();
            edit->setText(QStringLiteral("ignored"));
            dialog->reject();
        });
        rename->click();
    }
    EXPECT_EQ(shownName, "second");
    EXPECT_EQ(NameBytes(f.list[1].Header), "second");
    EXPECT_FALSE(f.list.Changed());
    {
        ModalAnswerer ok(QMessageBox::Ok, [](QDialog* dialog) {
            EXPECT_EQ(dialog->windowTitle(), "Edit");
            // Forty characters are typed and 29 are kept, both in the stored name and in the row
            // text.
            dialog->findChild<QLineEdit*>("Edit1")->setText(QString(40, QLatin1Char('x')));
            dialog->findChild<QPushButton*>("Button1")->click();
        });
        rename->click();
    }
    EXPECT_EQ(NameBytes(f.list[1].Header), std::string(29, 'x'));
    EXPECT_EQ(f.panel.Model()->index(1).data().toString(), "1: " + QString(29, QLatin1Char('x')));
    EXPECT_TRUE(f.list.Changed());

    // FlatSpeedButton9 deletes the selected row, which is still row 1 from the click above.
    f.panel.findChild<QPushButton*>("FlatSpeedButton9")->click();
    ASSERT_EQ(f.list.Count(), 2u);
    EXPECT_EQ(f.panel.Model()->rowCount(), 2);

    {
        // FlatSpeedButton10 asks before it deletes all, and only Yes empties the list.
        ModalAnswerer no(QMessageBox::No);
        f.panel.findChild<QPushButton*>("FlatSpeedButton10")->click();
    }
    EXPECT_EQ(f.list.Count(), 2u);
    ModalAnswerer yes(QMessageBox::Yes);
    f.panel.findChild<QPushButton*>("FlatSpeedButton10")->click();
    EXPECT_EQ(f.list.Count(), 0u);
}

}  // namespace
}  // namespace tq
