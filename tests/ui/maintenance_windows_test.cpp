// The About window's rolling and links, the update check against a local server, and the hand-off
// of sample arrays to the companion program.
#include <gtest/gtest.h>

#include <QDesktopServices>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <thread>

#include "app/settings_file.h"
#include "maintenance/companion.h"
#include "maintenance/maintenance_settings.h"
#include "maintenance/ui/about_window.h"
#include "maintenance/ui/maintenance_menu.h"
#include "maintenance/version_check.h"
#include "misc/ui/packed_pictures.h"
#include "tests/ui/main_window_fixture.h"
#include "tests/ui/modal_answer.h"

namespace tq {
namespace {

using testing::MainWindowFixture;
using testing::ModalAnswerer;

// Receives the addresses the desktop is asked to open, instead of a browser.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    // Registers this object for the four schemes, so QDesktopServices::openUrl calls the slot
    // named by the string "Open" and no external program starts; renaming the slot breaks the
    // hand-off without any compile error.
    UrlCatcher() {
        for (const char* scheme : {"http", "https", "mailto", "file"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "Open");
    }
    // Unregisters the same four schemes so that a later openUrl is never delivered to this object
    // once it is destroyed.
    ~UrlCatcher() override {
        for (const char* scheme : {"http", "https", "mailto", "file"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }
    // Every address opened while this object lives, in the order they arrive; tests clear it
    // before each case so a comparison sees only that case.
    QStringList Opened;
public slots:
    void Open(const QUrl& url) { Opened << url.toString(); }
};

// Four link targets for the About window; the rectangle cases below pair the mail address, the
// home page, the chat address and the shop address with their own spots on the picture.
const std::array<std::string, 4> kLinks = {"mailto:bench@example.invalid", "https://example.invalid/",
                                           "https://chat.example.invalid/", "https://shop.example.invalid/"};

// Builds one left-button event at a widget-local point with the matching global position and
// delivers it synchronously, so the widget has already reacted when this returns.
void MouseAt(QWidget* widget, QEvent::Type type, QPoint at) {
    QMouseEvent event(type, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

TEST(AboutWindow, RollsOpenToItsPictureAndShutFromWhereItIs) {
    TfmAbout about(QImage(), kLinks);
    // Even with no packed picture, the fully rolled-open height is the picture height.
    EXPECT_EQ(about.FullHeight(), TfmAbout::kPictureHeight);
    about.show();
    // Showing starts the window at a single step; the rest of the growth happens later on a timer,
    // so the test has to wait for the full height.
    EXPECT_EQ(about.height(), TfmAbout::kStep);
    ASSERT_TRUE(QTest::qWaitFor([&] { return about.height() == TfmAbout::kPictureHeight; }, 5000));
    about.close();
    // Right after close the window is still visible because it rolls shut first and hides only at
    // the end.
    EXPECT_TRUE(about.isVisible());  // the close turns into rolling shut
    ASSERT_TRUE(QTest::qWaitFor([&] { return !about.isVisible(); }, 5000));

    // Closed while still growing: it turns round at once.
    about.show();
    // The window has grown to at least 120 pixels, and the close below is meant to catch it while
    // it is still rolling open.
    ASSERT_TRUE(QTest::qWaitFor([&] { return about.height() >= 120; }, 5000));
    about.close();
    const int turned = about.height();
    int tallest = turned;  // never grows again, however late the timer comes on a loaded machine
    // Records the largest height seen at each poll until the window hides, so any growth after the
    // close would show up in tallest.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            tallest = std::max(tallest, about.height());
            return !about.isVisible();
        },
        5000));
    EXPECT_EQ(tallest, turned);
}

TEST(AboutWindow, TheMenuItemShowsThePackedPictureAndAPlainCardWithoutOne) {
    MainWindowFixture f;
    TfmAbout* about = f.Window().Maintenance()->About();
    // The picture the menu's window is built with; the grab below is compared against it at sample
    // points.
    const QImage packed = AboutPicture();
    ASSERT_FALSE(packed.isNull());
    about->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return about->height() == TfmAbout::kPictureHeight; }, 5000));
    const QImage shown = about->grab().toImage();
    // The grab is saved as about.png only when this environment variable names a folder; otherwise
    // nothing is written.
    const QString folder = qEnvironmentVariable("TQ740_SCREENSHOT_DIR");
    if (!folder.isEmpty()) shown.save(folder + QStringLiteral("/about.png"));
    // The sizes must match before any pixel is read, since pixel() outside the image would compare
    // nothing useful.
    ASSERT_EQ(shown.size(), packed.size());
    // Four points spread over the picture, from the top-left corner to near the far corner, stand
    // in for a full comparison.
    for (QPoint at : {QPoint(0, 0), QPoint(150, 70), QPoint(200, 245), QPoint(488, 457)})
        EXPECT_EQ(shown.pixel(at), packed.pixel(at)) << at.x() << "," << at.y();
    about->hide();

