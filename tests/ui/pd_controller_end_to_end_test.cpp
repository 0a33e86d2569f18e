// The PD controller page with the virtual instrument attached: the capture of an attach fills the
// message grid and the capability list, requests move the live voltage, the e-Marker opens its
// window.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QTest>

#include "link/ui/pd_controller_page.h"
#include "pd/analysis_tree.h"
#include "pd/message_rows.h"
#include "pd/ui/analysis_tree_model.h"
#include "pd/ui/analysis_tree_view.h"
#include "pd/ui/identity_window.h"
#include "pd/ui/message_grid.h"
#include "pd/ui/message_list_model.h"
#include "tests/ui/main_window_fixture.h"
#include "tests/ui/panel_packets.h"

namespace tq {
namespace {

using testing::MainWindowFixture;

constexpr int kWaitMs = 8000;

struct Bench {
    MainWindowFixture f{true};
    QListWidget* Capabilities() { return f.Find<QListWidget>("lbCapabilities"); }
    MessageGrid* Grid() { return f.Find<MessageGrid>("sgCommandList"); }
    QLabel* Voltage() { return f.Find<QLabel>("pnlVoltage"); }
    QSlider* Slider() { return f.Find<QSlider>("sliderPPS"); }

    // The capture of the attach at power-up has been listed, with the source's five objects.
    bool WaitForCapabilities() {
        return QTest::qWaitFor([this] { return Capabilities()->count() == 5; }, kWaitMs);
    }
    // The live VBUS reading, in volts (0 before the first reading).
    double LiveVolts() {
        return Voltage()->text().chopped(Voltage()->text().endsWith('V') ? 1 : 0).toDouble();
    }
    bool WaitForVolts(double volts) {
        return QTest::qWaitFor([&] { return std::abs(LiveVolts() - volts) < 0.3; }, kWaitMs);
    }
    bool InForce(int row) { return Capabilities()->item(row)->data(kInForceRole).toBool(); }
    // Double-clicks a capability entry as the user does.
    void DoubleClick(int row) {
        QListWidget* list = Capabilities();
        const QPoint at = list->visualItemRect(list->item(row)).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
    }
};

TEST(PdControllerEndToEnd, TheAttachCaptureFillsTheGridAndTheCapabilityList) {
    Bench b;
    b.f.Window().show();
    ASSERT_TRUE(b.WaitForCapabilities());
    const TCaptureRecord& slot = b.f.Window().Slots()[0];
    const std::vector<TMessageRow> rows = BuildMessageRows(slot.DecodeLists.Packets, slot.VbusSamples);
    MessageListModel* model = b.Grid()->Model();
    ASSERT_EQ(model->rowCount(), static_cast<int>(rows.size()));
    for (size_t r = 0; r < rows.size(); ++r)
        EXPECT_EQ(model->index(static_cast<int>(r), 3).data().toString().toStdString(), rows[r].Texts[3]);
    EXPECT_EQ(b.Grid()->CurrentGridRow(), 1);
    EXPECT_GT(b.f.Find<AnalysisTreeView>("tvPDAnalyse")->Model()->rowCount(), 0);
    EXPECT_EQ(b.Capabilities()->item(0)->text(), "5.00V/3.00A");
    EXPECT_EQ(b.f.Window().History().Count(), 1u);
}

TEST(PdControllerEndToEnd, RequestingAFixedEntryMovesTheLiveVoltage) {
    Bench b;
    b.f.Window().show();
    ASSERT_TRUE(b.WaitForCapabilities());
    ASSERT_TRUE(b.WaitForVolts(5.0));
    EXPECT_TRUE(b.InForce(0));  // the attach asked for 5 V
    b.DoubleClick(1);           // 9 V
    EXPECT_TRUE(b.WaitForVolts(9.0)) << b.Voltage()->text().toStdString();
    EXPECT_FALSE(b.Slider()->isVisible());
    // The capture of the request shows it accepted: the mark moves to 9 V.
    EXPECT_TRUE(QTest::qWaitFor([&b] { return b.InForce(1); }, kWaitMs));
    EXPECT_FALSE(b.InForce(0));
}

TEST(PdControllerEndToEnd, APpsEntryShowsTheSliderAndMovingItMovesTheVoltage) {
    Bench b;
    b.f.Window().show();
    ASSERT_TRUE(b.WaitForCapabilities());
    const int pps = 4;
    b.DoubleClick(pps);
    EXPECT_TRUE(b.Slider()->isVisible());
    EXPECT_EQ(b.Slider()->minimum(), 3300);
    EXPECT_EQ(b.Slider()->maximum(), 21000);
    ASSERT_TRUE(b.WaitForVolts(3.3)) << b.Voltage()->text().toStdString();
    b.Slider()->setValue(7000);
    EXPECT_TRUE(b.WaitForVolts(7.0)) << b.Voltage()->text().toStdString();
    // The window judges the live VBUS by the checker's band: it followed, so no note; a reading far
    // off after the settle time brings the note.
    auto* page = b.f.Window().findChild<PdControllerPage*>();
    ASSERT_NE(page, nullptr);
    QTest::qWait(kPpsSettleMs + 50);
    EXPECT_TRUE(page->PpsNote()->isHidden());
    page->ShowMeasuredVoltage(5000);
    EXPECT_FALSE(page->PpsNote()->isHidden());
}

TEST(PdControllerEndToEnd, ReadingTheEMarkerOpensItsWindowWithTheCablesFields) {
    Bench b;
    b.f.Window().show();
    ASSERT_TRUE(b.WaitForCapabilities());
    b.f.Find<QPushButton>("spSkinButton8")->click();
    TfmView* view = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (QWidget* top : QApplication::topLevelWidgets())
                if (auto* candidate = qobject_cast<TfmView*>(top); candidate && candidate->isVisible())
                    view = candidate;
            return view != nullptr;
        },
        kWaitMs));
    EXPECT_TRUE(view->Identity().HasCableVdo);
    EXPECT_EQ(view->findChild<QLineEdit*>("edUSB_Vendor_ID30")->text(), "3A5B");
    EXPECT_EQ(view->findChild<QLineEdit*>("edProduct_ID")->text(), "0C51");
    EXPECT_EQ(view->findChild<QComboBox*>("cbProduct_Type30")->currentText(), "011-Passive Cable");
    EXPECT_FALSE(view->findChild<QWidget*>("gbCableVDO30")->isHidden());
    view->close();

    // The reading was recorded too: showing its Discover Identity ACK in the tree opens the
    // window again.
    ASSERT_TRUE(QTest::qWaitFor([&] { return b.f.Window().History().Count() == 2; }, kWaitMs));
    const auto& packets = b.f.Window().Slots()[0].DecodeLists.Packets;
    const auto ack = std::find_if(packets.begin(), packets.end(), [](const TPdPacket& p) {
        return BuildAnalysisTree(p).Identity.has_value();
    });
    ASSERT_NE(ack, packets.end());
    ASSERT_FALSE(view->isVisible());
    const QModelIndex row = b.Grid()->model()->index(static_cast<int>(ack - packets.begin()), 2);
    QTest::mouseClick(b.Grid()->viewport(), Qt::LeftButton, {}, b.Grid()->visualRect(row).center());
    EXPECT_TRUE(view->isVisible());
    view->close();
}

