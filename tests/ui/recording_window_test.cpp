// Other analysers' recordings opened in the window, and the grid's exports.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileDialog>

#include "capture/bmc_encoder.h"
#include "capture/capture_record.h"
#include "capture/ui/protocol_panels.h"
#include "capture/ui/waveform_view.h"
#include "checker/checker.h"
#include "checker/ui/check_list_model.h"
#include "checker/ui/check_panel.h"
#include "files/capture_file.h"
#include "files/ui/history_panel.h"
#include "interchange/pcapng_export.h"
#include "misc/text.h"
#include "pd/message_rows.h"
#include "pd/ui/message_grid.h"
#include "pd/ui/message_list_model.h"
#include "tests/support/recording_writer.h"
#include "tests/ui/main_window_fixture.h"
#include "tests/ui/modal_answer.h"

namespace tq {
namespace {

using testing::MainWindowFixture;
using testing::ModalAnswerer;

// A source's capabilities and a request, once every 101 s: each burst becomes a capture of its own.
testing::SampledRecording BurstsEvery101Seconds(int bursts) {
    // The builder lays out a source's capabilities and a request with idle time around them; the
    // stored capture becomes a record whose edge times serve as the pattern that every burst
    // repeats.
    CaptureBuilder builder(3, 1.0);
    builder.AddIdle(1000);
    builder.AddMessage({0, 0x11A1, {0x0A01912C}});
    builder.AddIdle(600);
    builder.AddMessage({0, 0x1082, {0x1304B12C}});
    builder.AddIdle(1000);
    TCaptureRecord burst = BuildCaptureRecord(builder.Stored(0));
    std::vector<int64_t> edges = testing::EdgesOfCapture(burst.EdgeTimes);
    // An odd count of edges would leave the line at the other level after a burst; one more edge
    // just before the capture's end evens the count, so each copy of the burst starts from the
    // same level.
    if (edges.size() % 2 != 0) edges.push_back(burst.Duration() - 1);
    testing::RecordedLine line{"CC2", 0, {}};
    // The spacing is a 64-bit constant, so b * kSpacing is computed in 64 bits: burst 2 starts
    // 2,020,000,000 ticks after burst 0, and 12 bursts span 12,120,000,000 ticks, beyond any
    // 32-bit value.
    constexpr int64_t kSpacing = 1'010'000'000;
    for (int b = 0; b < bursts; ++b) {
        for (int64_t edge : edges) line.EdgeTicks.push_back(edge + b * kSpacing);
    }
    // The recording's length is exactly bursts spacings, so the last burst and its idle tail fall
    // inside it.
    return {12'000'000, bursts * kSpacing, {line}};
}

TEST(RecordingWindow, PartsFillTheSlotsInOrderAndMoreThanTenAreTold) {
    MainWindowFixture f;
    const QString path = f.DataFolder() + "/bursts.vcd";
    testing::WriteVcd(path.toStdString(), BurstsEvery101Seconds(12));
    // The answerer is created before the file is opened, so its timer is already running when the
    // box appears, and it answers Ok.
    ModalAnswerer answers;
    f.Window().OpenCaptureFile(path);
    // Twelve captures but ten slots: exactly one box must come up, naming the count; only slots 0
    // to 9 are checked below.
    ASSERT_EQ(answers.Texts.size(), 1);
    EXPECT_TRUE(answers.Texts[0].contains("12")) << answers.Texts[0].toStdString();
    for (int slot = 0; slot < 10; ++slot) {
        const TCaptureRecord& record = f.Window().Slots()[slot];
        EXPECT_EQ(record.Header.CcLine, 1) << slot;
        EXPECT_EQ(record.DecodeLists.Packets.size(), 2u) << slot;
        // The recording carries no VBUS samples, so no slot may report any.
        EXPECT_EQ(record.VbusCount(), 0) << slot;
    }
}

void SaveScreenshot(QWidget& widget, const char* name) {
    const QString folder = qEnvironmentVariable("TQ740_SCREENSHOT_DIR");
    // An unset or empty variable leaves the picture unsaved and the test unchanged.
    if (folder.isEmpty()) return;
    widget.grab().save(QDir(folder).filePath(QString::fromLatin1(name)));
}

// Pixels in the light grey of a damaged frame's box on the waveform.
int DamagedBoxPixels(QWidget& waveform) {
    const QImage image = waveform.grab().toImage();
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        // Only pixels of exactly this grey are counted, so a smoothed edge in another shade adds
        // nothing.
        for (int x = 0; x < image.width(); ++x) count += image.pixel(x, y) == qRgb(0xC8, 0xC8, 0xC8) ? 1 : 0;
    }
    return count;
}

// An interposer's 2.4 MHz recording opens with its messages and its check; the frame that broke
// off in a collision is shown, greyed and between the messages, only when the user asks for it,
// and then the waveform marks it too.
TEST(RecordingWindow, InterposerRecordingOpensAndShowsItsDamagedFrameOnRequest) {
    MainWindowFixture f;
    TfmMain& window = f.Window();
    window.OpenCaptureFile(QStringLiteral(TQ740_SOURCE_DIR "/captures/interposer-2m4.sr"));
    const TCaptureRecord& record = window.Slots()[0];
    ASSERT_EQ(record.DecodeLists.Packets.size(), 32u);
    ASSERT_EQ(record.DecodeLists.Damaged.size(), 1u);
    // The check panel lists one row for each finding the checker gives for this record.
    EXPECT_EQ(window.Checks()->Model()->rowCount(), static_cast<int>(CheckCapture(record).Findings.size()));
    EXPECT_FALSE(window.Checks()->Verdict()->text().isEmpty());

    MessageGrid* grid = window.Protocol()->Grid();
    ASSERT_EQ(grid->Model()->rowCount(), 32);
    auto* show = grid->findChild<QAction*>("miShowDamagedFrames");
    ASSERT_NE(show, nullptr);
    // Damaged frames are hidden until the action is checked, so the grid first shows only the 32
    // packets.
    EXPECT_FALSE(show->isChecked());
    // Showing the window gives the grid and waveform real geometry, which the pixel counts and row
    // rectangles below rely on.
    window.resize(1200, 900);
    window.show();

    // Packet 19 (the answer sent again) selected: it stays selected when the rows move.
    window.Protocol()->FillMessageList(0, 18);
    show->setChecked(true);
    ASSERT_EQ(grid->Model()->rowCount(), 33);
    const TMessageRow& damaged = grid->Model()->List().Rows[18];
    EXPECT_TRUE(damaged.Damaged);
    // The damaged row belongs to no packet and has an empty index text, so the packets keep their
    // numbers.
    EXPECT_EQ(damaged.PacketIndex, -1);
    EXPECT_EQ(damaged.Texts[2], DamagedFrameType());
    EXPECT_EQ(damaged.Texts[0], "");
    EXPECT_EQ(grid->Model()->List().Rows[19].Texts[0], "19");
    // Grid rows are model rows plus one: packet 19 sat in model row 18, grid row 19; the damaged
    // row inserted at model row 18 pushes it to model row 19, so it must now be grid row 20.
    EXPECT_EQ(grid->CurrentGridRow(), 20);
    // A double click on the frame's row scrolls the waveform to it, where it is marked.
    grid->SetCurrentGridRow(19);
    window.Protocol()->sgCommandListDblClick();
    // This count, taken while the frame is scrolled into view and marked, is the baseline for the
    // checks below.
    const int greyShown = DamagedBoxPixels(*window.Waveform());
    SaveScreenshot(window, "interposer-damaged-frame.png");

    show->setChecked(false);
    EXPECT_EQ(grid->Model()->rowCount(), 32);
    // Hiding the damaged rows must remove at least part of the grey box; the count need not fall
    // to zero.
    EXPECT_LT(DamagedBoxPixels(*window.Waveform()), greyShown);

    // A click on the collision's finding selects the frame's row, switching the damaged rows on.
    const CheckListModel& findings = *window.Checks()->Model();
    int collision = -1;
    for (int row = 0; row < findings.rowCount(); ++row)
        if (findings.FindingAt(row)->Rule == "Collision") collision = row;
    ASSERT_GE(collision, 0);
    EXPECT_EQ(findings.FindingAt(collision)->DamagedIndex, 0);
    // Calling the view's clicked signal emits it directly, as a user's click on that row would.
    window.Checks()->Table()->clicked(findings.index(collision, 0));
    EXPECT_TRUE(show->isChecked());
    EXPECT_EQ(grid->Model()->rowCount(), 33);
    EXPECT_EQ(grid->CurrentGridRow(), 19);
    EXPECT_GT(DamagedBoxPixels(*window.Waveform()), 0);
    SaveScreenshot(window, "collision-finding-clicked.png");
}

TEST(RecordingWindow, BadRecordingIsToldAndStoresNothing) {
    MainWindowFixture f;
    const QString path = f.DataFolder() + "/broken.sr";
    {
        // The inner scope closes the file, so its bytes are written before the window tries to
        // read it.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("PK\x03\x04 not really");
    }
    ModalAnswerer answers;
    f.Window().OpenCaptureFile(path);
    ASSERT_EQ(answers.Texts.size(), 1);
    // The message must name the file that failed.
    EXPECT_TRUE(answers.Texts[0].contains(path)) << answers.Texts[0].toStdString();
    // A failed open must leave slot 0 as empty as before.
    EXPECT_TRUE(f.Window().Slots()[0].IsEmpty());
}

TEST(RecordingWindow, GridExportsTheShownCaptureAsCsvAndJson) {
    MainWindowFixture f;
    f.Window().OpenCaptureFile(QStringLiteral(TQ740_SOURCE_DIR "/captures/negotiation-20v.pdw"));
    auto* grid = f.Find<MessageGrid>("sgCommandList");
    ASSERT_NE(grid, nullptr);
    for (bool json : {false, true}) {
        const QString out = f.DataFolder() + (json ? "/messages.json" : "/messages.csv");
        // A fresh answerer for each format: its callback picks the target file in the save dialog
        // and accepts it.
        ModalAnswerer answers(QMessageBox::Ok, [&](QDialog* dialog) {
            auto* files = qobject_cast<QFileDialog*>(dialog);
            ASSERT_NE(files, nullptr);
            files->selectFile(out);
            // Queued, the accept runs from the dialog's event loop after this callback has
            // returned.
            QMetaObject::invokeMethod(files, "accept", Qt::QueuedConnection);
        });
        auto* action = grid->findChild<QAction*>(json ? "miExportJson" : "miExportCsv");
        ASSERT_NE(action, nullptr);
        action->trigger();
        QFile file(out);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << out.toStdString();
        const QByteArray content = file.readAll();
        EXPECT_TRUE(content.startsWith(json ? "[\n{\"index\":1," : "index,start_tick,end_tick,"));
        const size_t packets = f.Window().Slots()[0].DecodeLists.Packets.size();
        // One line for each packet plus one more for CSV and two more for JSON: with 10 packets,
        // 11 and 12 newlines.
        EXPECT_EQ(static_cast<size_t>(content.count('\n')), packets + (json ? 2 : 1));
    }
}

TEST(RecordingWindow, GridExportsTheShownCaptureAsPcapng) {
    MainWindowFixture f;
    f.Window().OpenCaptureFile(QStringLiteral(TQ740_SOURCE_DIR "/captures/negotiation-20v.pdw"));
    auto* grid = f.Find<MessageGrid>("sgCommandList");
    ASSERT_NE(grid, nullptr);
    // The name is given without an extension; the export adds ".pcapng", which is the name read
    // below.
    const QString out = f.DataFolder() + "/messages";
    ModalAnswerer answers(QMessageBox::Ok, [&](QDialog* dialog) {
        auto* files = qobject_cast<QFileDialog*>(dialog);
        ASSERT_NE(files, nullptr);
        EXPECT_EQ(files->objectName(), "SaveDialogPcapng");
        files->selectFile(out);
        QMetaObject::invokeMethod(files, "accept", Qt::QueuedConnection);
    });
    auto* action = grid->findChild<QAction*>("miExportPcapng");
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->text().toStdString(),
              PickText("导出为pcapng…", "匯出為pcapng…", "Export as pcapng..."));
    action->trigger();
    QFile file(out + ".pcapng");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const TCaptureRecord* shown[] = {&f.Window().Slots()[0]};
    const std::string label[] = {"slot 1"};  // the slot names the interface
    // The file must equal the export of slot 0 alone, its interface named after the slot.
    EXPECT_EQ(file.readAll().toStdString(), CapturesPcapng(shown, label));
}