    // A program that carries no picture shows its plain card instead.
    TfmAbout bare(QImage(), kLinks);
    // The label named Image1 carries the card; the reference is converted to the pixmap's format
    // so that only the pixels are compared.
    const QPixmap card = bare.findChild<QLabel*>(QStringLiteral("Image1"))->pixmap();
    EXPECT_EQ(card.toImage(), TfmAbout::PlainCard().convertToFormat(card.toImage().format()));
}

TEST(AboutWindow, LinkRectanglesOpenTheirTargetsAndShowTheHand) {
    UrlCatcher catcher;
    TfmAbout about(QImage(), kLinks);
    // Every move and press in this test goes to the picture label, whose own handlers set the
    // cursor and open the targets.
    auto* picture = about.findChild<QLabel*>(QStringLiteral("Image1"));
    struct Case {
        QPoint At;
        Qt::CursorShape Cursor;
        QString Opened;  // empty: nothing
    };
    // Each case gives a point, the cursor expected after a move there, and the address expected
    // from a press there; the last two points lie outside every rectangle.
    const Case cases[] = {
        {{142, 232}, Qt::PointingHandCursor, QStringLiteral("mailto:bench@example.invalid")},
        {{200, 318}, Qt::ArrowCursor, QStringLiteral("https://example.invalid/")},  // click yes, hand not yet
        {{370, 345}, Qt::PointingHandCursor, QStringLiteral("https://example.invalid/")},
        {{255, 200}, Qt::PointingHandCursor, QStringLiteral("https://chat.example.invalid/")},
        {{260, 317}, Qt::PointingHandCursor, QStringLiteral("https://shop.example.invalid/")},
        {{141, 240}, Qt::ArrowCursor, QString()},
        {{300, 280}, Qt::ArrowCursor, QString()},
    };
    for (const Case& c : cases) {
        catcher.Opened.clear();
        // The move comes first so the cursor comes from hovering; the press alone decides what
        // opens.
        MouseAt(picture, QEvent::MouseMove, c.At);
        EXPECT_EQ(picture->cursor().shape(), c.Cursor) << c.At.x() << "," << c.At.y();
        MouseAt(picture, QEvent::MouseButtonPress, c.At);
        // An empty expected text means no open at all, otherwise exactly one open of that address.
        EXPECT_EQ(catcher.Opened, c.Opened.isEmpty() ? QStringList() : QStringList{c.Opened});
    }
    // Without targets in the settings the rectangles open nothing.
    TfmAbout bare(QImage(), {});
    catcher.Opened.clear();
    MouseAt(bare.findChild<QLabel*>(QStringLiteral("Image1")), QEvent::MouseButtonPress, {200, 240});
    EXPECT_TRUE(catcher.Opened.isEmpty());
}

// Answers each connection with one HTTP response carrying the body.
class VersionServer : public QObject {
public:
    explicit VersionServer(QByteArray body) : body_(std::move(body)) {
        // Listens on a free local port chosen by the system; Url reads that port back.
        server_.listen(QHostAddress::LocalHost);
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            QTcpSocket* socket = server_.nextPendingConnection();
            connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                // Replies only when the data read in this call contains the blank line that ends
                // the request header.
                if (!socket->readAll().contains("\r\n\r\n")) return;
                // Counts the requests that were answered; the update test expects exactly one per
                // check.
                ++Requests;
                // The Content-Length header together with Connection: close tells the client where
                // the body ends.
                socket->write(
                    "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nConnection: close\r\nContent-Length: " +
                    QByteArray::number(body_.size()) + "\r\n\r\n" + body_);
                // disconnectFromHost sends any pending data before it closes, so the response is
                // not cut off.
                socket->disconnectFromHost();
            });
        });
    }
    QString Url() const {
        // The path is fixed, and the server answers any path the same way.
        return QStringLiteral("http://127.0.0.1:%1/version.txt").arg(server_.serverPort());
    }
    int Requests = 0;

