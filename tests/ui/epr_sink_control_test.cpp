// The PD controller page with an EPR offer: a request names the object's place in the offer (the EPR
// objects sit at 8 and up, past the unused SPR places), the EPR AVS slider moves in 100 mV steps over
// its own range, and what the source answered is said on the page. With the virtual EPR charger the
// 28 V entry gives 28 V.
#include <gtest/gtest.h>

#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QSlider>
#include <QTabWidget>
#include <QTest>

#include "link/report_framing.h"
#include "link/ui/pd_controller_page.h"
#include "pd/capability_entries.h"
#include "pd/request_outcome.h"
#include "tests/support/pd_session.h"
#include "tests/ui/main_window_fixture.h"
#include "tests/ui/recording_sink_port.h"

namespace tq {
namespace {

using namespace tq::testing;

struct EprPage {
    RecordingPort port;
    PdControllerPage page{port};
    EprPage() { page.SetCapabilities(EntriesOfOffer(kEprOffer)); }
    QListWidget* List() { return page.findChild<QListWidget*>("lbCapabilities"); }
    QSlider* Slider() { return page.findChild<QSlider*>("sliderPPS"); }
    QLabel* Label(const char* name) { return page.findChild<QLabel*>(name); }
    void Request(int row) {
        List()->setCurrentRow(row);
        page.lbCapabilitiesListBoxDblClick();
    }
};

TEST(EprSinkControl, ARequestNamesTheObjectsPlaceInTheOffer) {
    EprPage p;
    ASSERT_EQ(p.List()->count(), 7);  // five SPR objects, 28 V, EPR AVS; places 6 and 7 are unused
    struct Case {
        int Row;
        LinkCommand Sent;
    };
    for (const Case& c :
         {Case{0, Command(cmdRequestFixedPdo, {1, 3000})}, Case{3, Command(cmdRequestFixedPdo, {4, 5000})},
          Case{5, Command(cmdRequestFixedPdo, {8, 5000})},
          // EPR AVS 15-28 V 140 W: 5 A (the most EPR carries) at 15 V.
          Case{6, Command(cmdRequestPps, {9, 5000, 15000})}}) {
        p.Request(c.Row);
        EXPECT_EQ(p.port.Sent.back(), c.Sent) << "row " << c.Row;
    }
}

TEST(EprSinkControl, TheAvsSliderMovesIn100MillivoltStepsOverItsRange) {
    EprPage p;
    p.Request(6);
    EXPECT_EQ(p.Label("lbPPS")->text(), "AVS");
    EXPECT_EQ(p.Slider()->minimum(), 15000);
    EXPECT_EQ(p.Slider()->maximum(), 28000);
    EXPECT_EQ(p.Slider()->singleStep(), 100);
    p.Slider()->setValue(20049);
    EXPECT_EQ(p.port.Sent.back(), Command(cmdRequestPps, {9, 5000, 20000}));
    EXPECT_EQ(p.Slider()->value(), 20000);
    EXPECT_EQ(p.Label("lbPPSVoltage")->text(), "20.00V");
    // 140 W at 28 V is 5 A; at 27.9 V still 5 A (never above what EPR carries).
    p.Slider()->setValue(27951);
    EXPECT_EQ(p.port.Sent.back(), Command(cmdRequestPps, {9, 5000, 28000}));

    // The SPR AVS entry (9-20 V) is an AVS slider too; a PPS entry keeps its "PPS" label.
    p.Request(4);
    EXPECT_EQ(p.Label("lbPPS")->text(), "AVS");
    EXPECT_EQ(p.Slider()->maximum(), 20000);
}

// The capture of a request the source rejected, answered Wait, or left unanswered.
std::vector<TPdPacket> AnsweredBy(std::optional<TPdMessageType> answer) {
    Line line;
    line.Send(From::Source, TPdMessageType::SourceCapabilities, kSprOffer);
    line.After(50);
    line.Send(From::Sink, TPdMessageType::Request, {FixedRdo(2, 3000)});
    if (answer) line.After(1.5).Send(From::Source, *answer);
    return line.Record().DecodeLists.Packets;
}

TEST(EprSinkControl, RejectWaitAndNoAnswerAreSaidOnThePage) {
    struct Case {
        std::optional<TPdMessageType> Answer;
        const char* Expected;
    };
    for (const Case& c :
         {Case{TPdMessageType::Reject, "The source rejected the request for object 2 (Reject)"},
          Case{TPdMessageType::Wait, "The source answered Wait to the request for object 2"},
          Case{std::nullopt, "The source did not answer the request for object 2"}}) {
        EprPage p;
        p.Request(1);
        ASSERT_TRUE(p.page.AwaitingAnswer());
        p.page.ShowRequestAnswer(AnsweredBy(c.Answer));
        EXPECT_FALSE(p.page.AwaitingAnswer());
        EXPECT_FALSE(p.page.RequestNote()->isHidden());
        EXPECT_EQ(RequestOutcomeText(FirstRequestOutcome(AnsweredBy(c.Answer)), 2, 2)->rfind(c.Expected, 0),
                  0u);
        EXPECT_EQ(p.page.RequestNote()->text().toStdString(),
                  *RequestOutcomeText(FirstRequestOutcome(AnsweredBy(c.Answer)), 2));
    }
    // A request put in force says nothing; a later capture without a request of the page changes nothing.
    EprPage p;
    p.Request(1);
    Line line;
    Contract(line, kSprOffer, FixedRdo(2, 3000), 9000);
    p.page.ShowRequestAnswer(line.Record().DecodeLists.Packets);
    EXPECT_TRUE(p.page.RequestNote()->isHidden());
    p.page.ShowRequestAnswer(AnsweredBy(TPdMessageType::Reject));
    EXPECT_TRUE(p.page.RequestNote()->isHidden());
}

TEST(EprSinkControl, NoCaptureAfterARequestIsSaidTooOnceTheWaitIsOver) {
    EprPage p;
    p.Request(5);
    EXPECT_TRUE(p.page.AwaitingAnswer());
    EXPECT_TRUE(QTest::qWaitFor([&p] { return !p.page.AwaitingAnswer(); }, kRequestAnswerWaitMs + 5000));
    EXPECT_EQ(p.page.RequestNote()->text().toStdString(), RequestUnansweredText(8));
}

// With the virtual EPR charger on the bench: the 28 V entry gives 28 V, the EPR AVS slider moves VBUS.
TEST(EprSinkControl, TheVirtualEprChargerGivesWhatThePageAsksFor) {
    VirtualInstrumentOptions options;
    options.Profile = sim::SourceProfile::Epr;
    MainWindowFixture f(true, {}, {}, options);
    f.Window().resize(1200, 800);
    f.Window().show();
    auto* list = f.Find<QListWidget>("lbCapabilities");
    auto* voltage = f.Find<QLabel>("pnlVoltage");
    auto volts = [voltage] {
        return voltage->text().chopped(voltage->text().endsWith('V') ? 1 : 0).toDouble();
    };
    auto waitForVolts = [&](double v) {
        return QTest::qWaitFor([&] { return std::abs(volts() - v) < 0.3; }, 15000);
    };
    auto doubleClick = [list](int row) {
        const QPoint at = list->visualItemRect(list->item(row)).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
    };
    ASSERT_TRUE(QTest::qWaitFor([list] { return list->count() == 7; }, 15000)) << list->count();
    EXPECT_EQ(list->item(5)->text(), "28.00V/5.00A");
    doubleClick(5);
    EXPECT_TRUE(waitForVolts(28.0)) << voltage->text().toStdString();
    EXPECT_TRUE(QTest::qWaitFor([list] { return list->item(5)->data(kInForceRole).toBool(); }, 15000));
    auto* page = f.Window().findChild<PdControllerPage*>();
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->RequestNote()->isHidden()) << page->RequestNote()->text().toStdString();

    doubleClick(6);
    auto* slider = f.Find<QSlider>("sliderPPS");
    EXPECT_TRUE(slider->isVisible());
    EXPECT_TRUE(waitForVolts(15.0)) << voltage->text().toStdString();
    slider->setValue(22000);
    EXPECT_TRUE(waitForVolts(22.0)) << voltage->text().toStdString();
    const QString folder = qEnvironmentVariable("TQ740_SCREENSHOT_DIR");
    if (folder.isEmpty()) return;
    f.Find<QTabWidget>("spSkinPageControl2")->setCurrentWidget(f.Find("spSkinTabSheet7"));
    QTest::qWait(300);
    f.Window().grab().save(QDir(folder).filePath("epr-pd-controller-page.png"));
}

}  // namespace
}  // namespace tq
