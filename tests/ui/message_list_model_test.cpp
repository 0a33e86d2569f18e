// The message grid: the table model over the engine's rows, its cell drawing, the copy menu, and
// the fill with its neighbours (tree, vendor memo, capability list) and the click handlers.
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QPainter>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

#include "capture/capture_slots.h"
#include "capture/ui/protocol_panels.h"
#include "pd/analysis_tree.h"
#include "pd/message_rows.h"
#include "pd/message_texts.h"
#include "pd/ui/analysis_tree_model.h"
#include "pd/ui/analysis_tree_view.h"
#include "pd/ui/message_grid.h"
#include "pd/ui/message_list_model.h"
#include "pd/vendor_info.h"
#include "tests/ui/panel_packets.h"

namespace tq {
namespace {

using namespace tq::testing;

// The grid and its neighbours on two pages, as the main window holds them.
struct Panels {
    // Declared before panels, as are both pages, because members are built in declaration order
    // and panels is constructed from all three.
    CaptureSlots captures;
    QWidget analysisPage;
    QWidget vendorPage;
    ProtocolPanels panels{captures, &analysisPage, &vendorPage};

    MessageGrid* Grid() { return panels.Grid(); }
    MessageListModel* Model() { return panels.Grid()->Model(); }
    // Text of the top-level tree node in the given row, column 0.
    QString TreeTopText(int row) { return panels.Tree()->Model()->index(row, 0).data().toString(); }
};

// A Discover Identity ACK from a passive cable (SOP'): VDM header, ID Header, Cert Stat, Product, Cable.
TPdPacket DiscoverIdentityAck(int32_t start) {
    // Spans 2000 time units from start; the five data objects follow the order listed in the
    // comment above.
    return Message(start, start + 2000, DataHeader(15, 5, true),
                   {0xFF008041, 0x18000A05, 0x00000000, 0x00010000, 0x00082052});
}

// Capabilities, a request, an Apple vendor message with the firmware version, GoodCRCs and a reset.
TCaptureRecord MixedRecord() {
    // Seven packets in grid row order: 0 capabilities, 1 GoodCRC, 2 request, 3 GoodCRC, 4 vendor
    // message at 30000, 5 hard reset, 6 identity ACK at 50000.
    return RecordOf(
        {
            Message(10000, 15000, DataHeader(1, 4, true), {kFixed5V3A, kBattery, kFixed9V3A, kPps3v3To21V3A}),
            Message(15500, 16000, kGoodCrcFromSink),
            Message(20000, 22000, DataHeader(2, 1, false), {0x2102D12C}),
            Message(22500, 23000, kGoodCrcFromSource),
            Message(30000, 33000, DataHeader(15, 3, true), {0x05AC0202, 0x2E332E31, 0x00000034}),
            HardReset(40000, 41000),
            DiscoverIdentityAck(50000),
        },
        {5000, 5010, 5020, 5030});
}

// Checks that every cell shows the engine's text and that column 1 carries the row's colour code
// under the custom role.
void ExpectModelShowsRows(MessageListModel& model, const std::vector<TMessageRow>& rows) {
    ASSERT_EQ(model.rowCount(), static_cast<int>(rows.size()));
    ASSERT_EQ(model.columnCount(), kMessageColumnCount);
    for (size_t r = 0; r < rows.size(); ++r) {
        for (int c = 0; c < kMessageColumnCount; ++c) {
            EXPECT_EQ(model.index(static_cast<int>(r), c).data().toString().toStdString(), rows[r].Texts[c])
                << "row " << r << " column " << c;
        }
        EXPECT_EQ(model.index(static_cast<int>(r), 1).data(MessageListModel::ColourCodeRole).toInt(),
                  rows[r].ColourCode);
    }
}

TEST(MessageListModel, ShowsTheEngineRowsOfARealCaptureUnderTheModelTester) {
    Panels p;
    // Fatal mode aborts the test at the first breach of the model contract during any later reset
    // or fill.
    QAbstractItemModelTester tester(p.Model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    // Before any fill the header already comes from the title table.
    EXPECT_EQ(p.Model()->headerData(0, Qt::Horizontal).toString(),
              QString::fromStdString(Pick(kMessageTitleTexts[0])));  // before any fill

    ASSERT_TRUE(p.captures.StoreCapture(LoadCapture("negotiation-20v"), true).Accepted);
    // Storing a second capture puts it in slot 0 and moves the first one to slot 1, so slot 1
    // holds the 20 V negotiation.
    ASSERT_TRUE(p.captures.StoreCapture(LoadCapture("hard-reset"), true).Accepted);  // now in slot 0
    p.panels.FillMessageList(1, 0);
    ExpectModelShowsRows(*p.Model(),
                         BuildMessageRows(p.captures[1].DecodeLists.Packets, p.captures[1].VbusSamples));
    const TRowTexts titles = SlotListTitles(1);
    for (int c = 0; c < kMessageColumnCount; ++c)
        EXPECT_EQ(p.Model()->headerData(c, Qt::Horizontal).toString().toStdString(), titles[c]);
    // Slot n is titled CH n+1: slot 1 shows "CH2", and slot 3 shows "CH4" in a later test.
    EXPECT_EQ(p.Model()->headerData(0, Qt::Horizontal).toString(), "CH2");

    p.panels.FillMessageList(0, 0);
    ExpectModelShowsRows(*p.Model(),
                         BuildMessageRows(p.captures[0].DecodeLists.Packets, p.captures[0].VbusSamples));
    // The second fill switches the shown slot to 0.
    EXPECT_EQ(p.panels.ShownSlot(), 0);
}

TEST(MessageListModel, RowColoursAlignmentAndColumnZeroLeftToTheGrid) {
    Panels p;
    p.captures[2] = MixedRecord();
    p.panels.FillMessageList(2, 0);
    MessageListModel& model = *p.Model();
    const QColor blue(0, 0, 0xFF), green(0, 0x80, 0), grey(0xA0, 0xA0, 0xA0), black(0, 0, 0);
    struct Case {
        int Row;
        QColor Colour;
    };
    // Green for capabilities, grey for each GoodCRC, blue for the request and black for the reset;
    // rows 4 and 6 are not checked here.
    for (const Case& c : {Case{0, green}, Case{1, grey}, Case{2, blue}, Case{3, grey}, Case{5, black}}) {
        // Column 0 has no foreground role, so the grid draws it with its own default colour.
        EXPECT_FALSE(model.index(c.Row, 0).data(Qt::ForegroundRole).isValid());
        for (int column = 1; column < kMessageColumnCount; ++column)
            EXPECT_EQ(model.index(c.Row, column).data(Qt::ForegroundRole).value<QColor>(), c.Colour) << c.Row;
    }
    for (int column = 0; column < kMessageColumnCount; ++column) {
        const auto alignment = model.index(0, column).data(Qt::TextAlignmentRole).value<Qt::Alignment>();
        // Only columns 4 to 6 are right-aligned.
        EXPECT_EQ(alignment.testFlag(Qt::AlignRight), column >= 4 && column <= 6) << column;
    }
}

TEST(MessageGrid, DesignedColumnWidthsFontAndNoRowHeader) {
    Panels p;
    MessageGrid* grid = p.Grid();
    EXPECT_EQ(grid->objectName(), "sgCommandList");
    for (int c = 0; c < kMessageColumnCount; ++c) EXPECT_EQ(grid->columnWidth(c), kMessageColumnWidths[c]);
    EXPECT_EQ(grid->font().pixelSize(), 15);
    EXPECT_GE(grid->verticalHeader()->defaultSectionSize(), 16);
    EXPECT_TRUE(grid->verticalHeader()->isHidden());
    EXPECT_EQ(grid->selectionBehavior(), QAbstractItemView::SelectRows);
}

// Pixels of one painted cell: the darkest one (the text's own colour, away from antialiased
// edges), how many differ from the background, and where the ink is.
struct CellInk {
    // Starts at white so any darker pixel replaces it; a blank cell keeps white.
    QColor Darkest = Qt::white;
    int Inked = 0;
    // Sentinels that any inked pixel replaces; a blank cell keeps them unchanged.
    int LeftmostInk = 1 << 30;
    int RightmostInk = -1;
};

// A tolerance of 40 per channel absorbs the blending of antialiased text with the background.
bool Near(const QColor& a, const QColor& b) {
    return std::abs(a.red() - b.red()) < 40 && std::abs(a.green() - b.green()) < 40 &&
           std::abs(a.blue() - b.blue()) < 40;
}

// Paints one cell through the grid's own delegate into a white image as wide as the column and 18
// pixels high, then measures its ink.
CellInk PaintCell(MessageGrid* grid, int row, int column, bool selected) {
    const QRect rect(0, 0, grid->columnWidth(column), 18);
    QImage image(rect.size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    QStyleOptionViewItem option;
    option.initFrom(grid);
    option.rect = rect;
    option.font = grid->font();
    // Base is set to white to match the fill, so unpainted pixels equal the background.
    option.palette.setColor(QPalette::Base, Qt::white);
    option.state = QStyle::State_Enabled | (selected ? QStyle::State_Selected : QStyle::State_None);
    {
        QPainter painter(&image);
        grid->itemDelegate()->paint(&painter, option, grid->model()->index(row, column));
    }
    // The background is taken from the bottom-right pixel, which the test expects to hold no text.
    const QRgb background = image.pixel(rect.width() - 1, rect.height() - 1);
    CellInk ink;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            if (pixel == background) continue;
            ++ink.Inked;
            ink.LeftmostInk = std::min(ink.LeftmostInk, x);
            ink.RightmostInk = std::max(ink.RightmostInk, x);
            // Darkness is judged by the sum of the three channels.
            if (qRed(pixel) + qGreen(pixel) + qBlue(pixel) <
                ink.Darkest.red() + ink.Darkest.green() + ink.Darkest.blue())
                ink.Darkest = QColor(pixel);
        }
    }
    return ink;
}

TEST(MessageGrid, CellsAreDrawnInTheRowColourBoldWhenSelectedTimesOnTheRight) {
    Panels p;
    p.captures[0] = MixedRecord();
    p.panels.FillMessageList(0, 0);
    MessageGrid* grid = p.Grid();
    // Row 2, column 2 is the request's type cell.
    const CellInk normal = PaintCell(grid, 2, 2, false);  // "Request" from the sink
    const CellInk bold = PaintCell(grid, 2, 2, true);
    EXPECT_TRUE(Near(normal.Darkest, QColor(0, 0, 0xFF))) << normal.Darkest.name().toStdString();
    EXPECT_TRUE(Near(bold.Darkest, QColor(0, 0, 0xFF))) << bold.Darkest.name().toStdString();
    // Bold must ink over 10% more pixels: with 200 normal pixels, integer 200*11/10 = 220, so bold
    // needs at least 221.
    EXPECT_GT(bold.Inked, normal.Inked * 11 / 10);  // bold strokes are wider
    const CellInk source = PaintCell(grid, 0, 3, false);
    EXPECT_TRUE(Near(source.Darkest, QColor(0, 0x80, 0))) << source.Darkest.name().toStdString();
    const CellInk goodCrc = PaintCell(grid, 1, 3, false);
    EXPECT_TRUE(Near(goodCrc.Darkest, QColor(0xA0, 0xA0, 0xA0))) << goodCrc.Darkest.name().toStdString();
    // The text starts 2 to 4 pixels from the left edge of the cell.
    EXPECT_GE(normal.LeftmostInk, 2);
    EXPECT_LE(normal.LeftmostInk, 4);
    // The time column is right-aligned, the hex column starts at the left.
    EXPECT_GE(PaintCell(grid, 0, 5, false).RightmostInk, grid->columnWidth(5) - 4);
    EXPECT_LE(PaintCell(grid, 0, 7, false).LeftmostInk, 12);
}

// A text wider than its cell ends in "…" and fits; one that fits is drawn whole.
TEST(MessageGrid, CellTextIsElidedOnlyWhereItDoesNotFit) {
    Panels p;
    const QFontMetrics metrics(p.Grid()->font());
    struct Case {
        const char* Text;
        int Column;
        bool Cut;
    };
    const Case cases[] = {
        {"EPR Request", 2, true},  // the type column holds 75 pixels
        {"Request", 2, false},
        {"5V max 3.00A, 9V max 3.00A, PPS 3.3-21V max 3.00A", 3, true},
        {"请求", 2, false},
    };
    for (const Case& c : cases) {
        const QString text = QString::fromUtf8(c.Text);
        // The usable width is two pixels less than the designed column width.
        const int width = kMessageColumnWidths[static_cast<size_t>(c.Column)] - 2;
        const QString drawn = CellTextFitting(text, metrics, width);
        EXPECT_LE(metrics.horizontalAdvance(drawn), width) << c.Text;
        if (c.Cut) {
            // U+2026 is the single-character ellipsis.
            EXPECT_TRUE(drawn.endsWith(QChar(0x2026))) << drawn.toStdString();
            // What remains before the ellipsis is a prefix of the original text.
            EXPECT_TRUE(text.startsWith(drawn.chopped(1))) << drawn.toStdString();
        } else {
            EXPECT_EQ(drawn, text);
        }
    }
}

TEST(MessageGrid, CopyMenusPutTheEngineTextsOnTheClipboardByteForByte) {
    Panels p;
    ASSERT_TRUE(p.captures.StoreCapture(LoadCapture("negotiation-20v"), true).Accepted);
    p.panels.FillMessageList(0, 0);
    auto* copyAll = p.Grid()->findChild<QAction*>("MenuItem3");
    auto* copyValid = p.Grid()->findChild<QAction*>("GoodCRC1");
    ASSERT_TRUE(copyAll && copyValid);
    EXPECT_EQ(copyAll->text(), "复制全部内容");
    EXPECT_EQ(copyValid->text(), "复制有效内容(不含GoodCRC)");
    // Built from the same packets, analysis and samples as the grid, so it is the engine's
    // reference text for the clipboard.
    const TMessageList list = BuildMessageList(p.captures[0].DecodeLists.Packets, p.captures[0].Analysis,
                                               p.captures[0].VbusSamples, 0, 0);

    copyAll->trigger();
    // Compared as UTF-8 bytes, so any change in line endings or characters fails.
    const QByteArray all = QGuiApplication::clipboard()->text().toUtf8();
    EXPECT_EQ(std::string(all.constData(), static_cast<size_t>(all.size())), CopyAllText(list));
    copyValid->trigger();
    const QByteArray valid = QGuiApplication::clipboard()->text().toUtf8();
    EXPECT_EQ(std::string(valid.constData(), static_cast<size_t>(valid.size())), CopyValidText(list));
    // The valid copy leaves out the GoodCRC rows, so it is shorter.
    EXPECT_LT(valid.size(), all.size());
    // The full copy opens with the channel title of slot 0.
    EXPECT_TRUE(all.startsWith("CH1 "));
}

TEST(ProtocolPanels, FillSelectsThePacketShowsItAndRefillsTheNeighbours) {
    Panels p;
    p.captures[4] = MixedRecord();
    QSignalSpy capabilities(&p.panels, &ProtocolPanels::CapabilitiesRefilled);
    p.panels.FillMessageList(4, 2);
    // Packet 2 appears in grid row 3, since grid rows count from the title row; an empty slot
    // leaves the current row at 0.
    EXPECT_EQ(p.Grid()->CurrentGridRow(), 3);
    EXPECT_EQ(p.TreeTopText(0).toStdString(),
              BuildAnalysisTree(p.captures[4].DecodeLists.Packets[2]).Nodes[0].Text);

    const auto lines = BuildVendorInfoLines(p.captures[4].DecodeLists.Packets);
    // Only the vendor message at 30000 yields a vendor line.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(p.panels.VendorMemo()->toPlainText().toStdString(), lines[0]);

    ASSERT_EQ(capabilities.count(), 1);
    // The signal carries the entries as a vector inside a QVariant.
    const auto entries = capabilities[0][0].value<std::vector<TCapabilityEntry>>();
    ASSERT_EQ(entries.size(), 3u);  // the battery object is not listed
    EXPECT_TRUE(entries[2].IsPps);

    // An empty slot: the title row only, the tree and the memo empty, the capability list kept.
    p.panels.FillMessageList(3, 0);
    EXPECT_EQ(p.Model()->rowCount(), 0);
    EXPECT_EQ(p.Model()->headerData(0, Qt::Horizontal).toString(), "CH4");
    EXPECT_EQ(p.panels.Tree()->Model()->rowCount(), 0);
    EXPECT_TRUE(p.panels.VendorMemo()->toPlainText().isEmpty());
    // Filling an empty slot emits no capability signal, so the previous list stays.
    EXPECT_EQ(capabilities.count(), 1);
    EXPECT_EQ(p.Grid()->CurrentGridRow(), 0);
}

TEST(ProtocolPanels, ClickShowsThePacketAndDoubleClickScrollsTheWaveformToIt) {
    Panels p;
    // The page is sized and shown so visualRect returns on-screen positions for the clicks.
    p.analysisPage.resize(1000, 400);
    p.analysisPage.show();
    p.captures[0] = MixedRecord();
    p.panels.FillMessageList(0, 0);
    QSignalSpy scroll(&p.panels, &ProtocolPanels::ScrollWaveformTo);
    QSignalSpy identity(&p.panels, &ProtocolPanels::IdentityShown);
    MessageGrid* grid = p.Grid();
    // Clicks the centre of column 2 in the given model row.
    auto clickRow = [grid](int modelRow) {
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                          grid->visualRect(grid->model()->index(modelRow, 2)).center());
    };

