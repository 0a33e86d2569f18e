// The settings page and the settings file through the main window: first start, every setting
// kept over a close and a start, the restore buttons, values the program cannot take, the end
// time reaching the virtual instrument, and the looks.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHelpEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>

#include <cmath>
#include <fstream>
#include <iterator>

#include "app/ui/colour_box.h"
#include "app/ui/main_window.h"
#include "app/ui/settings_page.h"
#include "capture/ui/waveform_view.h"
#include "misc/look_names.h"
#include "misc/text.h"
#include "misc/ui/colour.h"
#include "misc/ui/looks.h"
#include "sim/virtual_instrument.h"
#include "tests/ui/modal_answer.h"

namespace tq {
namespace {

// Binary mode keeps the "\r\n" line ends that later checks search for; if the file cannot be
// opened, the string comes back empty.
std::string ReadSettingsText(const QString& folder) {
    std::ifstream in((folder + "/" + kSettingsFileName).toStdString(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The stream is a temporary, so it is flushed and closed at the end of this statement, before any
// window is started on the folder.
void WriteSettingsText(const QString& folder, const std::string& text) {
    std::ofstream(QString(folder + "/" + kSettingsFileName).toStdString(), std::ios::binary) << text;
}

// A main window on a data folder, shown the first time without a splash (settings loaded).
struct Started {
    // The window belongs to the unique_ptr, so leaving the test's scope destroys it; tests call
    // close() first so that the close path writes the settings file they read back.
    explicit Started(const QString& folder, bool simulate = false) {
        MainWindowOptions options;
        options.DataFolder = folder.toStdString();
        options.Simulate = simulate;
        Window = std::make_unique<TfmMain>(options);
        Window->FormShow(nullptr);
    }
    // findChild searches by object name through all descendants and returns nullptr when no child
    // has that name and type.
    template <typename T = QWidget>
    T* Find(const char* name) {
        return Window->findChild<T*>(QString::fromLatin1(name));
    }
    std::unique_ptr<TfmMain> Window;
};

// The temporary folder starts empty, so there is no settings file and every value must come from
// the defaults.
TEST(SettingsPage, FirstStartShowsTheDefaults) {
    QTemporaryDir data;
    Started s(data.path());
    EXPECT_EQ(CurrentLook(), 21);
    EXPECT_EQ(QString::fromLatin1(kLookNames[CurrentLook()]), "Ubuntu");
    EXPECT_EQ(s.Find<QComboBox>("cmbWaveStyle")->currentText(), "示波器效果");
    EXPECT_EQ(s.Find<QComboBox>("cmbWaveAnimate")->currentText(), "无");
    EXPECT_EQ(s.Find<QComboBox>("cmbModeAnimate")->currentText(), "无");
    // Each pair is a box name and its expected state; the name is streamed with the check so a
    // failure says which box it was.
    const std::pair<const char*, bool> checks[] = {{"cbAllwayOnTop", false}, {"cbFliter", true},
                                                   {"cbValidWave", true},    {"cbViewRuler", true},
                                                   {"CheckBox5", true},      {"cbAutoConnect", true}};
    for (const auto& [name, checked] : checks)
        EXPECT_EQ(s.Find<QCheckBox>(name)->isChecked(), checked) << name;
    EXPECT_EQ(s.Find<QLineEdit>("edEndTime")->text(), "500");
    EXPECT_EQ(s.Window->Link().EndTime(), 500u);
    // Every slot starts in mode 1 on a first start.
    for (int slot = 0; slot < kSlotCount; ++slot) EXPECT_EQ(s.Window->Slots()[slot].Mode, 1);
    EXPECT_FALSE(s.Window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    // A fresh installation draws in the first scheme; the window text follows the look.
    EXPECT_EQ(s.Window->Waveform()->displaySettings().Wave, 0x00FFFF);
    EXPECT_EQ(s.Window->palette().color(QPalette::WindowText), LookPalette(21).color(QPalette::Text));
    s.Window->close();
    // Closing writes the file, and reading it back must give exactly the default-constructed
    // settings.
    EXPECT_EQ(LoadSettingsFile(data.path().toStdString()).Values, TSettings{});
}

TEST(SettingsPage, EverySettingSurvivesACloseAndAStart) {
    QTemporaryDir data;
    TSettings chosen;
    {
        Started s(data.path());
        SettingsPage* page = s.Window->Settings();
        // ApplyLook alone changes the application look; LookChanged is what makes the page record
        // it, which is why SkinIndex then reads 6.
        ASSERT_TRUE(ApplyLook(6));
        page->LookChanged();
        s.Find<QCheckBox>("CheckBox5")->click();
        // The tenth box holds a system colour, not a fixed RGB value, so after the next start it
        // must resolve against the look of that start (see the palette check below).
        const TColour colours[kColourBoxCount] = {
            0x101010, 0x202020, 0x303030, 0x404040, 0x505050,
            0x606060, 0x707070, 0x808080, 0x909090, SystemColour(kSysHighlight),
            0xB0B0B0, 0xC0C0C0};
        for (int i = 0; i < kColourBoxCount; ++i)
            s.Find<ColourBox>(kColourBoxNames[i].Control)->Choose(colours[i]);
        s.Find<QComboBox>("cmbWaveStyle")->setCurrentIndex(0);
        s.Find<QComboBox>("cmbWaveAnimate")->setCurrentIndex(3);
        s.Find<QComboBox>("cmbModeAnimate")->setCurrentIndex(7);
        for (const char* name :
             {"cbAllwayOnTop", "cbFliter", "cbValidWave", "cbViewRuler", "cbAutoConnect"}) {
            s.Find<QCheckBox>(name)->click();
        }
        s.Find<QLineEdit>("edEndTime")->setText("1234");
        s.Window->Slots()[2].Mode = 0;
        s.Window->Slots()[9].Mode = 0;
        // This snapshot is taken after every change and compared field by field with what the
        // second start loads.
        chosen = page->Values();
        EXPECT_EQ(chosen.SkinIndex, 6);
        EXPECT_TRUE(chosen.AllwayOnTop);
        // The top-most flag, the background colour and the two capture filters take effect at
        // once, before anything is saved.
        EXPECT_TRUE(s.Window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        EXPECT_EQ(s.Window->Waveform()->displaySettings().Background, 0x101010);
        EXPECT_EQ(s.Window->CurrentCaptureAcceptance().FilterHead, false);
        EXPECT_EQ(s.Window->CurrentCaptureAcceptance().ValidWaveOnly, false);
        s.Window->close();
    }
    // If no setting had changed, the comparison after the restart would pass without proving
    // anything.
    ASSERT_NE(chosen, TSettings{});
    Started again(data.path());
    EXPECT_EQ(again.Window->Settings()->Values(), chosen);
    EXPECT_EQ(CurrentLook(), 6);
    EXPECT_TRUE(again.Window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(again.Window->Link().EndTime(), 1234u);
    EXPECT_EQ(again.Window->Slots()[2].Mode, 0);
    EXPECT_EQ(again.Window->Waveform()->displaySettings().WaveStyle, kWaveStylePlain);
    EXPECT_FALSE(again.Window->Waveform()->displaySettings().ShowRuler);
    // The interface colour is a system colour, looked up in the look of this start.
    EXPECT_EQ(again.Window->palette().color(QPalette::WindowText), LookPalette(6).color(QPalette::Highlight));
    again.Window->close();
}

TEST(SettingsPage, RestoreTwoThenCloseLeavesSchemeTwoInTheFile) {
    QTemporaryDir data;
    Started s(data.path());
    // Buttons and schemes are numbered differently: spSkinButton5 loads BuiltInScheme(2), and
    // spSkinButton4 further down loads BuiltInScheme(1).
    s.Find<QPushButton>("spSkinButton5")->click();
    EXPECT_EQ(s.Find<QComboBox>("cmbModeAnimate")->currentIndex(), 10);
    EXPECT_EQ(s.Find<QComboBox>("cmbWaveAnimate")->currentIndex(), 2);
    EXPECT_EQ(s.Window->Waveform()->displaySettings().Background, 0xCCFFCC);
    EXPECT_EQ(s.Window->palette().color(QPalette::WindowText), QColor(Qt::black));
    s.Window->close();
    // The expected file holds the defaults with scheme 2 laid over them; nothing else the user set
    // may change.
    TSettings expected = WithScheme(TSettings{}, BuiltInScheme(2));
    EXPECT_EQ(LoadSettingsFile(data.path().toStdString()).Values, expected);
    // Besides the parsed values, the raw text must hold the interface colour written as 0 with a
    // CRLF ending.
    EXPECT_NE(ReadSettingsText(data.path()).find("UIColor=0\r\n"), std::string::npos);

    // The window is closed but still owned by s, so its controls still respond after the file was
    // written.
    s.Find<QPushButton>("spSkinButton4")->click();
    EXPECT_EQ(s.Window->Settings()->Values().Colours, BuiltInScheme(1).Colours);
    EXPECT_EQ(s.Find<QComboBox>("cmbWaveStyle")->currentIndex(), kWaveStyleScope);
}

TEST(SettingsPage, ValuesThatCannotBeTakenNeverStopTheStart) {
    struct Case {
        std::string Text;
        QString EndTimeText;
        uint32_t EndTime;
        int Look;
    };
    // Only the first case is read through: its bad end time is kept as text and ch4=0 is taken. In
    // the others one bad value rejects the reading, so the end time falls back to 500 and the
    // modes to 1. SkinIndex=4 still takes effect, and SkinIndex=23 is one past the last of the 23
    // looks.
    const Case cases[] = {
        // Text in the end time is kept and sent as 500.
        {"[System]\r\nStopTime=abc\r\n[Mode]\r\nch4=0\r\n", "abc", 500, 21},
        // A colour that is not a number: the end time and slot modes take the failure values.
        {"[System]\r\nSkinIndex=4\r\nStopTime=900\r\n[Color]\r\nWaveColor=red\r\n[Mode]\r\nch4=0\r\n", "500",
         500, 4},
        {"[System]\r\nSkinIndex=23\r\nStopTime=900\r\n[Mode]\r\nch4=0\r\n", "500", 500, 21},
        {"[System]\r\ncmbModeAnimate=11\r\nStopTime=900\r\n[Mode]\r\nch4=0\r\n", "500", 500, 21},
    };
    for (const Case& c : cases) {
        // The look is application-wide and survives each iteration's window, so it is reset here;
        // kDefaultLook is the look 21 expected on a fresh start.
        ApplyLook(kDefaultLook);  // the look a failed reading leaves is the one before
        QTemporaryDir data;
        WriteSettingsText(data.path(), c.Text);
        Started s(data.path());
        EXPECT_EQ(s.Find<QLineEdit>("edEndTime")->text(), c.EndTimeText) << c.Text;
        EXPECT_EQ(s.Window->Link().EndTime(), c.EndTime) << c.Text;
        EXPECT_EQ(CurrentLook(), c.Look) << c.Text;
        // Slot index 3 is the one written as ch4, and only the "abc" case gets its Mode section
        // taken.
        EXPECT_EQ(s.Window->Slots()[3].Mode, c.EndTimeText == "abc" ? 0 : 1) << c.Text;
        s.Window->close();
        // The end time text that cannot be used is written back unchanged rather than replaced by
        // 500.
        if (c.EndTimeText == "abc") {
            EXPECT_NE(ReadSettingsText(data.path()).find("StopTime=abc\r\n"), std::string::npos);
        }
    }
}

// A settings file that cannot be read or written takes the failure path, and the user is told both
// times instead of the program ending or staying silent.
TEST(SettingsPage, ASettingsFileThatIsAFolderIsSaidAtStartAndAtClose) {
    QTemporaryDir data;
    // A folder with the settings file's name makes both the read at start and the write at close
    // fail.
    QDir(data.path()).mkdir(kSettingsFileName);
    testing::ModalAnswerer answerer;
    {
        Started s(data.path());
        // The message box comes from the event loop, so this waits up to 5 seconds for the first
        // text.
        QTRY_COMPARE_WITH_TIMEOUT(answerer.Texts.size(), 1, 5000);
        EXPECT_TRUE(answerer.Texts[0].contains(
            QString::fromUtf8(PickText("无法读取", "無法讀取", "could not be read"))))
            << answerer.Texts[0].toStdString();
        EXPECT_EQ(s.Find<QLineEdit>("edEndTime")->text(), QStringLiteral("500"));
        s.Window->close();
    }
    // After close exactly two messages were shown: one for reading and one for saving.
    ASSERT_EQ(answerer.Texts.size(), 2);
    EXPECT_TRUE(answerer.Texts[1].contains(
        QString::fromUtf8(PickText("无法保存", "無法儲存", "could not be written"))))
        << answerer.Texts[1].toStdString();
    EXPECT_TRUE(QFileInfo(data.path() + "/" + kSettingsFileName).isDir());
}

TEST(SettingsPage, TheInstrumentHoldsTheSavedEndTimeAfterStartUp) {
    QTemporaryDir data;
    WriteSettingsText(data.path(), "[System]\r\nStopTime=1200\r\n");
    Started s(data.path(), true);
    // A dynamic_cast to a reference throws if the controller is not the virtual one, which fails
    // the test instead of crashing later.
    auto& instrument = dynamic_cast<VirtualHidController&>(s.Window->Controller());
    EXPECT_EQ(instrument.EndTimeMs(), 500u);  // the instrument is claimed only now, from the event loop
    // qWaitFor runs the event loop until the saved 1200 reaches the instrument or 5 seconds pass.
    EXPECT_TRUE(QTest::qWaitFor([&] { return instrument.EndTimeMs() == 1200u; }, 5000));
    EXPECT_EQ(instrument.EndTimeMs(), 1200u);
    s.Window->close();
}

TEST(SettingsPage, TheValidWaveCheckDecidesWhetherACaptureWithoutPacketsIsKept) {
    QTemporaryDir data;
    Started s(data.path());
    TStoredCapture noise;
    // Five raw bytes with no packets in them; with the valid-wave check on by default,
    // StoreCapture refuses them.
    noise.RawData = {10, 20, 30, 0xC1, 0xF4};
    noise.Header.RawLength = 5;
    EXPECT_FALSE(s.Window->StoreCapture(noise));
    // The click turns the default true off, so the same bytes are then kept.
    s.Find<QCheckBox>("cbValidWave")->click();
    EXPECT_TRUE(s.Window->StoreCapture(noise));
    s.Window->close();
}

TEST(SettingsPage, TheLookDialogOpensOnTheCurrentLookAndAppliesTheChosenOne) {
    QTemporaryDir data;
    Started s(data.path());
    ASSERT_EQ(CurrentLook(), kDefaultLook);
    int shownRow = -1;
    {
        // The callback runs on the dialog once it opens: it records the row shown first, checks
        // the 23 names, picks row 18 and accepts.
        testing::ModalAnswerer answer(QMessageBox::Ok, [&shownRow](QDialog* dialog) {
            auto* list = dialog->findChild<QListWidget*>("lbSkins");
            shownRow = list->currentRow();
            EXPECT_EQ(list->count(), 23);
            EXPECT_EQ(list->item(21)->text(), "Ubuntu");
            list->setCurrentRow(18);
            dialog->accept();
        });
        // trigger opens the dialog modally; the answerer's scope ends only after it returns.
        s.Find<QAction>("MenuItem1")->trigger();
    }
    EXPECT_EQ(shownRow, kDefaultLook);
    EXPECT_EQ(CurrentLook(), 18);
    // The chosen look changes the application palette, not only the main window.
    EXPECT_EQ(QApplication::palette().color(QPalette::Base), LookPalette(18).color(QPalette::Base));
    // A system colour in a box follows the new look.
    EXPECT_EQ(s.Window->palette().color(QPalette::WindowText), LookPalette(18).color(QPalette::Text));
    s.Window->close();
    EXPECT_EQ(LoadSettingsFile(data.path().toStdString()).Values.SkinIndex, 18);
}

TEST(SettingsPage, HintsComeAtOnceAndStayForAHundredSeconds) {
    QTemporaryDir data;
    Started s(data.path());
    // A wake-up delay of 0 makes hints appear without waiting.
    EXPECT_EQ(QApplication::style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay), 0);
    for (const char* name : {"ToolButton3", "ToolButton10", "cbFliter"}) {
        auto* widget = s.Find(name);
        // A widget with an empty tooltip shows no hint, so one is supplied only where none is set.
        widget->setToolTip(widget->toolTip().isEmpty() ? QStringLiteral("hint") : widget->toolTip());
        QHelpEvent help(QEvent::ToolTip, QPoint(2, 2), widget->mapToGlobal(QPoint(2, 2)));
        QApplication::sendEvent(widget, &help);
        // 100000 ms is the hundred seconds the test name gives.
        EXPECT_EQ(widget->toolTipDuration(), 100000) << name;
    }
    // Hiding the tooltip keeps it from outliving the window into later tests.
    QToolTip::hideText();
    s.Window->close();
}

TEST(Looks, EveryLookKeepsItsTextReadable) {
    struct Pair {
        QPalette::ColorGroup Group;
        QPalette::ColorRole Text, Background;
        double Least;
    };
    // Each row pairs a text role with its background in one colour group and gives the least
    // contrast ratio allowed: 4.5 for active and inactive, 2.0 for disabled.
    const Pair pairs[] = {
        {QPalette::Active, QPalette::WindowText, QPalette::Window, 4.5},
        {QPalette::Active, QPalette::Text, QPalette::Base, 4.5},
        {QPalette::Active, QPalette::Text, QPalette::AlternateBase, 4.5},
        {QPalette::Active, QPalette::ButtonText, QPalette::Button, 4.5},
        {QPalette::Active, QPalette::HighlightedText, QPalette::Highlight, 4.5},
        {QPalette::Active, QPalette::ToolTipText, QPalette::ToolTipBase, 4.5},
        {QPalette::Inactive, QPalette::WindowText, QPalette::Window, 4.5},
        {QPalette::Disabled, QPalette::WindowText, QPalette::Window, 2.0},
        {QPalette::Disabled, QPalette::ButtonText, QPalette::Button, 2.0},
    };
    ASSERT_EQ(LookCount(), 23);
    for (int i = 0; i < LookCount(); ++i) {
        // The look table and kLookNames must agree index for index, because the settings store a
        // look by its index.
        EXPECT_STREQ(Look(i).Name, kLookNames[i]);
        const QPalette palette = LookPalette(i);
        for (const Pair& p : pairs) {
            EXPECT_GE(ContrastRatio(palette.color(p.Group, p.Text), palette.color(p.Group, p.Background)),
                      p.Least)
                << Look(i).Name << " group " << p.Group << " role " << p.Text;
        }
    }
    // Indices outside 0 to 22 are refused; a look that works must then be applied and set the
    // application palette.
    EXPECT_FALSE(ApplyLook(23));
    EXPECT_FALSE(ApplyLook(-1));
    ASSERT_TRUE(ApplyLook(6));
    EXPECT_EQ(CurrentLook(), 6);
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), LookPalette(6).color(QPalette::Window));
}

}  // namespace
}  // namespace tq
