// The window side of the instrument link: connection status, live readings, gauges, debug lines
// and received capture blocks.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "capture/bmc_encoder.h"
#include "link/connection_status.h"
#include "link/trace_decoder.h"
#include "tests/ui/main_window_fixture.h"
#include "tests/ui/modal_answer.h"

namespace tq {
namespace {

using testing::MainWindowFixture;
using testing::TextColour;

const QColor kGreen(0x00, 0x80, 0x00);
const QColor kRed(0xFF, 0x00, 0x00);

TEST(MainWindowLink, StatusPanelTextAndColourForEachState) {
    struct Case {
        ConnectionState State;
        QString Text;
        QColor Colour;
    };
    MainWindowFixture f;
    auto* status = f.Find<QLabel>("spSkinStatusPanel2");
    // In the build's language: the texts' own table is held by StatusTextsOfTheOtherLanguages.
    auto text = [](ConnectionState state) { return QString::fromStdString(ConnectionStatusText(state)); };
    EXPECT_EQ(status->text(), text(ConnectionState::NotConnected));  // before the link reports anything
    EXPECT_EQ(TextColour(status), kRed);
    for (const Case& c : {Case{ConnectionState::Connected, text(ConnectionState::Connected), kGreen},
                          Case{ConnectionState::InUse, text(ConnectionState::InUse), kRed},
                          Case{ConnectionState::NotConnected, text(ConnectionState::NotConnected), kRed}}) {
        f.Window().ShowConnectionState(c.State);
        EXPECT_EQ(status->text(), c.Text);
        EXPECT_EQ(TextColour(status), c.Colour) << c.Text.toStdString();
        EXPECT_EQ(status->font().bold(), true);
        EXPECT_EQ(status->font().pixelSize(), 14);
    }
}

TEST(MainWindowLink, StatusTextsOfTheOtherLanguages) {
    EXPECT_EQ(ConnectionStatusText(ConnectionState::Connected, 1), "TQ-740已連接");
    EXPECT_EQ(ConnectionStatusText(ConnectionState::NotConnected, 1), "TQ-740未連接");
    EXPECT_EQ(ConnectionStatusText(ConnectionState::InUse, 1), "儀器已被佔用");
    EXPECT_EQ(ConnectionStatusText(ConnectionState::Connected, 2), "TQ-740 Online");
    EXPECT_EQ(ConnectionStatusText(ConnectionState::NotConnected, 2), "TQ-740 Offline");
    EXPECT_EQ(ConnectionStatusText(ConnectionState::InUse, 2), "Device already in using");
}

struct ReadingsCase {
    LiveReadingValues Readings;
    std::array<QString, 7> Texts;  // VBUS, current, power, D+, D-, CC1, CC2
};

TEST(MainWindowLink, ReadingPanelsShowLiveReadings) {
    const std::vector<ReadingsCase> cases = {
        {{600, 0, 5000, 1500, 1680, 0},
         {"5.000V", "1.500A", "7.5W", "D+:0.60V", "D-:0.00V", "CC1:1.68V", "CC2:0.00V"}},
        // A reverse current shows its sign, and the power with it; halves round away from zero.
        {{0, 3305, 5000, -250, 0, 415},
         {"5.000V", "-0.250A", "-1.3W", "D+:0.00V", "D-:3.31V", "CC1:0.00V", "CC2:0.42V"}},
        {{0, 0, 20123, 3251, 0, 0},
         {"20.123V", "3.251A", "65.4W", "D+:0.00V", "D-:0.00V", "CC1:0.00V", "CC2:0.00V"}},
    };
    const char* names[] = {"pnlVoltage", "pnlCurrent", "pnlPower", "pnlVdp", "pnlVdm", "pnlVcc1", "pnlVcc2"};
    const QColor colours[] = {QColor(0xFF, 0xFF, 0x00), Qt::white,          QColor(0xFF, 0x7F, 0x27),
                              QColor(0, 0xFF, 0),       QColor(0, 0xFF, 0), QColor(0, 0xFF, 0xFF),
                              QColor(0, 0xFF, 0xFF)};
    MainWindowFixture f;
    for (const ReadingsCase& c : cases) {
        f.Window().ShowLiveReadings(c.Readings);
        for (int i = 0; i < 7; ++i) {
            auto* panel = f.Find<QLabel>(names[i]);
            EXPECT_EQ(panel->text(), c.Texts[i]) << names[i];
            EXPECT_EQ(TextColour(panel), colours[i]) << names[i];
        }
    }
    // Losing the instrument empties the panels.
    f.Window().ShowConnectionState(ConnectionState::NotConnected);
    for (const char* name : names) EXPECT_TRUE(f.Find<QLabel>(name)->text().isEmpty()) << name;
}

TEST(MainWindowLink, GaugesAndDebugLines) {
    MainWindowFixture f;
    f.Window().SetCaptureGauge(0, 1234);
    f.Window().SetCaptureGauge(1, 250000);  // a capture longer than the gauge shows it full
    f.Window().SetCaptureGauge(2, 99);      // no such CC line
    EXPECT_EQ(f.Find<QProgressBar>("GaugeCC1")->value(), 1234);
    EXPECT_EQ(f.Find<QProgressBar>("GaugeCC2")->value(), 200000);

    f.Window().AddDebugLine("Tag = 0  CC = 1   End = 1 Size = 52");
    f.Window().AddDebugLine("second");
    EXPECT_EQ(f.Find<QPlainTextEdit>("Memo1")->toPlainText(), "Tag = 0  CC = 1   End = 1 Size = 52\nsecond");
}

// A reassembled block as the link hands it over: 4 unused bytes, then the coded records.
std::vector<uint8_t> BlockOf(const std::vector<uint8_t>& raw) {
    std::vector<uint8_t> block(4 + raw.size(), 0xAA);
    std::copy(raw.begin(), raw.end(), block.begin() + 4);
    return block;
}

TEST(MainWindowLink, ReceivedBlocksFollowTheReceiveSwitch) {
    MainWindowFixture f;
    // Settings-page switches: keep the block as it is, also without decoded packets.
    auto* filter = new QCheckBox(&f.Window());
    filter->setObjectName("cbFliter");
    auto* valid = new QCheckBox(&f.Window());
    valid->setObjectName("cbValidWave");

    CaptureBuilder builder;
    builder.SetVbus(5000);
    builder.AddIdle(30000);
    std::vector<uint8_t> raw = builder.RawData();
    ASSERT_GE(raw.size(), 10u);
    std::vector<uint8_t> block = BlockOf(raw);
    const std::vector<uint8_t> lastPayload = {1, 0, 1, 0};  // CC2, tag 0, last, line low
    QSignalSpy stored(&f.Window(), &TfmMain::CaptureStored);

    f.Find<QToolButton>("ToolButton10")->click();  // switch up: blocks are dropped
    ASSERT_FALSE(f.Window().IsReceiving());
    f.Window().ReceiveCaptureBlock(block, lastPayload);
    EXPECT_EQ(stored.count(), 0);
    EXPECT_TRUE(f.Window().Slots()[0].IsEmpty());
    EXPECT_EQ(f.Window().History().Count(), 0u);

    f.Find<QToolButton>("ToolButton10")->click();
    f.Window().ReceiveCaptureBlock(block, lastPayload);
    ASSERT_EQ(stored.count(), 1);
    EXPECT_EQ(stored[0][0].toInt(), 0);
    const TCaptureRecord& slot = f.Window().Slots()[0];
    EXPECT_EQ(slot.Header.CcLine, 1);
    EXPECT_EQ(slot.Header.StartLevel, 1);  // the level before the first transition, inverted
    EXPECT_EQ(slot.RawData, raw);
    ASSERT_EQ(f.Window().History().Count(), 1u);
    EXPECT_EQ(f.Window().History()[0].RawData, raw);

    // Fewer than 10 coded bytes: dropped silently.
    f.Window().ReceiveCaptureBlock(BlockOf({1, 2, 3}), lastPayload);
    EXPECT_EQ(stored.count(), 1);
    EXPECT_EQ(f.Window().History().Count(), 1u);
}

// The virtual instrument end to end: connected in green, changing readings, and the negotiation it
// records at power-up decoded in band 0 and kept in the history.
TEST(MainWindowLink, VirtualInstrumentConnectsAndDeliversANegotiation) {
    MainWindowFixture f(/*simulate=*/true);
    QSignalSpy stored(&f.Window(), &TfmMain::CaptureStored);
    auto* status = f.Find<QLabel>("spSkinStatusPanel2");
    auto* voltage = f.Find<QLabel>("pnlVoltage");
    QTRY_COMPARE_WITH_TIMEOUT(status->text(), QString("TQ-740已连接"), 10000);
    EXPECT_EQ(TextColour(status), kGreen);
    QTRY_VERIFY_WITH_TIMEOUT(voltage->text().endsWith("V"), 10000);

    ASSERT_TRUE(stored.wait(15000));
    const TCaptureRecord& band0 = f.Window().Slots()[0];
    ASSERT_FALSE(band0.DecodeLists.Packets.empty());
    EXPECT_EQ(band0.DecodeLists.Packets.front().TypeName, "Source Cap");
    EXPECT_FALSE(band0.DecodeLists.Bits.empty());
    EXPECT_FALSE(band0.DecodeLists.Symbols.empty());
    EXPECT_GE(f.Window().History().Count(), 1u);
    EXPECT_FALSE(f.Find<QPlainTextEdit>("Memo1")->toPlainText().isEmpty());  // the fragments' lines
}

// Every copy has a virtual instrument of its own: two at once are both connected, neither sees the
// other's as in use.
TEST(MainWindowLink, TwoVirtualInstrumentsAreNotInUseByEachOther) {
    MainWindowFixture first(/*simulate=*/true);
    MainWindowFixture second(/*simulate=*/true);
    for (MainWindowFixture* f : {&first, &second}) {
        auto* status = f->Find<QLabel>("spSkinStatusPanel2");
        QTRY_COMPARE_WITH_TIMEOUT(status->text(), QString("TQ-740已连接"), 10000);
    }
}

// tq740 --trace: the window's link records what passes, and the trace reads back as the session.
TEST(MainWindowLink, TraceRecordsTheVirtualInstrumentsNegotiation) {
    QTemporaryDir dir;
    const std::string path = (dir.path() + "/window.trace").toStdString();
    std::string error;
    std::shared_ptr<LinkTrace> trace = LinkTrace::Open(path, &error);
    ASSERT_TRUE(trace) << error;
    {
        MainWindowFixture f(/*simulate=*/true, trace);
        QSignalSpy stored(&f.Window(), &TfmMain::CaptureStored);
        ASSERT_TRUE(stored.wait(15000));
    }
    trace->Close();
    std::ifstream in(path);
    std::ostringstream out;
    const TraceSummary summary = DecodeTrace(in, out);
    EXPECT_GE(summary.Captures, 1u);
    EXPECT_GT(summary.Blocks, 10u);
    EXPECT_EQ(summary.FramingProblems, 0u);
    EXPECT_EQ(summary.BadChecksums, 0u);
    EXPECT_NE(out.str().find("Source Cap"), std::string::npos);
}

// A fault while the window handles an instrument event is told in a message; it does not cross Qt's
// event loop, and the events after it are handled.
TEST(MainWindowLink, AFaultInAnInstrumentEventIsToldAndTheNextEventRuns) {
    testing::MainWindowFixture fixture;
    testing::ModalAnswerer answerer;
    fixture.Window().RunLinkTask([] { throw std::runtime_error("reply cut short"); });
    ASSERT_TRUE(QTest::qWaitFor([&answerer] { return !answerer.Texts.isEmpty(); }, 5000));
    EXPECT_TRUE(answerer.Texts.front().endsWith(QStringLiteral("reply cut short")))
        << answerer.Texts.front().toStdString();
    bool ran = false;
    fixture.Window().RunLinkTask([&ran] { ran = true; });
    EXPECT_TRUE(ran);
}

}  // namespace
}  // namespace tq