private:
    QByteArray body_;
    QTcpServer server_;
};

// Writes a settings file with a version address and a download address into a temporary data
// folder, then builds the menu on it, so the menu finds the addresses when it is constructed.
struct CheckBench {
    MainWindowFixture f;
    QTemporaryDir data;
    std::unique_ptr<MaintenanceMenu> menu;
    explicit CheckBench(const QString& versionUrl) {
        QFile ini(QDir(data.path()).filePath(QString::fromLatin1(kSettingsFileName)));
        // If the file cannot be opened nothing is written, and the menu then finds no version
        // address.
        if (ini.open(QIODevice::WriteOnly))
            ini.write("[Update]\r\nVersionUrl=" + versionUrl.toUtf8() +
                      "\r\nDownloadUrl=https://example.invalid/get\r\n");
        ini.close();
        MaintenanceContext context;
        context.MainWindow = &f.Window();
        context.Link = &f.Window().Link();
        context.DataFolder = data.path().toStdString();
        context.SettingsFile = std::filesystem::path(data.path().toStdString()) / kSettingsFileName;
        // The menu is built last, after the settings file has been written.
        menu = std::make_unique<MaintenanceMenu>(context);
    }
};

TEST(UpdateCheck, ANewerReleaseIsOfferedOnceAndTheSameOneIsNot) {
    UrlCatcher catcher;
    struct Case {
        QByteArray Body;
        bool Asked;
    };
    // The first body hides the serial among other keys and holds a value the check treats as
    // newer; the second holds one it does not treat as newer; the third is not a number. Only the
    // first leads to a question.
    for (const Case& c : {Case{"Other=1\r\nTQ-740SN=20190229\r\n", true},
                          Case{"TQ-740SN=20190228\r\n", false}, Case{"TQ-740SN=later\r\n", false}}) {
        VersionServer server(c.Body);
        CheckBench bench(server.Url());
        // Straight after construction the check is only scheduled on the timer, not yet made.
        EXPECT_TRUE(bench.menu->TimeGetIp().isActive());
        // Answers any modal question with Yes and records its text, so the Yes path that opens the
        // download address is exercised.
        ModalAnswerer answers(QMessageBox::Yes);
        // The first argument of VersionChecked says whether the user was asked about a new
        // release.
        QSignalSpy checked(bench.menu.get(), &MaintenanceMenu::VersionChecked);
        // The 15-second wait covers the timer delay plus the local HTTP round trip.
        ASSERT_TRUE(checked.wait(15000)) << c.Body.constData();
        EXPECT_EQ(checked.front().front().toBool(), c.Asked);
        EXPECT_EQ(answers.Texts,
                  c.Asked ? QStringList{QString::fromStdString(NewVersionQuestionText())} : QStringList());
        // Answering Yes opens the download address from the settings file and nothing else.
        EXPECT_EQ(catcher.Opened,
                  c.Asked ? QStringList{QStringLiteral("https://example.invalid/get")} : QStringList());
        catcher.Opened.clear();
        // Once per run.
        EXPECT_FALSE(bench.menu->TimeGetIp().isActive());
        EXPECT_EQ(server.Requests, 1);
    }
}

TEST(UpdateCheck, NoServerRetriesAfterAMinuteAndNoAddressNeverChecks) {
    QTcpServer closed;
    // Listening and then closing yields a local port with nothing behind it, so the connection is
    // refused.
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const QString url = QStringLiteral("http://127.0.0.1:%1/version.txt").arg(closed.serverPort());
    closed.close();
    CheckBench bench(url);
    // After a failed check the timer is re-armed with a 60000 ms interval.
    ASSERT_TRUE(QTest::qWaitFor([&] { return bench.menu->TimeGetIp().interval() == 60000; }, 15000));
    EXPECT_TRUE(bench.menu->TimeGetIp().isActive());

    // An empty version address means the timer is never started.
    CheckBench none(QString{});
    EXPECT_FALSE(none.menu->TimeGetIp().isActive());
}

