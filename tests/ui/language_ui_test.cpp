// The text tables on the windows: ApplyTextTable's rules on a small form, the shipped tables on the
// main window, LoadLanguage from a store, the control-text dump and the packed pictures.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <fstream>
#include <iterator>

#include "app/language.h"
#include "app/ui/settings_page.h"
#include "app/ui/text_table_ui.h"
#include "files/ui/edit_dialog.h"
#include "files/ui/history_panel.h"
#include "link/ui/pd_controller_page.h"
#include "main_window_fixture.h"
#include "maintenance/calibration_values.h"
#include "maintenance/ui/about_window.h"
#include "maintenance/ui/calibration_window.h"
#include "maintenance/ui/maintenance_menu.h"
#include "maintenance/ui/setup_window.h"
#include "misc/appended_store.h"
#include "misc/lzhuf.h"
#include "misc/lzhuf_pack.h"
#include "misc/text.h"
#include "misc/ui/packed_pictures.h"
#include "misc/ui/start_form.h"

namespace tq {
namespace {

// Reads the shipped table file for language index 0, 1 or 2 (simplified, traditional, English, in
// the order of files[]) from the source tree as raw bytes, then parses it as UTF-8. The index must
// be 0, 1 or 2.
TextTable ShippedTable(int language) {
    const char* files[] = {"simplified.txt", "traditional.txt", "english.txt"};
    std::ifstream in(std::string(TQ740_SOURCE_DIR) + "/app/text_tables/" + files[language], std::ios::binary);
    return TextTable::FromUtf8(std::string(std::istreambuf_iterator<char>(in), {}));
}

// A form with one control of each kind the table reaches.
struct SmallForm {
    // Form is declared first, so it is built before the members below that take &Form as their
    // parent. The children are Qt-owned by Form and go with it.
    QWidget Form;
    QToolButton* Button = new QToolButton(&Form);
    QPushButton* Plain = new QPushButton(&Form);
    // This label is given a face of its own (Impact) so the test can check that the table's face
    // leaves it alone.
    QLabel* OwnFont = new QLabel(QStringLiteral("固定"), &Form);
    QComboBox* Combo = new QComboBox(&Form);
    QTabWidget* Pages = new QTabWidget(&Form);
    // This dialog's name filters are set from a table value of pipe-separated description and
    // pattern pairs.
    QFileDialog* Dialog = new QFileDialog(&Form);
    QMenu* Menu = new QMenu(&Form);
    // Menu is declared before Item, so it exists when addAction runs. The action it returns
    // belongs to the menu.
    QAction* Item = Menu->addAction(QStringLiteral("关于"));
    SmallForm() {
        // Table keys are the window's object name, an underscore and the control's name, so every
        // key in the test's table starts with this "fmMain".
        Form.setObjectName(QStringLiteral("fmMain"));
        Button->setObjectName(QStringLiteral("ToolButton3"));
        Button->setText(QStringLiteral("放大"));
        Button->setToolTip(QStringLiteral("放大"));
        Plain->setObjectName(QStringLiteral("Button2"));
        Plain->setText(QStringLiteral("读取"));
        OwnFont->setObjectName(QStringLiteral("lbOwn"));
        OwnFont->setFont(QFont(QStringLiteral("Impact")));
        Combo->setObjectName(QStringLiteral("cmbZoom"));
        Combo->addItems({QStringLiteral("一"), QStringLiteral("二"), QStringLiteral("三")});
        // addTab reparents the page to Pages. The tab's text is keyed by the page's name
        // (spSkinTabSheet4), not by the tab widget's.
        auto* page = new QWidget;
        page->setObjectName(QStringLiteral("spSkinTabSheet4"));
        Pages->addTab(page, QStringLiteral("历史记录"));
        Dialog->setObjectName(QStringLiteral("OpenDialog1"));
        Menu->setObjectName(QStringLiteral("menuMain"));
        Item->setObjectName(QStringLiteral("menuAbout"));
    }
};

TEST(ApplyTextTable, SetsWhatTheTableNamesAndNothingElse) {
    SmallForm f;
    // "FMMAIN_toolbutton3" tests that case is ignored. "Button2=" has an empty value. cmbZoom_S5
    // names an item the combo does not have. The dialog line alternates descriptions and patterns.
    // menuMain is a menu's title, not an action.
    ApplyTextTable(&f.Form,
                   TextTable::FromUtf8("FMMAIN_toolbutton3=Zoom In\n"
                                       "fmMain_Button2=\n"
                                       "fmMain_cmbZoom_S0=One\nfmMain_cmbZoom_S5=Six\n"
                                       "fmMain_spSkinTabSheet4=History\n"
                                       "fmMain_OpenDialog1=Wave files(*.pdw)|*.pdw|Text files(*.txt)|*.txt\n"
                                       "fmMain_menuAbout=About\nfmMain_menuMain=&Menu\n"
                                       "fmMain_Caption=Window\n"));
    // The all-caps key still matched "fmMain" and "ToolButton3", and one value set both the
    // caption and the tool tip.
    EXPECT_EQ(f.Button->text(), QStringLiteral("Zoom In"));
    EXPECT_EQ(f.Button->toolTip(), QStringLiteral("Zoom In"));
    EXPECT_EQ(f.Plain->text(), QStringLiteral("读取"));  // an empty value changes nothing
    // S5 adds no fourth item. Items with no line, such as S1, keep their designed text.
    EXPECT_EQ(f.Combo->count(), 3);
    EXPECT_EQ(f.Combo->itemText(0), QStringLiteral("One"));
    EXPECT_EQ(f.Combo->itemText(1), QStringLiteral("二"));
    EXPECT_EQ(f.Pages->tabText(0), QStringLiteral("History"));
    // Only the description halves of "description|pattern" pairs become the dialog's filters: two
    // pairs give two filters.
    EXPECT_EQ(f.Dialog->nameFilters(),
              (QStringList{QStringLiteral("Wave files(*.pdw)"), QStringLiteral("Text files(*.txt)")}));
    EXPECT_EQ(f.Item->text(), QStringLiteral("About"));
    EXPECT_EQ(f.Menu->title(), QStringLiteral("&Menu"));
    // "Caption" after the form's prefix sets the window title, not a child control.
    EXPECT_EQ(f.Form.windowTitle(), QStringLiteral("Window"));
    // No FontName: the designed face on the controls without a face of their own.
    EXPECT_EQ(f.Plain->font().families().value(0), QStringLiteral("宋体"));
    EXPECT_EQ(f.Combo->font().families().value(0), QStringLiteral("宋体"));
    // family() of the own-font label stays Impact, while the plain controls above took the
    // designed face.
    EXPECT_EQ(f.OwnFont->font().family(), QStringLiteral("Impact"));

    // A fresh form, so nothing set by the first table carries over.
    SmallForm english;
    // A table with only FontName replaces the designed face and changes no caption.
    ApplyTextTable(&english.Form, TextTable::FromUtf8("FontName=Arial\n"));
    EXPECT_EQ(english.Plain->font().families().value(0), QStringLiteral("Arial"));
    EXPECT_EQ(english.Button->text(), QStringLiteral("放大"));
}

// Every Chinese caption of the main window has a line in each shipped table, and the English
// table leaves none behind.
TEST(ShippedTables, CoverEveryCaptionOfTheMainWindow) {
    testing::MainWindowFixture fixture;
    // The designed captions are collected as "key=caption" lines before any table is applied.
    // These keys are what each shipped table must cover.
    const ControlTexts designed = CollectControlTexts(&fixture.Window());
    ASSERT_FALSE(designed.TableLines.isEmpty());
    // Texts the program writes itself: the band menu's caption ("通道" + number, when the menu
    // opens), the connection status (in the build's language) and the colour boxes' colour names.
    const QString kColourBoxes = QStringLiteral("fmMain_ce");
    // Keys whose text the program writes at run time, plus every key under the colour-box prefix,
    // are left out of both checks below.
    const QStringList madeAtRunTime = {QStringLiteral("fmMain_Caption1"),
                                       QStringLiteral("fmMain_spSkinStatusPanel2")};
    for (int language = 0; language < 3; ++language) {
        TextTable table = ShippedTable(language);
        for (const QString& line : designed.TableLines) {
            // section() cuts at the first '=', so a caption that itself holds '=' does not change
            // the key.
            const QString key = line.section(QLatin1Char('='), 0, 0);
            if (madeAtRunTime.contains(key) || key.startsWith(kColourBoxes)) continue;
            // Value gives an empty string both for a missing key and for an empty value, so either
            // one fails here.
            EXPECT_FALSE(table.Value(key.toStdString()).empty())
                << "language " << language << ": add a line for " << line.toStdString()
                << " to app/text_tables/";
        }
    }
    // After the English table, each line still collected counts as a caption left in Chinese,
    // unless its key is skipped above.
    ApplyTextTable(&fixture.Window(), ShippedTable(2));
    for (const QString& line : CollectControlTexts(&fixture.Window()).TableLines) {
        const QString key = line.section(QLatin1Char('='), 0, 0);
        if (!madeAtRunTime.contains(key) && !key.startsWith(kColourBoxes))
            ADD_FAILURE() << "left in Chinese: " << line.toStdString();
    }
}

// The captions and fonts of every control of a window, by name (the window's own texts).
QMap<QString, QString> WindowTexts(QWidget* window) {
    // QMap keeps its keys sorted, so two snapshots compare equal whatever order findChildren
    // returns the controls in.
    QMap<QString, QString> texts;
    texts.insert(QStringLiteral("(title)"), window->windowTitle());
    // findChildren searches recursively by default, so controls inside panels and pages are
    // included.
    for (QWidget* w : window->findChildren<QWidget*>()) {
        const QString name = w->objectName();
        // Buttons are keyed by name alone. Labels are keyed by name plus text, so unnamed labels
        // with different texts do not overwrite one another.
        if (auto* button = qobject_cast<QAbstractButton*>(w))
            texts.insert(name, button->text());
        else if (auto* label = qobject_cast<QLabel*>(w))
            texts.insert(name + label->text(), label->text());
        else
            continue;
        // Only buttons and labels reach this line. Other widgets leave by the continue, so their
        // fonts are not compared.
        texts.insert(name + QStringLiteral("(font)"), w->font().family());
    }
    return texts;
}

// The table is the main window's: the windows it opens (calibration, rename, setup, About) share
// control names with it and keep their own captions in every language.
// "另存为…": each table's "*.pdw" entry in its words, then the program's .sr and .vcd entries.
TEST(ShippedTables, SaveAsKeepsTheLogicAnalyserFormats) {
    testing::MainWindowFixture fixture;
    // The main window's save dialog. The test stops if it is missing, since every check below
    // reads it.
    auto* save = fixture.Window().findChild<QFileDialog*>(QStringLiteral("SaveDialog1"));
    ASSERT_NE(save, nullptr);
    // The order 0, 2, 1 makes each apply replace a different language, so a filter left from the
    // previous table would show.
    for (int language : {0, 2, 1}) {
        ApplyTextTable(&fixture.Window(), ShippedTable(language));
        const QStringList filters = save->nameFilters();
        // Exactly three filters: the table's own pattern entry first, then the two the program
        // adds. The join gives the whole list in the failure message.
        ASSERT_EQ(filters.size(), 3) << filters.join('|').toStdString();
        // The first filter must equal the first filter that DialogNameFilters makes from the same
        // table line.
        EXPECT_EQ(filters[0].toStdString(),
                  DialogNameFilters(ShippedTable(language).Value("fmMain_SaveDialog1"))[0]);
        EXPECT_TRUE(filters[1].contains(QStringLiteral("(*.sr)")));
        EXPECT_TRUE(filters[2].contains(QStringLiteral("(*.vcd)")));
    }
}

TEST(ApplyTextTable, ReachesOnlyTheMainWindowsOwnControls) {
    for (int language = 0; language < 3; ++language) {
        // A new window each time, so every language starts from the designed texts and not from
        // the previous table's.
        testing::MainWindowFixture fixture;
        TfmMain& window = fixture.Window();
        TfmCalibration* calibration = window.Maintenance()->Calibration();
        TfmEdit* rename = window.findChild<FavouritesPanel*>()->EditDialog();
        const QList<QWidget*> others = {calibration, rename, window.Maintenance()->Setup(),
                                        window.Maintenance()->About()};
        // Snapshots are taken before the table is applied and compared after it, one per window,
        // in the order of others.
        QList<QMap<QString, QString>> before;
        for (QWidget* other : others) before << WindowTexts(other);

        ApplyTextTable(&window, ShippedTable(language));
        for (int i = 0; i < others.size(); ++i)
            EXPECT_EQ(WindowTexts(others[i]), before[i]) << others[i]->objectName().toStdString();
        // The main window's own controls of the same names did take the table.
        const TextTable table = ShippedTable(language);
        // The main window's pages have controls with these same names. These controls must show
        // the table's value.
        EXPECT_EQ(window.findChild<PdControllerPage*>()
                      ->findChild<QPushButton*>(QStringLiteral("spSkinButton1"))
                      ->text(),
                  QString::fromStdString(table.Value("fmMain_spSkinButton1")));
        EXPECT_EQ(window.Settings()->findChild<QPushButton*>(QStringLiteral("spSkinButton4"))->text(),
                  QString::fromStdString(table.Value("fmMain_spSkinButton4")));

        // What the user reads in the two windows the table used to reach.
        const auto caption = [](QWidget* w, const char* name) {
            return w->findChild<QAbstractButton*>(QString::fromLatin1(name))->text();
        };
        // These expectations come from PickText, which follows the build's language, not the
        // table's. So they stay the same for all three iterations.
        EXPECT_EQ(caption(calibration, "spSkinButton4"),
                  QString::fromStdString(PickText("获取电压", "獲取電壓", "Measure Voltage")));
        EXPECT_EQ(caption(calibration, "spSkinButton1"),
                  QString::fromStdString(PickText("读取原校准参数", "讀取原校準參數", "Read Stored Values")));
        EXPECT_EQ(caption(rename, "Button1"), QStringLiteral("&OK"));
        // Only when the variable names a folder are the calibration and rename windows saved as
        // pictures.
        const QString folder = qEnvironmentVariable("TQ740_SCREENSHOT_DIR");
        if (!folder.isEmpty()) {
            // The working panel shows once the service password is typed.
            calibration->findChild<QLineEdit*>(QStringLiteral("Edit1"))
                ->setText(QString::fromLatin1(kDefaultServicePassword));
            // Resized after the password reveals the panel, so the grab shows the panel at its
            // full size.
            calibration->adjustSize();
            calibration->grab().save(folder + QStringLiteral("/calibration-%1.png").arg(language));
            rename->grab().save(folder + QStringLiteral("/rename-%1.png").arg(language));
        }
    }
}

TEST(LoadLanguage, TableFromTheStoreAndTitleWithTheBuildDate) {
    QTemporaryDir folder;
    // The table of this build's language, in its code page, at its index of the store.
    const std::string open = PickText("开启", "開啟", "Start");
    const std::string info = PickText("设备信息", "設備資訊", "Device");
    // The table is converted from UTF-8 to the code page of CurrentLanguage, the form in which it
    // is stored.
    const std::string table =
        Utf8ToLanguage("fmMain_ToolButton3=" + open + "\nfmMain_N2=" + info + "\n", CurrentLanguage);
    // Three entries, but only the build's language gets data. The other two stay empty.
    std::vector<std::vector<uint8_t>> entries(3);
    // LzhufPack compresses the code-page bytes into the form kept in the store.
    entries[CurrentLanguage] =
        LzhufPack(std::span(reinterpret_cast<const uint8_t*>(table.data()), table.size()));
    // The written file is these 100 bytes with the store appended after them.
    std::vector<uint8_t> program(100, 0x90);
    std::vector<uint8_t> store = BuildStore(entries, 100);
    program.insert(program.end(), store.begin(), store.end());
    const std::string path = (folder.path() + QStringLiteral("/tq740")).toStdString();
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(program.data()), program.size());

