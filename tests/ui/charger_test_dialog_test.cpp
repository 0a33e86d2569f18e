// "充电器测试…" in the main window with the virtual charger: the menu item opens the dialog, a sweep
// moves its progress bar while the power tab draws VBUS stepping up, and Stop brings the charger
// back to 5 V, detaches and opens the (partial) report.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include "misc/text.h"
#include "pd/ui/identity_window.h"
#include "sweep/ui/charger_test_dialog.h"
#include "tests/ui/main_window_fixture.h"

namespace tq {
namespace {

using testing::MainWindowFixture;

constexpr int kWaitMs = 60000;

// Where TQ740_SCREENSHOT_DIR names a folder, the picture goes there for a person to look at.
void SaveScreenshot(QWidget& widget, const char* name) {
    const QString folder = qEnvironmentVariable("TQ740_SCREENSHOT_DIR");
    if (folder.isEmpty()) return;
    widget.grab().save(QDir(folder).filePath(QString::fromLatin1(name)));
}

double LiveVolts(MainWindowFixture& f) {
    const QString text = f.Find<QLabel>("pnlVoltage")->text();
    return text.chopped(text.endsWith('V') ? 1 : 0).toDouble();
}

// Nothing ticked: Start refuses, and says why.
TEST(ChargerTestWindow, StartWithNoKindOfObjectTickedIsRefused) {
    MainWindowFixture f(true);
    f.Find<QAction>("MenuChargerTest")->trigger();
    auto* dialog = f.Find<ChargerTestDialog>("fmChargerTest");
    for (const char* box : {"cbFixed", "cbProgrammable", "cbEpr"})
        dialog->findChild<QCheckBox*>(QString::fromLatin1(box))->setChecked(false);
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("btnStart")), Qt::LeftButton);
    EXPECT_FALSE(dialog->Running());
    EXPECT_FALSE(dialog->findChild<QLabel*>(QStringLiteral("lbStep"))->text().isEmpty());
    dialog->close();
}

TEST(ChargerTestWindow, MenuOpensTheDialogAndStopEndsAtFiveVoltsDetached) {
    MainWindowFixture f(true);
    TfmMain& window = f.Window();
    window.resize(1260, 800);
    window.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return LiveVolts(f) > 4.5; }, kWaitMs));

    auto* item = f.Find<QAction>("MenuChargerTest");
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text(), QStringLiteral("充电器测试…"));
    item->trigger();
    auto* dialog = f.Find<ChargerTestDialog>("fmChargerTest");
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());

    QTemporaryDir folder;
    const QString report = folder.filePath(QStringLiteral("charger.html"));
    QString opened;
    dialog->OpenReport = [&](const QString& path) { opened = path; };
    dialog->SetReportPath(report);
    dialog->findChild<QSpinBox*>(QStringLiteral("edSettle"))->setValue(150);
    dialog->findChild<QSpinBox*>(QStringLiteral("edStep"))->setValue(5000);
    auto* progress = dialog->findChild<QProgressBar*>(QStringLiteral("pbSweep"));
    auto* stop = dialog->findChild<QPushButton*>(QStringLiteral("btnStop"));
    EXPECT_FALSE(stop->isEnabled());
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("btnStart")), Qt::LeftButton);
    EXPECT_TRUE(dialog->Running());
    EXPECT_TRUE(stop->isEnabled());

    // The fixed objects 5, 9, 15 and 20 V are done: the charger sits at 20 V.
    ASSERT_TRUE(QTest::qWaitFor([&] { return progress->value() >= 4; }, kWaitMs));
    EXPECT_EQ(progress->maximum(), 9);  // 4 fixed, PPS 3.3, 8.3, 13.3, 18.3 and 21 V
    // The test read the cable for its report; no e-Marker window came up over the dialog.
    for (QWidget* top : QApplication::topLevelWidgets())
        EXPECT_FALSE(qobject_cast<TfmView*>(top) && top->isVisible()) << "the e-Marker window is open";
    ASSERT_TRUE(QTest::qWaitFor([&] { return LiveVolts(f) > 19.0; }, kWaitMs));
    f.Find<QTabWidget>("spSkinPageControl1")->setCurrentWidget(f.Find("tsPower"));
    QTest::qWait(300);
    SaveScreenshot(window, "power-tab-during-sweep.png");
    SaveScreenshot(*dialog, "charger-test-dialog.png");

    QTest::mouseClick(stop, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog->Running(); }, kWaitMs));
    EXPECT_FALSE(stop->isEnabled());
    EXPECT_EQ(opened, report);
    QFile file(report);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString page = QString::fromUtf8(file.readAll());
    // The page speaks the build's language.
    EXPECT_TRUE(page.contains(QString::fromStdString(PickText("步后停止", "步後停止", "stopped after"))))
        << page.left(400).toStdString();
    EXPECT_TRUE(page.contains(QStringLiteral("<td class=\"text\">1907400123</td>")))
        << page.left(page.indexOf(QStringLiteral("id=\"verdict\""))).toStdString();
    EXPECT_TRUE(QFile::exists(folder.filePath(QStringLiteral("charger.csv"))));
    EXPECT_TRUE(QFile::exists(folder.filePath(QStringLiteral("charger.json"))));
    const QString verdict = dialog->findChild<QLabel*>(QStringLiteral("lbVerdict"))->text();
    // The window says it in the build's language.
    EXPECT_TRUE(verdict.contains(QString::fromStdString(PickText("步后停止", "步後停止", "stopped after"))))
        << verdict.toStdString();
    // Detached: the charger takes VBUS away.
    EXPECT_TRUE(QTest::qWaitFor([&] { return LiveVolts(f) < 1.0; }, kWaitMs)) << LiveVolts(f);
    SaveScreenshot(*dialog, "charger-test-dialog-stopped.png");
}

}  // namespace
}  // namespace tq