// The runtime folder also serves as the data folder, memo lines are collected in order, and the
// preview page is parented to the main window so that the window owns it.
struct CompanionBench {
    MainWindowFixture f;
    QTemporaryDir runtime;
    QStringList memo;
    std::unique_ptr<MaintenanceMenu> menu;
    CompanionBench() {
        MaintenanceContext context;
        context.MainWindow = &f.Window();
        context.Link = &f.Window().Link();
        context.DataFolder = runtime.path().toStdString();
        context.SettingsFile = std::filesystem::path(runtime.path().toStdString()) / kSettingsFileName;
        context.RuntimeFolder = runtime.path().toStdString();
        context.AddMemoLine = [this](const QString& line) { memo << line; };
        context.PreviewPage = new QWidget(&f.Window());
        menu = std::make_unique<MaintenanceMenu>(context);
    }
};

TEST(CompanionHandOff, AbsentAcceptingAndRefusing) {
    CompanionBench bench;
    const std::vector<uint16_t> samples = {100, 102, 104};
    // Called twice with nothing listening; each call adds one memo line, so two identical lines
    // are expected.
    bench.menu->ForwardSamples(samples);
    bench.menu->ForwardSamples(samples);
    EXPECT_EQ(bench.memo,
              (QStringList{QStringLiteral("TQ-750没有运行."), QStringLiteral("TQ-750没有运行.")}));
    // The line goes through (i, h/2 + d[i]).
    const QImage preview = bench.menu->PreviewImage()->pixmap().toImage();
    // For samples 100, 102 and 104 the offsets are -2, 0 and 2 (see received below), so the pixel
    // at x = 2 lies two rows below the middle.
    EXPECT_EQ(preview.pixelColor(2, preview.height() / 2 + 2), QColor(Qt::black));

    for (bool accept : {true, false}) {
        bench.memo.clear();
        std::string error;
        // Starts listening in the runtime folder, where the menu looks for the companion; on
        // failure the error text explains why.
        auto companion = CompanionListener::Start(bench.runtime.path().toStdString(), error);
        ASSERT_TRUE(companion) << error;
        std::vector<int32_t> received;
        // ServeOne blocks for up to 5000 ms on its own thread while ForwardSamples runs on this
        // one; the return value of the callback decides between acceptance and refusal.
        std::thread serve([&] {
            companion->ServeOne(
                [&](const std::vector<int32_t>& d) {
                    received = d;
                    return accept;
                },
                5000);
        });
        bench.menu->ForwardSamples(samples);
        // The thread is joined before received is read, so its write has finished.
        serve.join();
        // The samples arrive as offsets from 102: 100→-2, 102→0, 104→2.
        EXPECT_EQ(received, (std::vector<int32_t>{-2, 0, 2}));
        EXPECT_EQ(bench.memo, QStringList{accept ? QStringLiteral("发送成功！")
                                                 : QStringLiteral("发送失败，可能没有连接TQ-750！")});
    }
    // No samples: nothing to divide, nothing sent.
    bench.memo.clear();
    // An empty array sends nothing and writes no memo line.
    bench.menu->ForwardSamples({});
    EXPECT_TRUE(bench.memo.isEmpty());
}

TEST(CompanionHandOff, TheInstrumentsSampleArraysReachTheMemo) {
    MainWindowFixture f(true);
    // The button is clicked only once the link's reader thread exists, so the instrument's answer
    // can be read.
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.Window().Link().HasReaderThread(); }, 10000));
    f.Find<QPushButton>("spSkinButton7")->click();  // "纹波": the instrument answers with samples
    auto* memo = f.Find<QPlainTextEdit>("Memo1");
    // A memo line naming the companion shows that the samples from the instrument reached the
    // hand-off.
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return memo->toPlainText().contains(QStringLiteral("TQ-750")); }, 10000));
}

}  // namespace
}  // namespace tq

#include "maintenance_windows_test.moc"
