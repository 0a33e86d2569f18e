// The main window's controls: names, captions, tabs and their visibility, as the other window parts
// and the language tables look them up.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>

#include "checker/check_texts.h"
#include "link/power_texts.h"
#include "tests/ui/main_window_fixture.h"

namespace tq {
namespace {

using testing::MainWindowFixture;

// Each test builds its own MainWindowFixture, so no window state carries over between tests. The
// ASSERT_NE checks on Find results stop a test before a missing control is dereferenced.
TEST(MainWindowLayout, ClientSizeAndToolBarControls) {
    MainWindowFixture f;
    // The client size is compared exactly, so any change to the default window size or its layout
    // fails here first.
    EXPECT_EQ(f.Window().size(), QSize(1260, 591));
    EXPECT_EQ(f.Window().objectName(), "fmMain");
    ASSERT_NE(f.Find<QToolBar>("ToolBar1"), nullptr);

    // Each entry pairs an object name with its caption. The name is streamed into every failure
    // message so a failing button can be told apart.
    const std::vector<std::pair<const char*, QString>> buttons = {
        {"ToolButton11", "打开"},    {"ToolButton3", "放大"}, {"ToolButton4", "缩小"},
        {"ToolButton5", "原始大小"}, {"tbNormal", "普通"},    {"tbTest", "测量"}};
    for (const auto& [name, caption] : buttons) {
        auto* button = f.Find<QToolButton>(name);
        ASSERT_NE(button, nullptr) << name;
        EXPECT_EQ(button->text(), caption) << name;
    }
    // Of the two mode buttons, only tbNormal starts checked.
    EXPECT_TRUE(f.Find<QToolButton>("tbNormal")->isChecked());
    EXPECT_FALSE(f.Find<QToolButton>("tbTest")->isChecked());
    auto* zoom = f.Find<QComboBox>("cmbZoom");
    ASSERT_NE(zoom, nullptr);
    // There are thirty zoom steps, from the largest factor at index 0 to the smallest at index 29.
    // Index 7 is the unit factor, so the start-up index 6 is one step larger.
    ASSERT_EQ(zoom->count(), 30);
    EXPECT_EQ(zoom->itemText(0), "20倍");
    EXPECT_EQ(zoom->itemText(7), "1倍");
    EXPECT_EQ(zoom->itemText(29), "0.0002倍");
    EXPECT_EQ(zoom->currentIndex(), 6);  // "1.33倍" at start-up

    // This is the receive switch. It must be checkable and start checked, so blocks are taken from
    // launch. The Alt+P test below toggles the same button.
    auto* receive = f.Find<QToolButton>("ToolButton10");
    ASSERT_NE(receive, nullptr);
    EXPECT_EQ(receive->toolTip(), "接收波形数据开关");
    EXPECT_TRUE(receive->isCheckable());
    EXPECT_TRUE(receive->isChecked());

    // Only existence is checked here; the link tests check each panel's text and colour for live
    // readings.
    for (const char* panel : {"pnlVoltage", "pnlCurrent", "pnlPower", "pnlVdp", "pnlVdm", "pnlVcc1",
                              "pnlVcc2", "spSkinStatusPanel2"}) {
        EXPECT_NE(f.Find<QLabel>(panel), nullptr) << panel;
    }
}

TEST(MainWindowLayout, WaveAreaWithTwoCaptureGauges) {
    MainWindowFixture f;
    EXPECT_NE(f.Find("pnlWave"), nullptr);
    // Both gauges share one range. In the link tests, SetCaptureGauge shows 250000 as this maximum
    // of 200000, so the maximum caps what a gauge can show.
    for (const char* name : {"GaugeCC1", "GaugeCC2"}) {
        auto* gauge = f.Find<QProgressBar>(name);
        ASSERT_NE(gauge, nullptr) << name;
        EXPECT_EQ(gauge->orientation(), Qt::Vertical);
        EXPECT_EQ(gauge->minimum(), 0);
        EXPECT_EQ(gauge->maximum(), 200000);
        EXPECT_EQ(gauge->value(), 0);
    }
}

// Holds one expected tab: the page widget's object name, its tab caption, and whether the tab is
// shown. Hidden tabs still count as pages.
struct PageCase {
    const char* Name;
    QString Caption;
    bool TabVisible;
};

// Pages are compared in index order, so a reordered tab fails even when every name is present.
void ExpectPages(QTabWidget* pages, const std::vector<PageCase>& expected) {
    ASSERT_NE(pages, nullptr);
    // Checking the count first keeps expected[i] in range. An ASSERT inside this void helper
    // returns from the helper only, so the calling test carries on.
    ASSERT_EQ(pages->count(), static_cast<int>(expected.size()));
    for (int i = 0; i < pages->count(); ++i) {
        EXPECT_EQ(pages->widget(i)->objectName(), expected[i].Name) << i;
        EXPECT_EQ(pages->tabText(i), expected[i].Caption) << expected[i].Name;
        EXPECT_EQ(pages->isTabVisible(i), expected[i].TabVisible) << expected[i].Name;
    }
}

// The tsCheck and tsPower captions are read from the language tables, so the test follows the
// build's language instead of fixed text.
TEST(MainWindowLayout, BothPageControlsWithEveryTab) {
    MainWindowFixture f;
    auto* left = f.Find<QTabWidget>("spSkinPageControl1");
    ExpectPages(left, {{"spSkinTabSheet1", "协议分析", true},
                       {"tsCheck", QString::fromStdString(CheckText(TCheckText::TabTitle)), true},
                       {"tsPower", QString::fromStdString(PowerChartText(PowerText::TabTitle)), true},
                       {"spSkinTabSheet3", "苹果电源", true},
                       {"spSkinTabSheet10", "系统设置", true},
                       {"spSkinTabSheet9", "波形预览", false}});
    auto* right = f.Find<QTabWidget>("spSkinPageControl2");
    ExpectPages(right, {{"spSkinTabSheet7", "PD控制器", true},
                        {"spSkinTabSheet4", "历史记录", true},
                        {"spSkinTabSheet5", "收藏夹", true},
                        {"spSkinTabSheet6", "磁盘", true},
                        {"spSkinTabSheet2", "调试信息", false}});
    // The window opens on the message list and the PD controller.
    EXPECT_EQ(left->currentWidget()->objectName(), "spSkinTabSheet1");
    EXPECT_EQ(right->currentWidget()->objectName(), "spSkinTabSheet7");
    // Memo1 sits on the hidden debug page, so debug lines are collected even though the tab is
    // never shown.
    auto* memo = f.Find<QPlainTextEdit>("Memo1");
    ASSERT_NE(memo, nullptr);
    EXPECT_EQ(memo->parentWidget()->objectName(), "spSkinTabSheet2");
}

TEST(MainWindowLayout, MainMenuItemsInOrder) {
    MainWindowFixture f;
    auto* menu = f.Find<QMenu>("menuMain");
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->title(), "菜单&M");
    // An empty name and caption stand for a separator; the loop compares isSeparator with
    // first.isEmpty().
    const std::vector<std::pair<QString, QString>> expected = {{"MenuItem1", "选择皮肤"},
                                                               {"", ""},
                                                               {"N13", "系统设置"},
                                                               {"N14", "仪器校准"},
                                                               {"", ""},
                                                               {"menuUpdataFirmware", "更新仪器固件程序"},
                                                               {"N1", "更改开机画面"},
                                                               {"N2", "仪器信息"},
                                                               {"MenuChargerTest", "充电器测试…"},
                                                               {"MenuItem7", "帮助"},
                                                               {"", ""},
                                                               {"menuAbout", "关于"}};
    QList<QAction*> actions = menu->actions();
    ASSERT_EQ(actions.size(), static_cast<qsizetype>(expected.size()));
    for (qsizetype i = 0; i < actions.size(); ++i) {
        EXPECT_EQ(actions[i]->isSeparator(), expected[i].first.isEmpty()) << i;
        if (actions[i]->isSeparator()) continue;
        EXPECT_EQ(actions[i]->objectName(), expected[i].first);
        EXPECT_EQ(actions[i]->text(), expected[i].second);
        // Every item is visible except menuUpdataFirmware, which exists but stays hidden.
        EXPECT_EQ(actions[i]->isVisible(), expected[i].first != "menuUpdataFirmware") << i;
    }
}

// Alt+P flips the receive switch (also with Ctrl or Shift held); P alone does nothing.
TEST(MainWindowLayout, AltPFlipsTheReceiveSwitch) {
    MainWindowFixture f;
    auto* receive = f.Find<QToolButton>("ToolButton10");
    // The key release goes to a child page control rather than the window itself. This checks that
    // the shortcut is handled when a child control receives the key.
    QWidget* target = f.Find("spSkinPageControl1");
    struct Case {
        Qt::KeyboardModifiers Modifiers;
        bool Flips;
    };
    // All cases run in order on one window, so each case compares against the state the previous
    // case left. The three Alt cases flip the switch three times in a row.
    for (const Case& c : {Case{Qt::AltModifier, true}, Case{Qt::AltModifier | Qt::ControlModifier, true},
                          Case{Qt::AltModifier | Qt::ShiftModifier, true}, Case{Qt::NoModifier, false},
                          Case{Qt::ControlModifier, false}}) {
        bool before = receive->isChecked();
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_P, c.Modifiers);
        QApplication::sendEvent(target, &release);
        EXPECT_EQ(receive->isChecked(), c.Flips ? !before : before) << int(c.Modifiers);
        // After every case, the window's own receiving flag must agree with the button.
        EXPECT_EQ(f.Window().IsReceiving(), receive->isChecked());
    }
}

}  // namespace
}  // namespace tq
