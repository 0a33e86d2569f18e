// The tab "功率曲线" in the main window with the virtual instrument attached: readings and capture
// marks arrive, the controls change what is shown, the cursor reads the values, a click on a mark
// shows its capture, and the readings are saved as CSV.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include "capture/ui/protocol_panels.h"
#include "link/capture_marks.h"
#include "link/power_texts.h"
#include "link/readings_csv.h"
#include "link/ui/power_chart_painter.h"
#include "link/ui/power_chart_view.h"
#include "link/ui/power_tab.h"
#include "tests/ui/main_window_fixture.h"

namespace tq {
namespace {

using testing::MainWindowFixture;

constexpr int kWaitMs = 10000;

// The main window shown on the power tab, with a few readings and the first capture's mark.
struct ShownPowerTab {
    MainWindowFixture Fixture{true};
    PowerTab* Tab = nullptr;
    PowerChartView* Chart = nullptr;

    ShownPowerTab() {
        TfmMain& window = Fixture.Window();
        window.resize(1260, 700);
        window.show();
        auto* pages = Fixture.Find<QTabWidget>("spSkinPageControl1");
        pages->setCurrentWidget(Fixture.Find("tsPower"));
        Tab = window.Power();
        Chart = Tab->Chart();
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return Tab->History().Size() >= 3 && !Tab->History().Marks().empty(); }, kWaitMs));
    }
};

// Where TQ740_SCREENSHOT_DIR names a folder, the picture goes there for a person to look at.
void SaveScreenshot(QWidget& widget, const char* name) {
    const QString folder = qEnvironmentVariable("TQ740_SCREENSHOT_DIR");
    if (folder.isEmpty()) return;
    widget.grab().save(QDir(folder).filePath(QString::fromLatin1(name)));
}

int CountColour(const QImage& image, QColor colour) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) count += image.pixelColor(x, y) == colour;
    }
    return count;
}

TEST(PowerTab, ControlsOfTheTab) {
    MainWindowFixture f;
    auto* pages = f.Find<QTabWidget>("spSkinPageControl1");
    const int index = pages->indexOf(f.Find("tsPower"));
    EXPECT_EQ(index, pages->indexOf(f.Find("tsCheck")) + 1);
    EXPECT_EQ(pages->tabText(index).toStdString(), PowerChartText(PowerText::TabTitle));
    auto* window = f.Find<QComboBox>("cmbPowerWindow");
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(window->count(), 6);
    EXPECT_EQ(window->itemText(0).toStdString(), ChartWindowText(0));
    EXPECT_EQ(window->itemText(5).toStdString(), ChartWindowText(5));
    EXPECT_EQ(window->currentIndex(), kDefaultChartWindow);
    EXPECT_TRUE(f.Find<QCheckBox>("cbPowerAutoscale")->isChecked());
    auto* pause = f.Find<QToolButton>("btnPowerPause");
    EXPECT_TRUE(pause->isCheckable());
    // The label says what a click does next: pause, or resume while held.
    for (const auto& [paused, label] :
         {std::pair{true, PowerText::Resume}, std::pair{false, PowerText::Pause}}) {
        pause->setChecked(paused);
        EXPECT_EQ(pause->text().toStdString(), PowerChartText(label));
        EXPECT_EQ(f.Window().Power()->State().Paused(), paused);
    }
    EXPECT_NE(f.Window().findChild<QAction*>(QStringLiteral("actPowerSaveCsv")), nullptr);
    EXPECT_EQ(ChartWindowText(0), PickText("10 秒", "10 秒", "10 s"));
    EXPECT_EQ(ChartWindowText(3), PickText("2 分钟", "2 分鐘", "2 min"));
}