    clickRow(2);
    EXPECT_EQ(p.TreeTopText(0).toStdString(),
              BuildAnalysisTree(p.captures[0].DecodeLists.Packets[2]).Nodes[0].Text);
    // A single click shows the packet but does not scroll the waveform.
    EXPECT_EQ(scroll.count(), 0);

    // The Discover Identity ACK opens the e-Marker window each time it is shown, also when its
    // row is clicked again.
    clickRow(6);
    // The second click on the same row emits the identity signal again instead of being ignored.
    clickRow(6);
    EXPECT_EQ(identity.count(), 2);

    // A click on the reset row empties the tree.
    clickRow(5);
    // The reset packet has no tree, so the tree model ends up with no rows.
    EXPECT_EQ(p.panels.Tree()->Model()->rowCount(), 0);

    // A double-click is a click followed by the double-click event.
    const QPoint row4 = grid->visualRect(grid->model()->index(4, 2)).center();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, row4);
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, row4);
    ASSERT_GE(scroll.count(), 1);
    // 30000 is the start time of packet 4, the vendor message, in MixedRecord.
    EXPECT_EQ(scroll.last()[0].toInt(), 30000);
    EXPECT_EQ(p.TreeTopText(0).toStdString(),
              BuildAnalysisTree(p.captures[0].DecodeLists.Packets[4]).Nodes[0].Text);
}

}  // namespace
}  // namespace tq