// Several captures go into one file, one interface each: every slot that holds a capture from the
// grid's menu, every history entry from the history's menu.
TEST(RecordingWindow, EverySlotAndTheWholeHistoryExportAsOnePcapng) {
    MainWindowFixture f;
    const char* names[] = {"negotiation-20v", "hard-reset"};
    for (const char* name : names)
        f.Window().OpenCaptureFile(QStringLiteral(TQ740_SOURCE_DIR "/captures/") + name + ".pdw");
    for (const char* name : names) {
        const TStoredCapture stored =
            ReadCaptureFile(std::string(TQ740_SOURCE_DIR "/captures/") + name + ".pdw").Capture;
        // Both captures are also put in the history, so the two exports below cover the same two
        // captures.
        f.Window().History().Add(stored);
    }
    // The panel's model is refreshed so its menu action sees the entries just added.
    f.Find<HistoryPanel>("pnlHistory")->Model()->Refresh();
    struct Case {
        const char* Owner;
        const char* Action;
        const char* File;
    } cases[] = {{"sgCommandList", "miExportSlotsPcapng", "/slots"},
                 {"pnlHistory", "menuExportPcapng", "/history"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Action);
        const QString out = f.DataFolder() + c.File;
        ModalAnswerer answers(QMessageBox::Ok, [&](QDialog* dialog) {
            auto* files = qobject_cast<QFileDialog*>(dialog);
            ASSERT_NE(files, nullptr);
            files->selectFile(out);
            QMetaObject::invokeMethod(files, "accept", Qt::QueuedConnection);
        });
        auto* action = f.Find<QWidget>(c.Owner)->findChild<QAction*>(c.Action);
        ASSERT_NE(action, nullptr);
        action->trigger();
        QFile file(out + ".pcapng");
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        std::vector<TCaptureRecord> records;
        std::vector<std::string> labels;  // the slots name their interfaces
        if (std::string(c.Action) == "miExportSlotsPcapng") {
            // Empty slots are skipped and the others are named from 1: a capture in slot index 2
            // is labelled "slot 3".
            for (int slot = 0; slot < kSlotCount; ++slot) {
                if (f.Window().Slots()[slot].IsEmpty()) continue;
                records.push_back(f.Window().Slots()[slot]);
                labels.push_back("slot " + std::to_string(slot + 1));
            }
        } else {
            // History entries are built into records the way they are exported, and they get no
            // labels.
            for (const TStoredCapture& entry : f.Window().History().Entries())
                records.push_back(BuildCaptureRecord(entry));
        }
        // Both exports must hold exactly the two captures opened above.
        ASSERT_EQ(records.size(), 2u);
        std::vector<const TCaptureRecord*> pointers;
        // records is not resized after this point, so the pointers into it stay valid for the
        // comparison.
        for (const TCaptureRecord& record : records) pointers.push_back(&record);
        EXPECT_EQ(file.readAll().toStdString(), CapturesPcapng(pointers, labels));
    }
}

}  // namespace
}  // namespace tq
