// The "PD控制器" page: sink buttons, capability list, PPS slider and the not-connected message; the
// capture end-time field.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QTest>

#include "checker/vbus_band.h"
#include "link/instrument_link.h"
#include "link/report_framing.h"
#include "link/sink_commands.h"
#include "link/ui/pd_controller_page.h"
#include "pd/capability_entries.h"
#include "sim/virtual_instrument.h"
#include "tests/ui/modal_answer.h"
#include "tests/ui/panel_packets.h"
#include "tests/ui/recording_sink_port.h"

namespace tq {
namespace {

using namespace tq::testing;

// 5 V / 3 A, a battery object (not listed), 9 V / 3 A, PPS 3.3-21 V / 3 A.
std::vector<TCapabilityEntry> Entries() {
    return CapabilityEntriesOf(
        Message(0, 10, DataHeader(1, 4, true), {kFixed5V3A, kBattery, kFixed9V3A, kPps3v3To21V3A}));
}

struct Page {
    RecordingPort port;
    PdControllerPage page{port};
    Page() {
        page.SetVoltageFollows(
            [](int asked, int measured) { return VbusBandOf(asked, true).Holds(measured); });
    }
    QListWidget* List() { return page.findChild<QListWidget*>("lbCapabilities"); }
    QSlider* Slider() { return page.findChild<QSlider*>("sliderPPS"); }
    void Select(int row) { List()->setCurrentRow(row); }
};

TEST(PdControllerPage, WithoutAReaderThreadEveryCommandShowsTheNotConnectedMessage) {
    Page p;
    p.port.Connected = false;
    p.page.SetCapabilities(Entries());
    ModalAnswerer answers;
    // Nothing selected: the double-click does nothing, not even the message.
    p.page.lbCapabilitiesListBoxDblClick();
    EXPECT_TRUE(answers.Texts.isEmpty());

    for (const char* name : {"spSkinButton1", "spSkinButton3", "spSkinButton8"})
        p.page.findChild<QPushButton*>(name)->click();
    p.Select(1);
    p.page.lbCapabilitiesListBoxDblClick();
    p.page.Button2Click();
    EXPECT_EQ(answers.Texts, QStringList(5, QString::fromStdString(SinkNotConnectedText())));
    EXPECT_TRUE(p.port.Sent.empty());
}

TEST(PdControllerPage, SinkButtonsSendTheirTag) {
    Page p;
    struct Case {
        const char* Name;
        const char* Caption;
        uint8_t Tag;
    };
    for (const Case& c : {Case{"spSkinButton1", "CC1接通5.1K", 1}, Case{"spSkinButton3", "断开5.1K", 0},
                          Case{"spSkinButton8", "读取E-Marker", 3}}) {
        auto* button = p.page.findChild<QPushButton*>(c.Name);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->text(), QString::fromUtf8(c.Caption));
        button->click();
        EXPECT_EQ(p.port.Sent.back(), (LinkCommand{cmdSinkControl, {c.Tag}})) << c.Name;
    }
    for (const char* hidden : {"Button2", "spSkinButton6", "spSkinButton7"})
        EXPECT_TRUE(p.page.findChild<QPushButton*>(hidden)->isHidden()) << hidden;
}

TEST(PdControllerPage, ClickingAndRequestingEntriesDrivesTheSliderAndTheRequests) {
    Page p;
    p.page.SetCapabilities(Entries());
    ASSERT_EQ(p.List()->count(), 3);
    EXPECT_EQ(p.List()->item(1)->text().toStdString(), Entries()[1].Text);
    EXPECT_TRUE(p.Slider()->isHidden());

    // A click on the PPS entry shows the slider from its minimum voltage, and sends nothing.
    p.Select(2);
    EXPECT_FALSE(p.Slider()->isHidden());
    EXPECT_FALSE(p.page.findChild<QLabel*>("lbPPS")->isHidden());
    EXPECT_EQ(p.Slider()->minimum(), 3300);
    EXPECT_EQ(p.Slider()->maximum(), 21000);
    EXPECT_TRUE(p.port.Sent.empty());
    p.Select(0);
    EXPECT_TRUE(p.Slider()->isHidden());

    // Double-click on 9 V / 3 A at list index 1: the third object of the offer (the battery object
    // before it is not listed but keeps its place), 3000 mA.
    p.Select(1);
    p.page.lbCapabilitiesListBoxDblClick();
    ASSERT_EQ(p.port.Sent.size(), 1u);
    EXPECT_EQ(p.port.Sent.back(), Command(cmdRequestFixedPdo, {3, 3000}));
    // Moving the slider with a fixed entry selected sends nothing.
    p.page.sliderPPSChanged(9000);
    EXPECT_EQ(p.port.Sent.size(), 1u);

    // The PPS entry: object 4, 3000 mA at 3300 mV.
    p.Select(2);
    p.page.lbCapabilitiesListBoxDblClick();
    EXPECT_EQ(p.port.Sent.back(), Command(cmdRequestPps, {4, 3000, 3300}));
    EXPECT_FALSE(p.Slider()->isHidden());
    EXPECT_EQ(p.page.findChild<QLabel*>("lbPPS")->text(), "PPS");
    p.Slider()->setValue(9000);
    EXPECT_EQ(p.port.Sent.back(), Command(cmdRequestPps, {4, 3000, 9000}));
    EXPECT_EQ(p.port.Sent.size(), 3u);

    // A refill hides the slider.
    p.page.SetCapabilities(Entries());
    EXPECT_TRUE(p.Slider()->isHidden());
}

TEST(PdControllerPage, TheSliderShowsTheVoltageItWillRequestWhileDragged) {
    Page p;
    p.page.SetCapabilities(Entries());
    p.Select(2);
    auto* voltage = p.page.findChild<QLabel*>("lbPPSVoltage");
    ASSERT_TRUE(voltage);
    EXPECT_FALSE(voltage->isHidden());
    EXPECT_EQ(voltage->text(), "3.30V");  // the range starts at the object's minimum

    // Dragging: the text follows the handle, the request waits for the release.
    p.Slider()->setSliderDown(true);
    p.Slider()->setSliderPosition(12037);
    EXPECT_EQ(voltage->text(), "12.04V");
    EXPECT_TRUE(p.port.Sent.empty());
    p.Slider()->setSliderDown(false);
    ASSERT_EQ(p.port.Sent.size(), 1u);
    EXPECT_EQ(p.port.Sent.back(), Command(cmdRequestPps, {4, 3000, 12037}));
    EXPECT_EQ(voltage->text(), "12.04V");

    p.Select(0);
    EXPECT_TRUE(voltage->isHidden());
}

// After a PPS request has had time to settle, a VBUS reading that did not follow it shows a
// note; one that did takes it away; readings before the time say nothing.
TEST(PdControllerPage, APpsRequestTheVoltageDidNotFollowIsNoted) {
    Page p;
    p.page.SetCapabilities(Entries());
    p.Select(2);
    p.Slider()->setValue(12000);
    ASSERT_EQ(p.port.Sent.size(), 1u);
    QLabel* note = p.page.PpsNote();
    p.page.ShowMeasuredVoltage(5000);
    EXPECT_TRUE(note->isHidden());  // still settling
    QTest::qWait(kPpsSettleMs + 50);
    p.page.ShowMeasuredVoltage(5000);
    EXPECT_FALSE(note->isHidden());
    EXPECT_EQ(note->text().toStdString(), PpsNotFollowedText(12000, 5000));
    p.page.ShowMeasuredVoltage(11900);
    EXPECT_TRUE(note->isHidden());
    // A fixed entry selected: no slider, no note.
    p.page.ShowMeasuredVoltage(5000);
    p.Select(0);
    EXPECT_TRUE(note->isHidden());
}

TEST(PdControllerPage, TheEntryInForceIsMarked) {
    Page p;
    p.page.SetCapabilities(Entries());
    auto marked = [&p] {
        std::vector<bool> rows;
        for (int row = 0; row < p.List()->count(); ++row) {
            const QListWidgetItem* item = p.List()->item(row);
            EXPECT_EQ(item->data(kInForceRole).toBool(), item->font().bold());
            rows.push_back(item->data(kInForceRole).toBool());
        }
        return rows;
    };
    EXPECT_EQ(marked(), (std::vector<bool>{false, false, false}));
    p.page.MarkObjectInForce(3);  // 9 V: third object, second entry (the battery is not listed)
    EXPECT_EQ(marked(), (std::vector<bool>{false, true, false}));
    p.page.MarkObjectInForce(2);  // the battery object has no entry
    EXPECT_EQ(marked(), (std::vector<bool>{false, false, false}));
    p.page.MarkObjectInForce(4);
    EXPECT_EQ(marked(), (std::vector<bool>{false, false, true}));
    // A new offer: nothing is in force until a request for it is accepted.
    p.page.SetCapabilities(Entries());
    EXPECT_EQ(marked(), (std::vector<bool>{false, false, false}));
}

TEST(PdControllerPage, DoubleClickWithTheMouseRequestsTheEntry) {
    Page p;
    p.page.resize(300, 400);
    p.page.show();
    p.page.SetCapabilities(Entries());
    const QPoint at = p.List()->visualItemRect(p.List()->item(0)).center();
    QTest::mouseClick(p.List()->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(p.List()->viewport(), Qt::LeftButton, {}, at);
    ASSERT_FALSE(p.port.Sent.empty());
    EXPECT_EQ(p.port.Sent.back(), Command(cmdRequestFixedPdo, {1, 3000}));
}

TEST(EndTimeField, EveryChangeSetsTheLinksEndTime) {
    VirtualInstrumentOptions options;
    options.StartPluggedIn = false;
    auto controller = CreateVirtualHidController(options);
    LinkEvents events;
    InstrumentLink link(*controller, events, [](InstrumentLink::Task task) { task(); });
    InstrumentLinkPort port(link);
    EndTimeField field(port);
    QLineEdit* edit = field.findChild<QLineEdit*>("edEndTime");
    ASSERT_NE(edit, nullptr);
    struct Case {
        const char* Text;
        uint32_t EndTime;
    };
    for (const Case& c :
         {Case{"1200", 1200}, Case{"abc", 500}, Case{"-5", 500}, Case{"9000", 8000}, Case{"0", 0}}) {
        edit->setText(QString::fromLatin1(c.Text));
        EXPECT_EQ(link.EndTime(), c.EndTime) << c.Text;
    }
}

}  // namespace
}  // namespace tq