QStringList ItemTexts(QListWidget* list) {
    QStringList texts;
    for (int i = 0; i < list->count(); ++i) texts << list->item(i)->text();
    return texts;
}

const QString kOtherCharger = QStringLiteral(TQ740_SOURCE_DIR "/captures/negotiation-20v.pdw");

// A capture of another charger opened while the instrument is connected: the grid shows it, the
// request list keeps the offer of the source on the instrument's port.
TEST(PdControllerEndToEnd, AFileOpenedWhileConnectedLeavesTheRequestList) {
    Bench b;
    b.f.Window().show();
    ASSERT_TRUE(b.WaitForCapabilities());
    const QStringList live = ItemTexts(b.Capabilities());
    const int rowsBefore = b.Grid()->Model()->rowCount();
    b.f.Window().OpenCaptureFile(kOtherCharger);
    EXPECT_NE(b.Grid()->Model()->rowCount(), rowsBefore);
    EXPECT_EQ(b.f.Window().Slots()[0].FromInstrument, false);
    EXPECT_EQ(ItemTexts(b.Capabilities()), live);
    EXPECT_FALSE(ItemTexts(b.Capabilities()).contains(QStringLiteral("12.00V/3.00A")));
}

// Without an instrument a file's offer fills the list; an instrument that connects empties it, as
// that offer is not the one of the source on its port.
TEST(PdControllerEndToEnd, WithoutAnInstrumentAFileFillsTheRequestListUntilOneConnects) {
    MainWindowFixture f;
    auto* list = f.Find<QListWidget>("lbCapabilities");
    f.Window().OpenCaptureFile(kOtherCharger);
    EXPECT_TRUE(ItemTexts(list).contains(QStringLiteral("12.00V/3.00A")));
    f.Window().ShowConnectionState(ConnectionState::Connected);
    EXPECT_EQ(list->count(), 0);
}

}  // namespace
}  // namespace tq