    // The store sources are saved here and restored at the end, so later tests in the process do
    // not read this temporary file.
    const StoreSources saved = CurrentStoreSources();
    // The expected title is made once and compared in both blocks below, the sound store and the
    // short one.
    const QString title = QString::fromStdString(WindowTitle(CurrentLanguage, ProgramBuildDate()));
    const QString date = QString::fromStdString(BuildDateText(ProgramBuildDate()));
    {
        // Points the program at this file, with nothing for the second source, before the window
        // loads its language.
        SetStoreSources({path, std::nullopt});
        testing::MainWindowFixture fixture;
        // FormShow is where the window reads the store and sets captions and title.
        fixture.Window().FormShow(nullptr);
        EXPECT_EQ(fixture.Find<QToolButton>("ToolButton3")->text(), QString::fromStdString(open));
        EXPECT_EQ(fixture.Window().findChild<QAction*>(QStringLiteral("N2"))->text(),
                  QString::fromStdString(info));
        EXPECT_EQ(fixture.Window().windowTitle(), title);
        // The build date's text closes the title in parentheses.
        EXPECT_TRUE(title.endsWith(QStringLiteral("(") + date + QStringLiteral(")"))) << title.toStdString();
    }
    {
        // A store cut short: the designed texts stay, the title is still made.
        program.resize(program.size() - 5);
        // trunc rewrites the file five bytes shorter, so the store's end is missing.
        std::ofstream(path, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(program.data()), program.size());
        SetStoreSources({path, std::nullopt});
        testing::MainWindowFixture fixture;
        fixture.Window().FormShow(nullptr);
        // With the short store, the designed Chinese caption stays.
        EXPECT_EQ(fixture.Find<QToolButton>("ToolButton3")->text(), QStringLiteral("放大"));
        EXPECT_EQ(fixture.Window().windowTitle(), title);
    }
    SetStoreSources(saved);
}

// The same file read as ShippedTable, but left as raw UTF-8 bytes so they can be converted to a
// code page.
std::string ShippedText(int language) {
    const char* files[] = {"simplified.txt", "traditional.txt", "english.txt"};
    std::ifstream in(std::string(TQ740_SOURCE_DIR) + "/app/text_tables/" + files[language], std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Each language's table from a store made as the build makes it (code page, packing, store): the
// captions and the title of that language. With TQ740_SCREENSHOT_DIR set, each window is saved
// there as a picture to look at.
TEST(LoadLanguage, EachLanguageThroughItsCodePageAndTheStore) {
    std::vector<std::vector<uint8_t>> entries;
    for (int language = 0; language < 3; ++language) {
        // Each language's text goes to its own code page, as the build stores it, before being
        // packed.
        const std::string stored = Utf8ToLanguage(ShippedText(language), language);
        entries.push_back(
            LzhufPack(std::span(reinterpret_cast<const uint8_t*>(stored.data()), stored.size())));
    }
    // Entries are pushed in language order 0 to 2, so ReadStoreEntry(store, language) returns that
    // language's table.
    const std::vector<uint8_t> store = BuildStore(entries, 0);
    const char* open[] = {"打开", "打開", "Open"};
    const char* history[] = {"历史记录", "歷史記錄", "History"};
    const char* titles[] = {"协议分析仪", "協議分析儀", "Protocol Analyzer"};
    for (int language = 0; language < 3; ++language) {
        testing::MainWindowFixture fixture;
        TfmMain& window = fixture.Window();
        // DecodeContainer gives no value when the entry cannot be unpacked. That stops this test.
        std::optional<std::vector<uint8_t>> decoded = DecodeContainer(ReadStoreEntry(store, language));
        ASSERT_TRUE(decoded);
        // FromLanguageBytes reads the bytes in the given language's code page, which reverses
        // Utf8ToLanguage.
        ApplyTextTable(&window, TextTable::FromLanguageBytes(*decoded, language));
        // The title is set by hand because this path skips LoadLanguage, which would make it.
        window.setWindowTitle(QString::fromStdString(WindowTitle(language, ProgramBuildDate())));
        EXPECT_EQ(fixture.Find<QToolButton>("ToolButton11")->text(), QString::fromUtf8(open[language]));
        auto* pages = fixture.Find<QTabWidget>("spSkinPageControl2");
        // The history tab is found by its page, so its position in the tab widget does not matter.
        EXPECT_EQ(pages->tabText(pages->indexOf(fixture.Find("spSkinTabSheet4"))),
                  QString::fromUtf8(history[language]));
        EXPECT_TRUE(window.windowTitle().contains(QString::fromUtf8(titles[language])));
        const QString folder = qEnvironmentVariable("TQ740_SCREENSHOT_DIR");
        if (!folder.isEmpty()) {
            // Shown and given one round of events before the grab, so the layout reflects the new
            // captions.
            window.show();
            QApplication::processEvents();
            window.grab().save(folder + QStringLiteral("/language-%1.png").arg(language));
        }
    }
}

// At the size the window opens with, the tool bar holds every control in each language: no
// overflow button hides the connection status.
TEST(LoadLanguage, TheToolBarFitsAtTheDefaultSizeInEachLanguage) {
    for (int language = 0; language < 3; ++language) {
        testing::MainWindowFixture fixture;
        TfmMain& window = fixture.Window();
        ApplyTextTable(&window, ShippedTable(language));
        // The tool bar lays out only once shown and its events have run. Only then does it decide
        // whether it needs its extension button.
        window.show();
        QApplication::processEvents();
        auto* bar = fixture.Find<QToolBar>("ToolBar1");
        ASSERT_NE(bar, nullptr);
        // Qt's extension button, the one shown for items that do not fit. A missing button and a
        // hidden one both count as fitting.
        auto* overflow = bar->findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button"));
        EXPECT_TRUE(!overflow || !overflow->isVisible()) << "language " << language;
        // The connection status must still be visible with each language's captions.
        EXPECT_TRUE(fixture.Find<QLabel>("spSkinStatusPanel2")->isVisible()) << "language " << language;
    }
}

TEST(DumpControlTexts, WritesTableAndProgramLinesIntoTheDataFolder) {
    testing::MainWindowFixture fixture;
    auto* button = fixture.Find<QPushButton>("Button1");
    ASSERT_NE(button, nullptr);
    // Button1 is hidden, yet click() still runs its handler, which writes the dump.
    EXPECT_TRUE(button->isHidden());
    button->click();
    // b3.txt holds the table-form lines and b4.txt the program-form lines. Both are written into
    // the fixture's data folder.
    QFile b3(fixture.DataFolder() + QStringLiteral("/b3.txt"));
    QFile b4(fixture.DataFolder() + QStringLiteral("/b4.txt"));
    ASSERT_TRUE(b3.open(QIODevice::ReadOnly));
    ASSERT_TRUE(b4.open(QIODevice::ReadOnly));
    const QString table = QString::fromUtf8(b3.readAll());
    EXPECT_TRUE(table.contains(QStringLiteral("fmMain_ToolButton3=放大\n")));
    // Combo items appear as the combo's key, "_S" and the item's index.
    EXPECT_TRUE(table.contains(QStringLiteral("fmMain_cmbZoom_S0=20倍\n")));
    EXPECT_FALSE(table.contains(QStringLiteral("fmMain_ToolButton10=")));  // no caption, only a hint
    // A control with only a hint gets a "_Hint" line and no caption line.
    EXPECT_TRUE(table.contains(QStringLiteral("fmMain_ToolButton10_Hint=接收波形数据开关\n")));
    // The program-form list writes each entry as a quoted key and caption pair.
    EXPECT_TRUE(QString::fromUtf8(b4.readAll()).contains(QStringLiteral("\"fmMain_ToolButton3\", \"放大\"")));
    // The dump's first list reads back as a table that sets the designed texts again.
    EXPECT_EQ(TextTable::FromUtf8(table.toStdString()).Value("fmmain_toolbutton3"), "放大");
}

TEST(PackedPictures, DecodeToTheirBitmaps) {
    // Each packed picture with the size its image must decode to and the byte count of its
    // unpacked bitmap.
    const struct {
        std::span<const uint8_t> Container;
        int Width;
        int Height;
        size_t Bytes;
    } pictures[] = {{AboutPictureContainer(), 489, 458, 672398},
                    {MenuStripPictureContainer(), 20, 498, 29934}};
    for (const auto& p : pictures) {
        // DecodeContainer only unpacks. DecodePicture, below, goes on to build the image from the
        // same container.
        std::optional<std::vector<uint8_t>> bitmap = DecodeContainer(p.Container);
        ASSERT_TRUE(bitmap);
        EXPECT_EQ(bitmap->size(), p.Bytes);
        EXPECT_EQ((*bitmap)[28], 24);  // bits per pixel
        QImage image = DecodePicture(p.Container);
        EXPECT_EQ(image.size(), QSize(p.Width, p.Height));
    }
    // AboutPicture gives the decoded image at the same size as the container checked above.
    EXPECT_EQ(AboutPicture().size(), QSize(489, 458));
    // A damaged container gives no picture.
    std::vector<uint8_t> damaged(AboutPictureContainer().begin(), AboutPictureContainer().begin() + 200);
    damaged[10] = 16;  // a size far too small for the bitmap
    damaged[11] = damaged[12] = damaged[13] = 0;
    // DecodePicture gives a null image instead of failing hard.
    EXPECT_TRUE(DecodePicture(damaged).isNull());
}

}  // namespace
}  // namespace tq

namespace tq {
namespace {

// Saves only when TQ740_SCREENSHOT_DIR is set; otherwise nothing is written.
void SaveForLooking(const QImage& image, const char* name) {
    const QString folder = qEnvironmentVariable("TQ740_SCREENSHOT_DIR");
    if (!folder.isEmpty()) image.save(folder + QLatin1Char('/') + QLatin1String(name));
}

TEST(PackedPictures, SplashShowsTheAboutPictureInItsFrame) {
    const QImage picture = AboutPicture();
    TfmStart splash(picture);
    const QImage shown = splash.grab().toImage();
    SaveForLooking(shown, "splash.png");
    // The splash is exactly the picture's size, so the frame is drawn over the picture's outer
    // pixels.
    ASSERT_EQ(shown.size(), QSize(489, 458));
    // The four corner pixels and one point on the top edge must all be black, the frame's colour.
    for (QPoint corner : {QPoint(0, 0), QPoint(488, 0), QPoint(0, 457), QPoint(488, 457), QPoint(200, 0)})
        EXPECT_EQ(shown.pixelColor(corner), QColor(Qt::black)) << corner.x() << "," << corner.y();
    // Pixels inside the frame must match the picture exactly.
    for (QPoint inside : {QPoint(1, 1), QPoint(150, 70), QPoint(300, 400)})
        EXPECT_EQ(shown.pixel(inside), picture.pixel(inside)) << inside.x() << "," << inside.y();
}

TEST(PackedPictures, MainMenuCarriesTheStripAlongItsLeftEdge) {
    testing::MainWindowFixture fixture;
    auto* menu = fixture.Window().findChild<QMenu*>(QStringLiteral("menuMain"));
    ASSERT_NE(menu, nullptr);
    // The left margin must be at least 20, the strip's width in the pictures test, so the strip
    // does not cover the entries.
    EXPECT_GE(menu->contentsMargins().left(), 20);
    // adjustSize gives the menu its laid-out size before the grab, since it is never opened here.
    menu->adjustSize();
    const QImage shown = menu->grab().toImage();
    SaveForLooking(shown, "menu.png");
    // Bottom-aligned: the menu's last row is the strip's last row.
    const QImage strip = MenuStripPicture();
    // Three columns inside the 20-pixel strip are compared on the bottom row of both images.
    for (int x : {2, 10, 18})
        EXPECT_EQ(shown.pixel(x, shown.height() - 1), strip.pixel(x, strip.height() - 1)) << x;
}

}  // namespace
}  // namespace tq
