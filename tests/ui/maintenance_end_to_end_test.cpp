// The main menu's maintenance items with the virtual instrument attached: the firmware check after
// connecting, the boot picture, device information, screen setup, calibration and the end time.
#include <gtest/gtest.h>

#include <optional>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>

#include "maintenance/boot_picture.h"
#include "maintenance/firmware_image.h"
#include "maintenance/transfer_outcome.h"
#include "maintenance/ui/calibration_window.h"
#include "maintenance/ui/maintenance_menu.h"
#include "maintenance/ui/progress_window.h"
#include "maintenance/ui/setup_window.h"
#include "sim/kept_state_file.h"
#include "sim/virtual_instrument.h"
#include "tests/engine/hex_text.h"
#include "tests/ui/main_window_fixture.h"
#include "tests/ui/modal_answer.h"

namespace tq {
namespace {

using testing::MainWindowFixture;
using testing::ModalAnswerer;

constexpr int kWaitMs = 15000;

// Demonstration programs: the main program reaches past the auxiliary one's place at 0x10000.
FirmwareTexts DemoFirmware() {
    return {testing::HexText(kFlashBase + kFirstSentOffset, testing::PatternBytes(0x5000, 11)),
            testing::HexText(0, testing::PatternBytes(600, 12))};
}

VirtualHidController& Instrument(MainWindowFixture& f) {
    return dynamic_cast<VirtualHidController&>(f.Window().Controller());
}

void Trigger(MainWindowFixture& f, const char* item) {
    f.Find<QAction>(item)->trigger();
}

// Progress windows run by themselves; other dialogs are the test's to answer.
std::function<void(QDialog*)> LeaveProgressAlone(std::function<void(QDialog*)> other = {}) {
    return [other](QDialog* dialog) {
        if (qobject_cast<TfmProgress*>(dialog)) return;
        if (other) {
            other(dialog);
        } else {
            dialog->reject();
        }
    };
}

// True when the progress window shows its whole note: the label is as tall as its wrapped lines need
// and lies inside the window, above the gauge.
bool ShowsItsWholeNote(TfmProgress* progress) {
    auto* note = progress->findChild<QLabel*>(QStringLiteral("lbUpdate"));
    auto* gauge = progress->findChild<QProgressBar*>(QStringLiteral("spSkinGauge1"));
    if (!note || !gauge || note->text().isEmpty()) return false;
    const QRect area = note->geometry();
    return area.height() >= note->heightForWidth(area.width()) && area.top() >= 0 &&
           area.bottom() < gauge->geometry().top() && gauge->geometry().bottom() < progress->height();
}

TEST(MaintenanceEndToEnd, AfterConnectingADifferingFirmwareIsAskedForAndStreamedWhole) {
    MainWindowFixture f(true, nullptr, DemoFirmware, {}, true);
    VirtualHidController& instrument = Instrument(f);
    const uint32_t before = instrument.Identity().FirmwareChecksum;
    // The progress window, once its instructions are up, shows them whole (kept as a picture too).
    std::optional<bool> noteWhole;
    ModalAnswerer answers(QMessageBox::Yes, [&](QDialog* dialog) {
        auto* progress = qobject_cast<TfmProgress*>(dialog);
        if (!progress) return dialog->reject();
        if (noteWhole || progress->findChild<QLabel*>(QStringLiteral("lbUpdate"))->text().isEmpty()) return;
        noteWhole = ShowsItsWholeNote(progress);
        const QString folder = qEnvironmentVariable("TQ740_SCREENSHOT_DIR");
        if (!folder.isEmpty()) progress->grab().save(folder + "/firmware-progress.png");
    });
    // With TQ740_SCREENSHOT_DIR set, the question and the message that ends the update are kept as
    // pictures. An Enter pressed by accident answers the question No.
    bool questionDefaultsToNo = false;
    answers.Seen = [&](QMessageBox* box) {
        if (answers.Texts.size() == 1)
            questionDefaultsToNo = box->defaultButton() == box->button(QMessageBox::No);
        const QString folder = qEnvironmentVariable("TQ740_SCREENSHOT_DIR");
        if (!folder.isEmpty() && answers.Texts.size() == 1)
            box->grab().save(folder + "/firmware-question.png");
        if (!folder.isEmpty() && answers.Texts.size() == 2) box->grab().save(folder + "/firmware-end.png");
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return !instrument.InstalledFirmware().empty(); }, kWaitMs));
    // Once it is back the instrument is asked what it runs, and the user told.
    ASSERT_TRUE(QTest::qWaitFor([&] { return answers.Texts.size() == 2; }, kWaitMs));
    EXPECT_EQ(answers.Texts[0].toStdString(), FirmwareQuestionText());
    EXPECT_TRUE(questionDefaultsToNo);
    ASSERT_TRUE(noteWhole.has_value());
    EXPECT_TRUE(*noteWhole);

