// What an English user meets: in the English build every text of the main window (each tab, the
// grid with a capture in it, the menus), its settings page and the calibration and rename windows
// is English, with no byte of 0x80 or above. The other builds keep their own texts and skip it.
// With TQ740_SCREENSHOT_DIR set, each window is saved there as a picture to look at.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTabWidget>

#include <fstream>
#include <iterator>

#include "app/language.h"
#include "app/ui/text_table_ui.h"
#include "files/ui/edit_dialog.h"
#include "files/ui/history_panel.h"
#include "maintenance/calibration_values.h"
#include "maintenance/ui/calibration_window.h"
#include "maintenance/ui/maintenance_menu.h"
#include "misc/text.h"
#include "tests/ui/main_window_fixture.h"

namespace tq {
namespace {

constexpr int kEnglish = 2;
const std::filesystem::path kNegotiation = TQ740_SOURCE_DIR "/captures/negotiation-20v.pdw";

TextTable EnglishTable() {
    std::ifstream in(std::string(TQ740_SOURCE_DIR) + "/app/text_tables/english.txt", std::ios::binary);
    return TextTable::FromUtf8(std::string(std::istreambuf_iterator<char>(in), {}));
}

bool IsAscii(const QString& text) {
    for (QChar c : text)
        if (c.unicode() >= 0x80) return false;
    return true;
}

// The texts a user reads on the window as it shows now: captions, tabs, list items, the cells and
// titles of the views, hints, and the visible items of its menus.
QStringList ReadableTexts(QWidget* window) {
    QStringList texts = {window->windowTitle()};
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(window)) continue;
        texts << w->toolTip();
        if (auto* button = qobject_cast<QAbstractButton*>(w)) texts << button->text();
        if (auto* label = qobject_cast<QLabel*>(w)) texts << label->text();
        if (auto* group = qobject_cast<QGroupBox*>(w)) texts << group->title();
        if (auto* tabs = qobject_cast<QTabWidget*>(w))
            for (int i = 0; i < tabs->count(); ++i) texts << tabs->tabText(i);
        if (auto* combo = qobject_cast<QComboBox*>(w))
            for (int i = 0; i < combo->count(); ++i) texts << combo->itemText(i);
        if (auto* view = qobject_cast<QAbstractItemView*>(w); view && view->model()) {
            const QAbstractItemModel* model = view->model();
            for (int c = 0; c < model->columnCount(); ++c)
                texts << model->headerData(c, Qt::Horizontal).toString();
            for (int r = 0; r < model->rowCount(); ++r)
                for (int c = 0; c < model->columnCount(); ++c) texts << model->index(r, c).data().toString();
        }
    }
    for (QMenu* menu : window->findChildren<QMenu*>()) {
        texts << menu->title();
        for (QAction* action : menu->actions())
            if (action->isVisible()) texts << action->text() << action->toolTip();
    }
    return texts;
}

// Every text of `texts` that holds a character past ASCII, named by `where`.
void ExpectAscii(const QStringList& texts, const char* where) {
    for (const QString& text : texts) EXPECT_TRUE(IsAscii(text)) << where << ": " << text.toStdString();
}

void SaveShot(QWidget* window, const QString& name) {
    const QString folder = qEnvironmentVariable("TQ740_SCREENSHOT_DIR");
    if (!folder.isEmpty()) window->grab().save(folder + QStringLiteral("/") + name + QStringLiteral(".png"));
}

TEST(EnglishWindows, EveryTextOfTheMainWindowAndItsTabsIsEnglish) {
    if (CurrentLanguage != kEnglish) GTEST_SKIP() << "the English build's test";
    testing::MainWindowFixture f;
    TfmMain& window = f.Window();
    ApplyTextTable(&window, EnglishTable());
    window.OpenCaptureFile(kNegotiation);
    window.show();
    QApplication::processEvents();
    SaveShot(&window, QStringLiteral("english-main"));
    for (const char* pages : {"spSkinPageControl1", "spSkinPageControl2"}) {
        auto* tabs = f.Find<QTabWidget>(pages);
        ASSERT_NE(tabs, nullptr);
        for (int i = 0; i < tabs->count(); ++i) {
            if (!tabs->isTabVisible(i)) continue;
            tabs->setCurrentIndex(i);
            QApplication::processEvents();
            ExpectAscii(ReadableTexts(&window), qPrintable(tabs->widget(i)->objectName()));
            if (tabs->widget(i)->objectName() == QStringLiteral("spSkinTabSheet10"))
                SaveShot(&window, QStringLiteral("english-settings"));
        }
    }
}

TEST(EnglishWindows, TheCalibrationAndRenameWindowsAreEnglish) {
    if (CurrentLanguage != kEnglish) GTEST_SKIP() << "the English build's test";
    testing::MainWindowFixture f;
    ApplyTextTable(&f.Window(), EnglishTable());
    QWidget* calibration = f.Window().Maintenance()->Calibration();
    QWidget* rename = f.Window().findChild<FavouritesPanel*>()->EditDialog();
    ASSERT_NE(calibration, nullptr);
    // The working panel shows once the service password is typed.
    calibration->findChild<QLineEdit*>(QStringLiteral("Edit1"))
        ->setText(QString::fromLatin1(kDefaultServicePassword));
    for (QWidget* other : {calibration, rename}) {
        ASSERT_NE(other, nullptr);
        other->show();
        other->adjustSize();
        QApplication::processEvents();
        ExpectAscii(ReadableTexts(other), qPrintable(other->objectName()));
        SaveShot(other, QStringLiteral("english-") + other->objectName());
        other->hide();
    }
}

}  // namespace
}  // namespace tq
