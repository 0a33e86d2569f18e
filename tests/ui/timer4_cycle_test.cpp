// Timer4's cycle after a connection, against a scripted instrument: the device information is read
// while the event loop goes on, one cycle runs at a time, and an unplug ends it cleanly.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <algorithm>
#include <atomic>

#include "link/device_info.h"
#include "link/instrument_link.h"
#include "maintenance/ui/maintenance_menu.h"
#include "tests/link/link_test_support.h"

namespace tq {
namespace {

using testing::FakeController;
using testing::WrittenCommand;

constexpr int kWaitMs = 5000;

// A menu on a link of its own; the instrument answers the device information only when asked to.
struct Timer4Bench {
    Timer4Bench()
        : link(
              controller, events,
              [](InstrumentLink::Task task) {
                  QMetaObject::invokeMethod(qApp, std::move(task), Qt::QueuedConnection);
              },
              LinkOptions{kDefaultInfoKey, folder.path().toStdString()}) {
        controller.State->Answer = [this](const WrittenCommand& command) {
            std::vector<ReportBody> reply;
            if (command.Code != cmdDeviceInfo || !answers) return reply;
            std::vector<uint8_t> payload;
            for (uint32_t word : info.Words)
                testing::PutU32(payload, MaskDeviceInfoWord(word, LoadU32(command.Payload, 0)));
            return testing::ReplyBodies(pktDeviceInfo, payload);
        };
        MaintenanceContext context;
        context.MainWindow = &window;
        context.Link = &link;
        context.DataFolder = folder.path().toStdString();
        context.SettingsFile = context.DataFolder / "none.ini";
        menu = std::make_unique<MaintenanceMenu>(context);
        menu->Timer4().stop();  // the test starts the cycles itself
        link.Start();
    }
    ~Timer4Bench() {
        menu.reset();
        link.Stop();
    }
    long Sent(uint8_t code) {
        std::lock_guard guard(controller.State->Mutex);
        return std::count_if(controller.State->Commands.begin(), controller.State->Commands.end(),
                             [code](const WrittenCommand& c) { return c.Code == code; });
    }

    QTemporaryDir folder;
    FakeController controller;
    testing::RecordingEvents events;
    InstrumentLink link;
    QWidget window;
    std::unique_ptr<MaintenanceMenu> menu;
    std::atomic<bool> answers{false};
    TDeviceInfo info{{0x00740001, 4321, 1, 2, 3, 105, 112, 20190228, 0}};
};

TEST(Timer4Cycle, ReadsWhileTheWindowRunsOnceAtATimeAndAnUnplugEndsIt) {
    Timer4Bench b;
    ASSERT_TRUE(QTest::qWaitFor([&] { return b.link.HasReaderThread(); }, kWaitMs));

    // The tick returns with the read still open: the window goes on while the instrument is silent.
    b.menu->Timer4Timer();
    EXPECT_TRUE(b.menu->Timer4CycleRunning());
    EXPECT_TRUE(b.link.DeviceInfoReadRunning());
    EXPECT_FALSE(b.menu->Timer4().isActive());
    // A second tick meanwhile starts no second read.
    b.menu->Timer4Timer();
    QTest::qWait(50);
    EXPECT_EQ(b.Sent(cmdDeviceInfo), 1);
    EXPECT_TRUE(b.menu->Timer4CycleRunning());
    EXPECT_FALSE(b.menu->Timer4().isActive());

    // Unplugged during the read: the cycle ends, nothing more is sent, the timer runs again.
    b.controller.Unplug();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !b.menu->Timer4CycleRunning(); }, kWaitMs));
    EXPECT_TRUE(b.menu->Timer4().isActive());
    EXPECT_FALSE(b.link.DeviceInfoReadRunning());
    EXPECT_FALSE(b.link.Transactions().TransactionMode());
    EXPECT_EQ(b.Sent(cmdSetEndTime), 0);

    // Plugged in again and answering: the next tick reads the information, then sends the end time.
    b.answers = true;
    b.controller.Replug();
    ASSERT_TRUE(QTest::qWaitFor([&] { return b.link.DeviceInfo().Serial() == 4321; }, kWaitMs));
    ASSERT_TRUE(QTest::qWaitFor([&] { return b.Sent(cmdSetEndTime) == 1; }, kWaitMs));
    EXPECT_FALSE(b.menu->Timer4CycleRunning());
    EXPECT_TRUE(b.menu->Timer4().isActive());
    EXPECT_EQ(b.Sent(cmdDeviceInfo), 2);
}

}  // namespace
}  // namespace tq