    // Unmasked by the instrument, the flash holds exactly the image built for its serial and id.
    const TDeviceInfo info = f.Window().Link().DeviceInfo();
    FirmwarePreparation expected = PrepareFirmware(DemoFirmware(), info);
    ASSERT_EQ(expected.Result, FirmwarePreparation::Status::Ready);
    const std::vector<uint8_t> flash = instrument.InstalledFirmware();
    for (uint32_t o = kFirstSentOffset; o < expected.Image.ImageLength; ++o)
        ASSERT_EQ(flash[o], expected.Image.Bytes[o]) << "offset " << std::hex << o;
    EXPECT_NE(instrument.Identity().FirmwareChecksum, before);
    EXPECT_EQ(instrument.Identity().FirmwareChecksum, expected.Image.ImageChecksum);
    const FirmwareOutcome outcome =
        JudgeFirmwareUpdate(0, 10, f.Window().Link().DeviceInfo(), expected.Image.ImageChecksum);
    EXPECT_EQ(outcome.Result, FirmwareOutcome::Kind::Installed);
    EXPECT_EQ(answers.Texts[1].toStdString(), FirmwareOutcomeText(outcome));

    // Connected again, the same checksum asks nothing; the end time the user set is sent again.
    f.Find<QLineEdit>("edEndTime")->setText(QStringLiteral("1234"));
    instrument.Unplug();
    instrument.Replug();
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.Window().Link().DeviceInfo().Serial() != 0; }, kWaitMs));
    ASSERT_TRUE(QTest::qWaitFor([&] { return instrument.EndTimeMs() == 1234; }, kWaitMs));
    QTest::qWait(300);
    EXPECT_EQ(answers.Texts.size(), 2);
}

// A cable that loses every third block: the transfer runs to its end, the user is told how many
// blocks did not go, with the recovery hint, and nothing waits for an instrument that cannot
// hold the image.
TEST(MaintenanceEndToEnd, BlocksThatCouldNotBeSentAreCountedAndReported) {
    VirtualInstrumentOptions flaky;
    flaky.Cable = {cmdFirmwareBlock, 3};
    MainWindowFixture f(true, nullptr, DemoFirmware, flaky, true);
    ModalAnswerer answers(QMessageBox::Yes, LeaveProgressAlone());
    ASSERT_TRUE(QTest::qWaitFor([&] { return answers.Texts.size() == 2; }, kWaitMs));
    FirmwareOutcome lost;
    lost.Result = FirmwareOutcome::Kind::BlocksLost;
    lost.LostBlocks = 3;  // blocks 3, 6 and 9 of 10
    lost.Blocks = 10;
    EXPECT_EQ(answers.Texts[1].toStdString(), FirmwareOutcomeText(lost));
    EXPECT_TRUE(answers.Texts[1].contains(QStringLiteral("4")));  // the hint: the four keys
    EXPECT_TRUE(Instrument(f).InstalledFirmware().empty());
}

