// An EPR charger's session as the windows show it: the message list names its messages, the check
// tab gives the EPR AVS contract in force, the capability list marks the EPR AVS object, the full
// decode points the EPR request at it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QTabWidget>
#include <QTest>
#include <QTreeView>

#include "app/ui/main_window.h"
#include "capture/ui/protocol_panels.h"
#include "checker/ui/check_list_model.h"
#include "checker/ui/check_panel.h"
#include "pd/message_rows.h"
#include "pd/message_texts.h"
#include "pd/ui/full_decode_view.h"
#include "pd/ui/message_grid.h"
#include "tests/support/pd_session.h"
#include "tests/ui/main_window_fixture.h"

namespace tq {
namespace {

// Where TQ740_SCREENSHOT_DIR names a folder, the picture goes there for a person to look at.
void SaveScreenshot(QWidget& widget, const char* name) {
    const QString folder = qEnvironmentVariable("TQ740_SCREENSHOT_DIR");
    if (folder.isEmpty()) return;
    widget.grab().save(QDir(folder).filePath(QString::fromLatin1(name)));
}

int RowOf(const std::vector<TPdPacket>& packets, TPdMessageType type) {
    for (size_t i = 0; i < packets.size(); ++i)
        if (packets[i].Is(type)) return int(i) + 1;
    return -1;
}

TEST(EprSessionView, ListCheckTabCapabilitiesAndFullDecode) {
    testing::MainWindowFixture fixture;
    TfmMain& window = fixture.Window();
    ASSERT_TRUE(window.StoreCapture(testing::EprStored({})));
    window.resize(1400, 950);
    window.show();

    // The message list: the EPR request row, named and described by its object.
    const std::vector<TPdPacket>& packets = window.Slots()[0].DecodeLists.Packets;
    const int requestRow = RowOf(packets, TPdMessageType::EprRequest);
    ASSERT_GT(requestRow, 0);
    const TMessageList list = BuildMessageList(packets, window.Slots()[0].Analysis,
                                               window.Slots()[0].VbusSamples, 0, requestRow - 1);
    EXPECT_EQ(list.Rows[size_t(requestRow - 1)].Texts[2], "EPR Request");
    EXPECT_EQ(list.Rows[size_t(requestRow - 1)].Texts[3],
              PickFilled(kAdjustableRequestText, {"AVS", "9", "28.00", "5.00"}));
    // A click on the row, as the user makes it: the full decode reads the EPR request against the
    // EPR offer, and the object it points at (with its copy) is there.
    MessageGrid* grid = window.Protocol()->Grid();
    QApplication::processEvents();  // the window's layout, before the row is looked for
    const QModelIndex requestIndex = grid->model()->index(requestRow - 1, 2);
    grid->scrollTo(requestIndex);
    const QRect rowRect = grid->visualRect(requestIndex);
    ASSERT_TRUE(grid->viewport()->rect().contains(rowRect.center()));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, rowRect.center());
    window.Protocol()->TreeTabs()->setCurrentWidget(window.Protocol()->FullDecode());
    FullDecodeView* decode = window.Protocol()->FullDecode();
    ASSERT_GT(decode->topLevelItemCount(), 0);
    EXPECT_EQ(decode->topLevelItem(0)->text(1).toStdString(), "EPR_Request");
    EXPECT_TRUE(decode->CopyText().contains(QStringLiteral("EPR AVS")));
    // Long field names do not push the values out of the narrow pane.
    EXPECT_LT(decode->columnViewportPosition(2), decode->viewport()->width());
    SaveScreenshot(window, "epr-list-and-full-decode.png");

    // The capability list: seven entries, the EPR AVS object marked in force.
    auto* capabilities = fixture.Find<QListWidget>("lbCapabilities");
    ASSERT_NE(capabilities, nullptr);
    ASSERT_EQ(capabilities->count(), 7);
    EXPECT_EQ(capabilities->item(6)->text().toStdString(), "15.00-28.00V/5.00A");
    EXPECT_TRUE(capabilities->item(6)->font().bold());
    EXPECT_FALSE(capabilities->item(3)->font().bold());
    SaveScreenshot(*capabilities->parentWidget(), "epr-capability-list.png");

    // The check tab: the EPR AVS contract in force, nothing wrong.
    auto* pages = fixture.Find<QTabWidget>("spSkinPageControl1");
    ASSERT_NE(pages, nullptr);
    pages->setCurrentIndex(pages->indexOf(fixture.Find("spSkinTabSheet1")) + 1);
    const std::string verdict = window.Checks()->Verdict()->text().toStdString();
    EXPECT_NE(verdict.find("EPR AVS 28.00V 5.00A"), std::string::npos) << verdict;
    EXPECT_EQ(window.Checks()->Model()->rowCount(), 0);
    SaveScreenshot(window, "epr-check-tab.png");
}

// The request's GoodCRC and the source's Accept were lost by the capture; the sink's GoodCRC for the
// Accept and the PS_RDY after it prove both arrived. The check tab, the message list and the PD page
// all name the 9 V object as the contract in force.
TEST(LostAcceptView, CheckTabListAndPdPageAgreeOnTheContract) {
    using testing::Fixed;
    using testing::From;
    using T = TPdMessageType;
    testing::Line line;
    line.Send(From::Source, T::SourceCapabilities,
              {Fixed(5000, 3000), Fixed(9000, 3000), Fixed(15000, 3000), Fixed(20000, 3250)});
    line.After(2).Send(From::Sink, T::Request, {testing::FixedRdo(2, 3000)}, false);
    line.After(0.2).GoodCrc(From::Sink, 1);
    line.After(30).Vbus(9000).After(257).Send(From::Source, T::PsRdy, {}, true, 2);
    line.After(100);

    testing::MainWindowFixture fixture;
    TfmMain& window = fixture.Window();
    ASSERT_TRUE(window.StoreCapture(line.Stored()));
    window.show();
    QApplication::processEvents();

    const TCaptureRecord& record = window.Slots()[0];
    ASSERT_NE(record.Analysis.FinalContract(), nullptr);
    EXPECT_EQ(record.Analysis.FinalContract()->Contract.Request.Position, 2);
    const TMessageList list =
        BuildMessageList(record.DecodeLists.Packets, record.Analysis, record.VbusSamples, 0, 0);
    EXPECT_EQ(list.ObjectInForce, std::optional<int>(2));

    auto* capabilities = fixture.Find<QListWidget>("lbCapabilities");
    ASSERT_NE(capabilities, nullptr);
    ASSERT_EQ(capabilities->count(), 4);
    for (int row = 0; row < 4; ++row) EXPECT_EQ(capabilities->item(row)->font().bold(), row == 1) << row;

    const std::string verdict = window.Checks()->Verdict()->text().toStdString();
    EXPECT_NE(verdict.find("9.0V 3.00A"), std::string::npos) << verdict;
    EXPECT_EQ(verdict.find("未见到合约"), std::string::npos) << verdict;
    for (int row = 0; row < window.Checks()->Model()->rowCount(); ++row) {
        const QString text =
            window.Checks()->Model()->index(row, CheckListModel::TextColumn).data().toString();
        EXPECT_FALSE(text.contains(QStringLiteral("没有收到GoodCRC"))) << text.toStdString();
    }
}

}  // namespace
}  // namespace tq
