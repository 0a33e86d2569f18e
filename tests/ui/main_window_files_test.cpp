// Opening, saving and exporting captures from the main window, and adding a slot to the favourites.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QFileInfo>
#include <QMessageBox>
#include <QTabWidget>
#include <QTimer>
#include <algorithm>

#include "files/capture_file.h"
#include "tests/ui/main_window_fixture.h"

namespace tq {
namespace {

using testing::MainWindowFixture;

const QString kNegotiation = QStringLiteral(TQ740_SOURCE_DIR "/captures/negotiation-20v.pdw");

// Closes the next message box once it is up, remembering its text.
const QString& CloseNextMessage() {
    static QString text;
    text.clear();
    QTimer::singleShot(0, [] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            text = box->text();
            box->accept();
        }
    });
    return text;
}

TEST(MainWindowFiles, SavedAndExportedSlotsOpenAgainUnchanged) {
    MainWindowFixture f;
    f.Window().OpenCaptureFile(kNegotiation);
    const TCaptureRecord original = f.Window().Slots()[0];
    ASSERT_GT(original.RawLength(), 0);
    ASSERT_FALSE(original.DecodeLists.Packets.empty());
    EXPECT_EQ(f.Window().History().Count(), 0u);  // opened files stay out of the history

    QString pdw = f.DataFolder() + "/copy.pdw";
    QString text = f.DataFolder() + "/copy.txt";
    ASSERT_TRUE(f.Window().SaveSlot(0, pdw));
    ASSERT_TRUE(f.Window().ExportSlot(0, text));

    for (const QString& path : {pdw, text}) {
        f.Window().OpenCaptureFile(path);
        const TCaptureRecord& reopened = f.Window().Slots()[0];
        EXPECT_EQ(reopened.RawData, original.RawData) << path.toStdString();
        EXPECT_EQ(reopened.Header.StartLevel, original.Header.StartLevel);
        EXPECT_EQ(reopened.Header.CcLine, original.Header.CcLine);
        EXPECT_EQ(reopened.DecodeLists.Packets.size(), original.DecodeLists.Packets.size());
    }
    EXPECT_EQ(f.Window().Slots()[2].RawData, original.RawData);  // rolled up by the two opens
}

TEST(MainWindowFiles, SlotSavedAsRecordingOpensAgainWithTheSameEdges) {
    MainWindowFixture f;
    for (const char* name : {"/copy.sr", "/copy.vcd"}) {
        f.Window().OpenCaptureFile(kNegotiation);
        const TCaptureRecord original = f.Window().Slots()[0];
        const QString path = f.DataFolder() + name;
        ASSERT_TRUE(f.Window().SaveSlot(0, path)) << name;
        f.Window().OpenCaptureFile(path);
        // The same edges, then the idle the recording goes on with after the last one.
        const TCaptureRecord& reopened = f.Window().Slots()[0];
        ASSERT_EQ(reopened.EdgeTimes.size(), original.EdgeTimes.size() + 1) << name;
        EXPECT_TRUE(
            std::equal(original.EdgeTimes.begin(), original.EdgeTimes.end(), reopened.EdgeTimes.begin()));
        EXPECT_EQ(reopened.DecodeLists.Packets.size(), original.DecodeLists.Packets.size()) << name;
    }
}

TEST(MainWindowFiles, FailuresAreTold) {
    MainWindowFixture f;
    f.Window().OpenCaptureFile(kNegotiation);
    QString bad = f.DataFolder() + "/no/such/folder/x.pdw";
    const QString& message = CloseNextMessage();
    EXPECT_FALSE(f.Window().SaveSlot(0, bad));
    EXPECT_EQ(message, "Save to disk fail.\n" + bad + "\nNo such file or directory");

    QString notText = f.DataFolder() + "/plain.txt";
    {
        QFile file(notText);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("hello\r\n");
    }
    const QString& invalid = CloseNextMessage();
    f.Window().OpenCaptureFile(notText);
    // The designed message, then the file it is about.
    EXPECT_EQ(invalid, QString::fromStdString(Pick(kNotValidFileMessage)) + QStringLiteral("\n") + notText);
    EXPECT_EQ(f.Window().Slots()[1].RawLength(), 0);  // nothing was stored
}

TEST(MainWindowFiles, AddToFavouritesBringsTheFavouritesTabForward) {
    MainWindowFixture f;
    f.Window().OpenCaptureFile(kNegotiation);
    f.Window().AddSlotToFavourites(0);
    ASSERT_EQ(f.Window().Favourites().Count(), 1u);
    EXPECT_EQ(f.Window().Favourites()[0].RawData, f.Window().Slots()[0].RawData);
    EXPECT_EQ(f.Find<QTabWidget>("spSkinPageControl2")->currentWidget()->objectName(), "spSkinTabSheet5");
}

// Closing the window writes the lists that changed: the history after a received capture, and
// not the unchanged favourites.
TEST(MainWindowFiles, ChangedListsAreSavedAtClose) {
    MainWindowFixture f;
    auto* valid = new QCheckBox(&f.Window());
    valid->setObjectName("cbValidWave");  // unchecked: keep captures without packets too
    std::vector<uint8_t> block(4 + 20, 0x05);
    f.Window().ReceiveCaptureBlock(block, std::vector<uint8_t>{0, 0, 1, 1});
    ASSERT_EQ(f.Window().History().Count(), 1u);
    f.Window().close();
    EXPECT_EQ(QFileInfo(f.DataFolder() + "/History.Dat").size(), 312 + 20);
    EXPECT_FALSE(QFileInfo::exists(f.DataFolder() + "/Lib.Dat"));
}

}  // namespace
}  // namespace tq