// The instrument keeps its new firmware over a restart of the program: the question comes once.
TEST(MaintenanceEndToEnd, TheVirtualInstrumentKeepsItsFirmwareForTheNextRun) {
    QTemporaryDir data;
    auto run = [&data](int expectedTexts) {
        MainWindowOptions options;
        options.Simulate = true;
        options.Firmware = DemoFirmware;
        options.FirmwareUpdateDemo = true;
        options.DataFolder = data.path().toStdString();
        TfmMain window(options);
        ModalAnswerer answers(QMessageBox::Yes, LeaveProgressAlone());
        EXPECT_TRUE(QTest::qWaitFor([&] { return window.Link().DeviceInfo().Serial() != 0; }, kWaitMs));
        // The count is compared by the caller; a second before it lets a late message come in.
        (void)QTest::qWaitFor([&] { return answers.Texts.size() == expectedTexts; }, kWaitMs);
        QTest::qWait(1000);
        return answers.Texts;
    };
    const QStringList first = run(2);
    ASSERT_EQ(first.size(), 2);
    EXPECT_EQ(first[0].toStdString(), FirmwareQuestionText());
    EXPECT_TRUE(QFile::exists(QDir(data.path()).filePath(QString::fromLatin1(sim::kKeptStateFileName))));
    EXPECT_TRUE(run(0).isEmpty());
}

// Without --simulate-update the virtual instrument runs the firmware the build carries: a first start
// asks nothing, nor does the next one, and the menu item says the firmware is current.
TEST(MaintenanceEndToEnd, TheVirtualInstrumentRunsTheCarriedFirmwareUnlessAskedOtherwise) {
    QTemporaryDir data;
    for (int run = 0; run < 2; ++run) {
        MainWindowOptions options;
        options.Simulate = true;
        options.Firmware = DemoFirmware;
        options.DataFolder = data.path().toStdString();
        TfmMain window(options);
        ModalAnswerer answers(QMessageBox::Yes, LeaveProgressAlone());
        ASSERT_TRUE(QTest::qWaitFor([&] { return window.Link().DeviceInfo().Serial() != 0; }, kWaitMs));
        QTest::qWait(500);
        EXPECT_TRUE(answers.Texts.isEmpty()) << answers.Texts.join('|').toStdString();
        const FirmwarePreparation carried = PrepareFirmware(DemoFirmware(), window.Link().DeviceInfo());
        EXPECT_EQ(window.Link().DeviceInfo().FirmwareChecksum(), carried.Image.ImageChecksum);
        window.findChild<QAction*>("menuUpdataFirmware")->trigger();
        ASSERT_EQ(answers.Texts.size(), 1);
        EXPECT_EQ(answers.Texts[0], QString::fromStdString(Pick(kFirmwareCurrentText)));
    }
}

TEST(MaintenanceEndToEnd, TheDefaultBuildCarriesNoFirmware) {
    MainWindowFixture f(true);
    ModalAnswerer answers(QMessageBox::Yes, LeaveProgressAlone());
    // The automatic check after connecting says nothing ...
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.Window().Link().DeviceInfo().Serial() != 0; }, kWaitMs));
    QTest::qWait(200);
    EXPECT_TRUE(answers.Texts.isEmpty());
    // ... and the hidden menu item reports the missing program.
    Trigger(f, "menuUpdataFirmware");
    ASSERT_EQ(answers.Texts.size(), 1);
    EXPECT_EQ(answers.Texts[0], QString::fromStdString(Pick(kArmOpenFailedText)));
    EXPECT_TRUE(Instrument(f).InstalledFirmware().empty());
}

TEST(MaintenanceEndToEnd, UnpluggingDuringTheTransferEndsItWithTheMessage) {
    MainWindowFixture f(
        true, nullptr,
        [] {
            FirmwareTexts texts = DemoFirmware();
            texts.Arm = testing::HexText(kFlashBase + kFirstSentOffset, testing::PatternBytes(0x60000, 13));
            return texts;
        },
        {}, true);
    VirtualHidController& instrument = Instrument(f);
    bool pulled = false;
    ModalAnswerer answers(QMessageBox::Yes, [&](QDialog* dialog) {
        auto* progress = qobject_cast<TfmProgress*>(dialog);
        if (progress && progress->BlocksSent() >= 2 && !pulled) {
            pulled = true;
            instrument.Unplug();
        }
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return answers.Texts.size() == 2; }, kWaitMs));
    EXPECT_TRUE(pulled);
    EXPECT_EQ(answers.Texts[1], QString::fromStdString(Pick(kFirmwareConnectFailedText)));
    EXPECT_TRUE(instrument.InstalledFirmware().empty());
}

