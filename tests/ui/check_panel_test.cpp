// The tab "检查": its table model, the panel over a faulty bench capture, and the main window's wiring
// (a stored capture is checked, a clicked finding selects its message, errors are marked in the
// waveform).
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QDir>
#include <QLabel>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

#include "app/ui/main_window.h"
#include "capture/ui/protocol_panels.h"
#include "capture/ui/waveform_view.h"
#include "checker/check_texts.h"
#include "checker/checker.h"
#include "checker/ui/check_list_model.h"
#include "checker/ui/check_panel.h"
#include "pd/ui/message_grid.h"
#include "sim/bench_session.h"
#include "sim/pd_messages.h"
#include "tests/support/alt_mode_session.h"
#include "tests/ui/main_window_fixture.h"

namespace tq {
namespace {

// The faulty charger of the screenshots: a damaged Accept, PS_RDY late, VBUS overshooting.
TStoredCapture FaultyBenchCapture() {
    return sim::BenchSessionCapture({.BadCrc = true, .LatePsRdy = true, .VbusOvershoot = true},
                                    sim::FixedRdo(4, 3000));
}

// Where TQ740_SCREENSHOT_DIR names a folder, the picture goes there for a person to look at.
void SaveScreenshot(QWidget& widget, const char* name) {
    const QString folder = qEnvironmentVariable("TQ740_SCREENSHOT_DIR");
    if (folder.isEmpty()) return;
    widget.grab().save(QDir(folder).filePath(QString::fromLatin1(name)));
}

// Pixels in the red of the waveform's error marks.
int MarkPixels(QWidget& waveform) {
    const QImage image = waveform.grab().toImage();
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) count += image.pixel(x, y) == qRgb(0xE0, 0, 0) ? 1 : 0;
    }
    return count;
}

TEST(CheckListModel, PassesTheModelTesterAndColoursBySeverity) {
    CheckListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    const TCheckReport report = CheckCapture(BuildCaptureRecord(FaultyBenchCapture()));
    ASSERT_FALSE(report.Findings.empty());
    model.SetFindings(report.Findings);
    ASSERT_EQ(model.rowCount(), static_cast<int>(report.Findings.size()));
    for (int row = 0; row < model.rowCount(); ++row) {
        const TCheckFinding& f = report.Findings[static_cast<size_t>(row)];
        EXPECT_EQ(model.index(row, CheckListModel::NumberColumn).data().toInt(), f.PacketIndex + 1);
        EXPECT_EQ(model.index(row, CheckListModel::RuleColumn).data().toString().toStdString(), f.Rule);
        EXPECT_EQ(model.index(row, CheckListModel::TextColumn).data().toString().toStdString(), f.Text);
        EXPECT_FALSE(model.index(row, CheckListModel::SeverityColumn).data(Qt::DecorationRole).isNull());
        const QVariant colour = model.index(row, CheckListModel::TextColumn).data(Qt::ForegroundRole);
        const QColor wanted = f.Severity == TCheckSeverity::Error     ? QColor(0xC0, 0x00, 0x00)
                              : f.Severity == TCheckSeverity::Warning ? QColor(0xC0, 0x78, 0x00)
                                                                      : QColor();
        EXPECT_EQ(colour.isValid() ? colour.value<QColor>() : QColor(), wanted) << f.Text;
    }
    model.SetFindings({});
    EXPECT_EQ(model.rowCount(), 0);
}