TEST(PowerTab, ReadingsArriveAndTheControlsChangeTheView) {
    ShownPowerTab shown;
    PowerTab& tab = *shown.Tab;
    PowerChartState& state = tab.State();

    shown.Fixture.Find<QComboBox>("cmbPowerWindow")->setCurrentIndex(0);
    EXPECT_EQ(state.SpanMs(), 10000);

    auto* pause = shown.Fixture.Find<QToolButton>("btnPowerPause");
    pause->click();
    ASSERT_TRUE(state.Paused());
    const int64_t held = state.RightEdge(tab.Now());
    const size_t kept = tab.History().Size();
    QTest::qWait(500);
    // The readings go on being kept.
    EXPECT_TRUE(QTest::qWaitFor([&] { return tab.History().Size() > kept; }, 5000));
    EXPECT_EQ(state.RightEdge(tab.Now()), held);
    pause->click();
    EXPECT_FALSE(state.Paused());

    // The virtual charger sits at 5 V: autoscale puts its trace mid-axis.
    QTest::qWait(200);
    shown.Chart->repaint();
    const AxisRange vbus = state.Axis(PowerQuantity::Vbus);
    EXPECT_LT(vbus.Low, 5000);
    EXPECT_GT(vbus.High, 5000);
    EXPECT_LT(vbus.High - vbus.Low, 1000);
    shown.Fixture.Find<QCheckBox>("cbPowerAutoscale")->setChecked(false);
    EXPECT_FALSE(state.Autoscale());

    // The VBUS trace is drawn in its colour.
    const QImage picture = shown.Chart->grab().toImage();
    EXPECT_GT(CountColour(picture, QColor(255, 214, 0)), 5);
}

TEST(PowerTab, CursorReadsTheValuesAndAClickOnAMarkShowsItsCapture) {
    ShownPowerTab shown;
    PowerTab& tab = *shown.Tab;
    shown.Fixture.Find<QComboBox>("cmbPowerWindow")->setCurrentIndex(0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return tab.History().Size() >= 12; }, kWaitMs));
    tab.State().SetPaused(true, tab.Now());  // the chart holds still under the cursor

    const TimedReading newest = tab.History().At(tab.History().Size() - 1);
    shown.Chart->PointAt(shown.Chart->XOfTime(newest.TimeMs));
    ASSERT_TRUE(shown.Chart->CursorReading());
    EXPECT_EQ(shown.Chart->CursorReading()->TimeMs, newest.TimeMs);
    auto* cursor = shown.Fixture.Find<QLabel>("lblPowerCursor");
    EXPECT_EQ(cursor->text().toStdString(), CursorText(newest, tab.State().RightEdge(tab.Now())));
    SaveScreenshot(shown.Fixture.Window(), "power-tab.png");

    // The first capture's mark: its slot is shown in the message list.
    const CaptureMark mark = tab.History().Marks().front();
    const int slot = SlotOfCapture(shown.Fixture.Window().Slots(), mark.Fingerprint);
    ASSERT_GE(slot, 0);
    shown.Fixture.Window().Slots().SelectedBand = (slot + 1) % kSlotCount;
    EXPECT_TRUE(shown.Chart->ClickAt(shown.Chart->XOfTime(mark.TimeMs)));
    EXPECT_EQ(shown.Fixture.Window().Slots().SelectedBand, slot);
    EXPECT_EQ(shown.Fixture.Window().Protocol()->ShownSlot(), slot);
    EXPECT_EQ(shown.Fixture.Find<QTabWidget>("spSkinPageControl1")->currentWidget()->objectName(),
              "spSkinTabSheet1");

    // Once the capture has left the slots the click says so.
    shown.Fixture.Window().Slots().ClearCapture(slot);
    EXPECT_TRUE(shown.Chart->ClickAt(shown.Chart->XOfTime(mark.TimeMs)));
    EXPECT_EQ(cursor->text().toStdString(), PowerChartText(PowerText::CaptureGone));
}

TEST(PowerTab, SavesTheKeptReadingsAsCsv) {
    ShownPowerTab shown;
    const QString path = shown.Fixture.DataFolder() + QStringLiteral("/readings.csv");
    ASSERT_TRUE(shown.Tab->SaveCsv(path));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    ASSERT_GE(lines.size(), 4);
    EXPECT_EQ(lines[0].toStdString() + "\n", ReadingsCsvHeader());
    EXPECT_TRUE(lines[1].startsWith("0,"));
    EXPECT_FALSE(shown.Tab->SaveCsv(shown.Fixture.DataFolder() + QStringLiteral("/no folder/readings.csv")));
}

}  // namespace
}  // namespace tq