// A 240 x 400 picture with areas of one colour and noisy stripes, as a 24-bit BMP file.
QImage TestPicture() {
    QImage image(240, 400, QImage::Format_RGB888);
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 240; ++x)
            image.setPixelColor(x, y,
                                y < 100  ? QColor(200, 30, 60)
                                : x < 16 ? QColor((x * 7) % 256, (y * 3) % 256, (x * y) % 256)
                                         : QColor((x / 8 * 37) % 256, (y / 8 * 11) % 256, 90));
    return image;
}

// The blocks the picture goes in, encoded as the menu item encodes it.
int PictureBlocks(const QImage& picture) {
    std::vector<uint16_t> pixels;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QColor c = picture.pixelColor(x, y);
            pixels.push_back(PixelWord(static_cast<uint8_t>(c.red()), static_cast<uint8_t>(c.green()),
                                       static_cast<uint8_t>(c.blue())));
        }
    return static_cast<int>(BootPictureBlockCount(EncodeBootPicture(
        static_cast<uint32_t>(picture.width()), static_cast<uint32_t>(picture.height()), pixels)));
}

// Sends the test picture through the menu item, answering the question and the file dialog.
struct PictureRun {
    QTemporaryDir Folder;
    QString Path = Folder.filePath(QStringLiteral("boot.bmp"));
    testing::ModalAnswerer Answers{QMessageBox::Yes, [this](QDialog* dialog) {
                                       if (auto* open = qobject_cast<QFileDialog*>(dialog)) {
                                           open->selectFile(Path);
                                           static_cast<QDialog*>(open)->accept();
                                       }
                                   }};
};

TEST(MaintenanceEndToEnd, ABootPictureWithLostBlocksSaysSo) {
    VirtualInstrumentOptions flaky;
    flaky.Cable = {cmdBootPictureBlock, 2};
    MainWindowFixture f(true, nullptr, {}, flaky);
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.Window().Link().DeviceInfo().Serial() != 0; }, kWaitMs));
    PictureRun run;
    ASSERT_TRUE(TestPicture().save(run.Path, "BMP"));
    Trigger(f, "N1");
    ASSERT_TRUE(QTest::qWaitFor([&] { return run.Answers.Texts.size() == 2; }, kWaitMs));
    const int blocks = PictureBlocks(TestPicture());
    ASSERT_GE(blocks, 2);
    EXPECT_EQ(run.Answers.Texts[1].toStdString(), BootPictureOutcomeText(blocks / 2, blocks));
    EXPECT_EQ(Instrument(f).ShownBootPicture().Width, 0u);
}