TEST(CheckTab, StoredCaptureIsCheckedAndAClickedFindingSelectsItsMessage) {
    testing::MainWindowFixture fixture;
    TfmMain& window = fixture.Window();
    auto* pages = fixture.Find<QTabWidget>("spSkinPageControl1");
    ASSERT_NE(pages, nullptr);
    const int analysis = pages->indexOf(fixture.Find("spSkinTabSheet1"));
    EXPECT_EQ(pages->tabText(analysis + 1).toStdString(), CheckText(TCheckText::TabTitle));

    ASSERT_TRUE(window.StoreCapture(FaultyBenchCapture()));
    CheckPanel* panel = window.Checks();
    ASSERT_NE(panel, nullptr);
    const TCheckReport expected = CheckCapture(window.Slots()[0]);
    EXPECT_EQ(panel->Verdict()->text().toStdString(), expected.Verdict);
    ASSERT_EQ(panel->Model()->rowCount(), static_cast<int>(expected.Findings.size()));
    EXPECT_TRUE(expected.HasErrors());

    // The first finding about a packet other than the first: the grid selects its row.
    int row = 0;
    while (row < panel->Model()->rowCount() && panel->Model()->FindingAt(row)->PacketIndex < 1) ++row;
    ASSERT_LT(row, panel->Model()->rowCount());
    const int packet = panel->Model()->FindingAt(row)->PacketIndex;
    pages->setCurrentIndex(analysis + 1);
    window.resize(1200, 900);
    window.show();
    QTableView* table = panel->Table();
    const QRect cell = table->visualRect(panel->Model()->index(row, CheckListModel::TextColumn));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_EQ(window.Protocol()->Grid()->CurrentGridRow(), packet + 1);
    SaveScreenshot(window, "check-tab-faulty-source.png");
    EXPECT_GT(MarkPixels(*window.Waveform()), 0);

    // A clean capture takes the findings and the marks away.
    ASSERT_TRUE(window.StoreCapture(sim::BenchSessionCapture({}, sim::FixedRdo(4, 3000))));
    EXPECT_EQ(panel->Model()->rowCount(), 0);
    EXPECT_TRUE(panel->ErrorPackets().empty());
    EXPECT_EQ(MarkPixels(*window.Waveform()), 0);
}

}  // namespace
}  // namespace tq

namespace tq {
namespace {

// A dongle's DisplayPort entry: the display/data line under the power verdict; a charger's capture
// without modes hides it again.
TEST(CheckTab, AlternateModeTrafficGetsTheDisplayDataLine) {
    testing::MainWindowFixture fixture;
    TfmMain& window = fixture.Window();
    ASSERT_TRUE(window.StoreCapture(testing::DpStored({})));
    CheckPanel* panel = window.Checks();
    const TCheckReport expected = CheckCapture(window.Slots()[0]);
    ASSERT_TRUE(expected.AltMode.has_value());
    window.resize(1200, 900);
    window.show();
    auto* pages = fixture.Find<QTabWidget>("spSkinPageControl1");
    pages->setCurrentIndex(pages->indexOf(fixture.Find("spSkinTabSheet1")) + 1);
    EXPECT_TRUE(panel->AltModeVerdict()->isVisible());
    EXPECT_EQ(panel->AltModeVerdict()->text().toStdString(),
              CheckText(TCheckText::AltModeLabel, CurrentLanguage, {expected.AltMode->Verdict}));
    SaveScreenshot(window, "check-tab-displayport.png");

    ASSERT_TRUE(window.StoreCapture(FaultyBenchCapture()));
    EXPECT_FALSE(panel->AltModeVerdict()->isVisible());
}

// The virtual dock on the bench, as a user without hardware sees it: the capture of its DisplayPort
// entry arrives and the check tab says DisplayPort was entered.
TEST(CheckTab, TheVirtualDockArrivesWithItsDisplayPortLine) {
    VirtualInstrumentOptions dock;
    dock.Profile = sim::SourceProfile::Dock;
    testing::MainWindowFixture fixture(true, {}, {}, dock);
    TfmMain& window = fixture.Window();
    window.resize(1200, 900);
    window.show();
    auto* pages = fixture.Find<QTabWidget>("spSkinPageControl1");
    pages->setCurrentIndex(pages->indexOf(fixture.Find("spSkinTabSheet1")) + 1);
    QLabel* line = window.Checks()->AltModeVerdict();
    ASSERT_TRUE(QTest::qWaitFor([line] { return line->isVisible(); }, 15000));
    const TCheckReport report = CheckCapture(window.Slots()[0]);
    ASSERT_TRUE(report.AltMode.has_value());
    EXPECT_EQ(report.AltMode->Reached, "displayport");
    EXPECT_EQ(report.AltMode->PinAssignment, 'D');
    EXPECT_EQ(line->text().toStdString(),
              CheckText(TCheckText::AltModeLabel, CurrentLanguage, {report.AltMode->Verdict}));
    SaveScreenshot(window, "check-tab-virtual-dock.png");
    pages->setCurrentWidget(fixture.Find("spSkinTabSheet1"));
    SaveScreenshot(window, "message-list-virtual-dock.png");
}

}  // namespace
}  // namespace tq