TEST(MaintenanceEndToEnd, ABootPictureArrivesPixelForPixel) {
    MainWindowFixture f(true);
    VirtualHidController& instrument = Instrument(f);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("boot.bmp"));
    const QImage picture = TestPicture();
    ASSERT_TRUE(picture.save(path, "BMP"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.Window().Link().DeviceInfo().Serial() != 0; }, kWaitMs));

    ModalAnswerer answers(QMessageBox::Yes, [&](QDialog* dialog) {
        if (auto* open = qobject_cast<QFileDialog*>(dialog)) {
            open->selectFile(path);
            static_cast<QDialog*>(open)->accept();
        }
    });
    QSignalSpy sent(f.Window().Maintenance(), &MaintenanceMenu::BootPictureSent);
    Trigger(f, "N1");
    ASSERT_TRUE(QTest::qWaitFor([&] { return instrument.ShownBootPicture().Width == 240; }, kWaitMs))
        << f.Find<QPlainTextEdit>("Memo1")->toPlainText().toStdString()
        << answers.Texts.join("|").toStdString();
    EXPECT_EQ(sent.count(), 1);
    // The question, then the line saying the picture went.
    ASSERT_TRUE(QTest::qWaitFor([&] { return answers.Texts.size() == 2; }, kWaitMs));
    EXPECT_EQ(answers.Texts[1].toStdString(), BootPictureOutcomeText(0, PictureBlocks(picture)));
    const sim::BootPicture shown = instrument.ShownBootPicture();
    ASSERT_EQ(shown.Height, 400u);
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 240; ++x) {
            const QColor c = picture.pixelColor(x, y);
            ASSERT_EQ(shown.Pixels[static_cast<size_t>(y * 240 + x)],
                      PixelWord(static_cast<uint8_t>(c.red()), static_cast<uint8_t>(c.green()),
                                static_cast<uint8_t>(c.blue())))
                << x << "," << y;
        }
    EXPECT_FALSE(f.Window().Maintenance()->PictureGauge()->isVisible());
    EXPECT_TRUE(QFile::exists(QDir(f.DataFolder()).filePath(QStringLiteral("t.txt"))));
}

TEST(MaintenanceEndToEnd, PicturesTooLargeOrNotBitmapsAreRefusedWithTheirMessage) {
    MainWindowFixture f(true);
    QTemporaryDir folder;
    struct Case {
        QString File;
        std::string Message;
    };
    QImage wide(241, 10, QImage::Format_RGB888);
    wide.fill(Qt::blue);
    ASSERT_TRUE(wide.save(folder.filePath(QStringLiteral("wide.bmp")), "BMP"));
    QFile text(folder.filePath(QStringLiteral("note.bmp")));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a picture");
    text.close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.Window().Link().HasReaderThread(); }, kWaitMs));
    for (const Case& c :
         {Case{folder.filePath(QStringLiteral("wide.bmp")), BootPictureWrongSizeText()},
          Case{folder.filePath(QStringLiteral("note.bmp")),
               PickText("不是有效的BMP图片文件", "不是有效的BMP圖片文件", "Not a valid BMP picture file")}}) {
        ModalAnswerer answers(QMessageBox::Yes, [&](QDialog* dialog) {
            if (auto* open = qobject_cast<QFileDialog*>(dialog)) {
                open->selectFile(c.File);
                static_cast<QDialog*>(open)->accept();
            }
        });
        Trigger(f, "N1");
        ASSERT_EQ(answers.Texts.size(), 2);
        EXPECT_EQ(answers.Texts[1].toStdString(), c.Message);
    }
}

TEST(MaintenanceEndToEnd, DeviceInformationIsShownAndTheSerialCopied) {
    MainWindowFixture f(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.Window().Link().HasReaderThread(); }, kWaitMs));
    ModalAnswerer answers;
    Trigger(f, "N2");
    ASSERT_EQ(answers.Texts.size(), 1);
    const sim::InstrumentIdentity id = Instrument(f).Identity();
    EXPECT_EQ(answers.Texts[0].toStdString(), DeviceInfoText(f.Window().Link().DeviceInfo()));
    EXPECT_TRUE(answers.Texts[0].contains(QStringLiteral("1907400123")));
    EXPECT_TRUE(answers.Texts[0].contains(QStringLiteral("1.05")));
    EXPECT_TRUE(answers.Texts[0].contains(QStringLiteral("2019.02.28")));
    EXPECT_EQ(QApplication::clipboard()->text(), QString::asprintf("%010u", id.Serial));
}

TEST(MaintenanceEndToEnd, SetupSendsWhatTheControlsShow) {
    MainWindowFixture f(true);
    VirtualHidController& instrument = Instrument(f);
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.Window().Link().HasReaderThread(); }, kWaitMs));
    auto answers = std::make_unique<ModalAnswerer>(QMessageBox::Ok, [&](QDialog* dialog) {
        if (auto* setup = qobject_cast<TfmSetup*>(dialog)) {
            EXPECT_EQ(setup->findChild<QSlider*>(QStringLiteral("spSkinSlider1"))->value(), 60);
            EXPECT_TRUE(setup->findChild<QRadioButton*>(QStringLiteral("spSkinRadioButton1"))->isChecked());
            setup->findChild<QSlider*>(QStringLiteral("spSkinSlider1"))->setValue(80);
            setup->findChild<QRadioButton*>(QStringLiteral("spSkinRadioButton2"))->click();
            setup->accept();
        }
    });
    Trigger(f, "N13");
    EXPECT_EQ(answers->Dialogs, 1);
    answers.reset();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return instrument.ScreenSetup() == std::array<uint8_t, 2>{80, 1};
        },
        kWaitMs));

    // Without an instrument the window does not open.
    instrument.Unplug();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !f.Window().Link().HasReaderThread(); }, kWaitMs));
    ModalAnswerer unplugged;
    Trigger(f, "N13");
    ASSERT_EQ(unplugged.Texts.size(), 1);
    EXPECT_EQ(unplugged.Texts[0].toStdString(), SetupNotConnectedText());
}

TEST(MaintenanceEndToEnd, CalibrationReadsMeasuresAndWritesTheSixValues) {
    MainWindowFixture f(true);
    VirtualHidController& instrument = Instrument(f);
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.Window().Link().HasReaderThread(); }, kWaitMs));
    TfmCalibration* window = f.Window().Maintenance()->Calibration();
    ASSERT_FALSE(window->isVisible());
    // Replies reach the edits while the window is closed.
    window->spSkinButton1Click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->Edit(CalibrationField::RealVbus)->text() == "5.000"; },
                                kWaitMs));
    EXPECT_EQ(window->Edit(CalibrationField::TestReverseCurrent)->text(), "1.003");
    window->Edit(CalibrationField::TestVbus)->setText(QStringLiteral("0.0"));
    window->spSkinButton4Click(0);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return window->Edit(CalibrationField::TestVbus)->text() != "0.0"; }, kWaitMs));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^-?\\d+\\.\\d{3}$"))
                    .match(window->Edit(CalibrationField::TestVbus)->text())
                    .hasMatch());

    const char* texts[] = {"5.012", "4.998", "1.001", "0.997", "-0.5", "1.234"};  // by CalibrationField
    for (int i = 0; i < 6; ++i)
        window->Edit(static_cast<CalibrationField>(i))->setText(QString::fromLatin1(texts[i]));
    window->spSkinButton3Click();
    const std::array<int32_t, 6> written = {5012, 4998, 1001, 997, -500, 1234};
    EXPECT_TRUE(QTest::qWaitFor([&] { return instrument.Calibration() == written; }, kWaitMs));
}

// Each reading box has its unit beside it; the box holds the bare number that is written back.
TEST(MaintenanceEndToEnd, CalibrationReadingsShowTheirUnits) {
    MainWindowFixture f;
    TfmCalibration* window = f.Window().Maintenance()->Calibration();
    const std::pair<CalibrationField, const char*> units[] = {
        {CalibrationField::TestVbus, "V"},           {CalibrationField::RealVbus, "V"},
        {CalibrationField::TestForwardCurrent, "A"}, {CalibrationField::RealForwardCurrent, "A"},
        {CalibrationField::TestReverseCurrent, "A"}, {CalibrationField::RealReverseCurrent, "A"},
    };
    for (const auto& [field, unit] : units) {
        const QString name = window->Edit(field)->objectName() + QStringLiteral("Unit");
        auto* label = window->findChild<QLabel*>(name);
        ASSERT_NE(label, nullptr) << name.toStdString();
        EXPECT_EQ(label->text().toStdString(), unit) << name.toStdString();
        EXPECT_EQ(label->parentWidget(), window->Edit(field)->parentWidget());
    }
}

}  // namespace
}  // namespace tq
