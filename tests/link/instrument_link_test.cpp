// The link with a scripted HID controller: claiming and releasing, the device lock, the reader
// thread's hand-off to the owner thread, and request/reply transactions.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "link/device_info.h"
#include "link/instrument_link.h"
#include "link/owner_queue.h"
#include "tests/link/link_test_support.h"

namespace tq {
namespace {

using namespace std::chrono_literals;
using testing::FakeController;
using testing::PutU32;
using testing::RecordingEvents;
using testing::ReplyBodies;
using testing::WrittenCommand;

// A lock folder of the test's own, removed afterwards.
class FreshLockFolder {
public:
    FreshLockFolder()
        : path_(std::filesystem::temp_directory_path() /
                ("tq740-link-test-" + std::to_string(getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name())) {
        std::filesystem::create_directories(path_);
    }
    ~FreshLockFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    operator const std::filesystem::path&() const { return path_; }

private:
    std::filesystem::path path_;
};

std::vector<uint8_t> LiveReadingsPayload(int32_t vbusMv) {
    std::vector<uint8_t> payload;
    for (int32_t v : {0, 600, 0, vbusMv, 1500, 1680, 0}) PutU32(payload, static_cast<uint32_t>(v));
    return payload;
}

// One link on the test thread, its calls queued in an OwnerQueue.
struct LinkFixture {
    explicit LinkFixture(FakeController& controller, const std::filesystem::path& lockFolder,
                         uint32_t timeoutMs = kTransactionTimeoutMs)
        : link(
              controller, events,
              [this](InstrumentLink::Task task) {
                  queue.Post(std::move(task));
                  ++posted;
              },
              LinkOptions{kDefaultInfoKey, lockFolder, timeoutMs}) {}
    ~LinkFixture() { queue.Clear(); }

    bool RunUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 5s) {
        return queue.RunUntil(std::chrono::steady_clock::now() + limit, done);
    }
    // Waits (without running the queue) until `count` more calls are queued for the owner thread.
    bool WaitForPosts(size_t from, size_t count) {
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        while (posted.load() < from + count) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(1ms);
        }
        return true;
    }

    std::atomic<size_t> posted{0};
    OwnerQueue queue;
    RecordingEvents events;
    InstrumentLink link;
};

TEST(InstrumentLinkConnection, ClaimsTheInstrumentAndReleasesItOnUnplug) {
    FakeController controller;
    controller.State->Answer = [](const WrittenCommand&) { return std::vector<ReportBody>{}; };
    const FreshLockFolder lock;
    LinkFixture f(controller, lock);
    f.link.Start();
    f.queue.RunPending();
    EXPECT_EQ(f.events.States, std::vector<ConnectionState>{ConnectionState::Connected});
    EXPECT_TRUE(f.link.HasReaderThread());

    // Another device coming or going changes nothing.
    controller.FireChange();
    f.queue.RunPending();
    EXPECT_EQ(f.events.States.size(), 1u);

    // Live reports reach the owner thread as copies, each in turn.
    for (int32_t mv = 5000; mv < 5010; ++mv)
        controller.State->Queue(ReplyBodies(pktLiveReadings, LiveReadingsPayload(mv)));
    ASSERT_TRUE(f.RunUntil([&] { return f.events.Readings.size() == 10; }));
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(f.events.Readings[static_cast<size_t>(i)].VbusMillivolts, 5000 + i);

    controller.Unplug();
    f.queue.RunPending();
    EXPECT_EQ(f.events.States.back(), ConnectionState::NotConnected);
    EXPECT_FALSE(f.link.HasDevice());
    EXPECT_FALSE(f.link.HasReaderThread());
    EXPECT_EQ(f.link.DeviceInfo(), TDeviceInfo{});
    EXPECT_FALSE(f.link.SendCommand(SinkControlCommand(SinkAction::Attach)));
}

TEST(InstrumentLinkConnection, TheDeviceFilterWantsIdentityAndReportLength) {
    struct Case {
        uint16_t Vendor;
        uint16_t Product;
        int Length;
        ConnectionState Expected;
    };
    for (const Case& c : {Case{0x1130, 0x0960, 65, ConnectionState::Connected},
                          Case{0x1130, 0x0960, 64, ConnectionState::NotConnected},
                          Case{0x1130, 0x0961, 65, ConnectionState::NotConnected},
                          Case{0x1131, 0x0960, 65, ConnectionState::NotConnected}}) {
        FakeController controller;
        const FreshLockFolder lock;
        controller.State->VendorId = c.Vendor;
        controller.State->ProductId = c.Product;
        controller.State->InputReportLength = c.Length;
        LinkFixture f(controller, lock);
        f.link.Start();
        f.queue.RunPending();
        EXPECT_EQ(f.link.State(), c.Expected) << c.Product << " " << c.Length;
        ASSERT_EQ(f.events.States, std::vector<ConnectionState>{c.Expected});
    }
}

TEST(InstrumentLinkConnection, ASecondCopyFindsTheInstrumentInUseAndSendsNothing) {
    const FreshLockFolder lock;
    FakeController first;
    LinkFixture a(first, lock);
    a.link.Start();
    a.queue.RunPending();
    ASSERT_EQ(a.link.State(), ConnectionState::Connected);

    FakeController second;
    LinkFixture b(second, lock);
    b.link.Start();
    b.queue.RunPending();
    EXPECT_EQ(b.events.States, std::vector<ConnectionState>{ConnectionState::InUse});
    EXPECT_TRUE(b.link.DeviceInUse());
    EXPECT_FALSE(b.link.HasReaderThread());
    EXPECT_FALSE(b.link.SendCommand(SinkControlCommand(SinkAction::Attach)));
    EXPECT_FALSE(b.link.ReadDeviceInfo());
    EXPECT_EQ(b.link.ReadScreenSetup().Result, ScreenSetupRead::Status::NotConnected);
    EXPECT_TRUE(second.State->Written.empty());
}

// The instrument's side of a transaction: answers the device-information and screen-setup
// requests, sending first whatever `before` holds.
struct ScriptedInstrument {
    TDeviceInfo Info{{0x00740001, 1234, 0x3F5A1C27, 0x8B04D2E9, 0x51C7A03D, 105, 112, 20190228, 0x1D2C3B4A}};
    std::vector<ReportBody> Before;
    uint32_t ChecksumDelta = 0;
    std::vector<uint8_t> Setup = {60, 1};

    std::vector<ReportBody> operator()(const WrittenCommand& command) const {
        std::vector<ReportBody> bodies = Before;
        std::vector<ReportBody> reply;
        if (command.Code == cmdDeviceInfo) {
            const uint32_t nonce = LoadU32(command.Payload, 0);
            std::vector<uint8_t> payload;
            for (uint32_t w : Info.Words) PutU32(payload, MaskDeviceInfoWord(w, nonce));
            reply = ReplyBodies(pktDeviceInfo, payload, ChecksumDelta);
        } else if (command.Code == cmdScreenSetupRead && command.Payload == std::vector<uint8_t>{0x20}) {
            reply = ReplyBodies(pktScreenSetup, Setup, ChecksumDelta);
        }
        bodies.insert(bodies.end(), reply.begin(), reply.end());
        return bodies;
    }
};

TEST(InstrumentLinkTransaction, ReadsDeviceInformationPastALiveReadingsBlockThatStillReachesTheOwner) {
    FakeController controller;
    ScriptedInstrument instrument;
    // Both complete before the reply; the spoiled one goes nowhere.
    instrument.Before = ReplyBodies(pktLiveReadings, LiveReadingsPayload(4000), 1);
    const auto good = ReplyBodies(pktLiveReadings, LiveReadingsPayload(5000));
    instrument.Before.insert(instrument.Before.end(), good.begin(), good.end());
    controller.State->Answer = instrument;
    const FreshLockFolder lock;
    LinkFixture f(controller, lock);
    f.link.Start();
    f.queue.RunPending();

    ASSERT_TRUE(f.link.ReadDeviceInfo());
    EXPECT_EQ(f.link.DeviceInfo(), instrument.Info);
    EXPECT_EQ(DeviceInfoText(f.link.DeviceInfo(), 2),
              "Serial No. 0000001234\n Hardware: 1.05\n     Bios: 1.12\n Firmware: 2019.02.28");
    EXPECT_FALSE(f.link.Transactions().TransactionMode());
    ASSERT_TRUE(f.RunUntil([&] { return !f.events.Readings.empty(); }));
    f.queue.RunPending();
    ASSERT_EQ(f.events.Readings.size(), 1u);
    EXPECT_EQ(f.events.Readings[0].VbusMillivolts, 5000);

    const ScreenSetupRead setup = f.link.ReadScreenSetup();
    EXPECT_EQ(setup.Result, ScreenSetupRead::Status::Read);
    EXPECT_EQ(setup.Value, (ScreenSetup{60, 1}));
}

TEST(InstrumentLinkTransaction, ACaptureRunningThroughATransactionArrivesWhole) {
    using testing::Fragment;
    FakeController controller;
    ScriptedInstrument instrument;
    instrument.Before = ReplyBodies(pktCaptureFragment, Fragment(0, 1, false, std::vector<uint8_t>(70, 2)));
    controller.State->Answer = instrument;
    const FreshLockFolder lock;
    LinkFixture f(controller, lock);
    f.link.Start();
    f.queue.RunPending();

    // The first fragment is queued for the owner, not yet handled, when the transaction starts.
    const size_t posted = f.posted.load();
    const auto first = ReplyBodies(pktCaptureFragment, Fragment(0, 0, false, std::vector<uint8_t>(70, 1)));
    controller.State->Queue(first);
    ASSERT_TRUE(f.WaitForPosts(posted, first.size()));

    ASSERT_TRUE(f.link.ReadDeviceInfo());  // the second fragment comes during it
    controller.State->Queue(
        ReplyBodies(pktCaptureFragment, Fragment(0, 2, true, std::vector<uint8_t>(70, 3))));
    ASSERT_TRUE(f.RunUntil([&] { return !f.events.Blocks.empty(); }));
    std::vector<uint8_t> expected;
    for (uint8_t b : {1, 2, 3}) expected.insert(expected.end(), 70, b);
    EXPECT_EQ(f.events.Blocks[0].Bytes, expected);
}

TEST(InstrumentLinkTransaction, TheLivePathDropsABlockCutByATransactionButNothingBeforeIt) {
    FakeController controller;
    ScriptedInstrument instrument;
    const std::vector<ReportBody> cut = ReplyBodies(pktDebugText, std::vector<uint8_t>(100, 'A'));
    ASSERT_EQ(cut.size(), 3u);
    instrument.Before = {cut[2]};  // the tail of the cut block goes to the transaction
    controller.State->Answer = instrument;
    const FreshLockFolder lock;
    LinkFixture f(controller, lock);
    f.link.Start();
    f.queue.RunPending();

    // A whole reading and the start of a debug line, queued for the owner before the transaction.
    const size_t posted = f.posted.load();
    std::vector<ReportBody> before = ReplyBodies(pktLiveReadings, LiveReadingsPayload(5000));
    before.insert(before.end(), cut.begin(), cut.begin() + 2);
    controller.State->Queue(before);
    ASSERT_TRUE(f.WaitForPosts(posted, before.size()));

    ASSERT_TRUE(f.link.ReadDeviceInfo());
    controller.State->Queue(ReplyBodies(pktDebugText, {'a', 'f', 't', 'e', 'r'}));
    ASSERT_TRUE(f.RunUntil([&] { return !f.events.DebugLines.empty(); }));
    EXPECT_EQ(f.events.DebugLines, std::vector<std::string>{"after"});
    ASSERT_EQ(f.events.Readings.size(), 1u);
    EXPECT_EQ(f.events.Readings[0].VbusMillivolts, 5000);
}

TEST(InstrumentLinkTransaction, ASpoiledChecksumTimesOutAndKeepsWhatWasHeld) {
    FakeController controller;
    ScriptedInstrument instrument;
    instrument.ChecksumDelta = 1;
    controller.State->Answer = instrument;
    const FreshLockFolder lock;
    LinkFixture f(controller, lock, 150);
    f.link.Start();
    f.queue.RunPending();

    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(f.link.ReadDeviceInfo());
    EXPECT_GE(std::chrono::steady_clock::now() - start, 150ms);
    EXPECT_EQ(f.link.DeviceInfo(), TDeviceInfo{});
    EXPECT_EQ(f.link.ReadScreenSetup().Result, ScreenSetupRead::Status::NoReply);
    EXPECT_FALSE(f.link.Transactions().TransactionMode());
}

TEST(InstrumentLinkTransaction, ATransactionStartsWithAnIdleAssembler) {
    FakeController controller;
    ScriptedInstrument instrument;
    controller.State->Answer = [&](const WrittenCommand& command) {
        if (command.Code != cmdCalibRead) return instrument(command);
        // Half a block, then silence: the transaction times out in the middle of it.
        std::vector<ReportBody> half = ReplyBodies(pktCalibValues, std::vector<uint8_t>(200, 1));
        half.resize(2);
        return half;
    };
    const FreshLockFolder lock;
    LinkFixture f(controller, lock, 150);
    f.link.Start();
    f.queue.RunPending();

    std::array<uint8_t, 24> values{};
    EXPECT_FALSE(f.link.Transact({cmdCalibRead, {0}}, pktCalibValues, values));
    // Left over, the part block would swallow the next reply's header.
    EXPECT_TRUE(f.link.ReadDeviceInfo());
    EXPECT_EQ(f.link.DeviceInfo().Serial(), 1234u);
}

TEST(SystemHidController, ReportsTheDeviceSetOnceAtStartAndStopsCleanly) {
    std::unique_ptr<HidController> controller = CreateSystemHidController();
    std::atomic<int> changes{0};
    controller->SetDeviceChangeHandler([&] { ++changes; });
    EXPECT_GE(changes.load(), 1);
    // Whatever HID devices this machine has: each is offered with its identity, none is taken.
    EXPECT_EQ(controller->Claim([&](const HidDevice& device) {
        EXPECT_GE(device.InputReportLength(), 0);
        EXPECT_FALSE(device.Path().empty());
        return false;
    }),
              nullptr);
    controller->SetDeviceChangeHandler({});
    const int seen = changes.load();
    controller.reset();
    EXPECT_EQ(changes.load(), seen);
}

TEST(TransactionChannel, WaitForReplyCopiesAtMostTheDestination) {
    TransactionChannel channel;
    std::atomic<bool> stop{false};
    channel.Begin();
    std::thread reader([&] {
        for (const ReportBody& body : ReplyBodies(pktScreenSetup, std::vector<uint8_t>(100, 7)))
            channel.FeedFromReader(body, stop);
    });
    std::array<uint8_t, 4> destination = {1, 1, 1, 1};
    size_t copied = 0;
    EXPECT_TRUE(channel.WaitForReply(pktScreenSetup, std::span(destination).first(2), 2000, &copied));
    reader.join();
    channel.End();
    EXPECT_EQ(copied, 2u);
    EXPECT_EQ(destination, (std::array<uint8_t, 4>{7, 7, 1, 1}));

    // Outside a transaction the reader keeps its bodies for the live path.
    EXPECT_FALSE(channel.FeedFromReader(ReplyBodies(pktScreenSetup, {1, 2})[0], stop));
    EXPECT_FALSE(channel.WaitForReply(pktScreenSetup, destination, 20));
}

TEST(TransactionChannel, AStopWakesAReaderWaitingWithACompletedBlock) {
    TransactionChannel channel;
    std::atomic<bool> stop{false};
    channel.Begin();
    std::atomic<bool> fed{false};
    std::thread reader([&] {
        for (const ReportBody& body : ReplyBodies(pktScreenSetup, {60, 0}))
            channel.FeedFromReader(body, stop);
        fed = true;
    });
    std::this_thread::sleep_for(20ms);
    EXPECT_FALSE(fed.load());  // holding the block for the owner
    stop = true;
    channel.Wake();
    reader.join();
    EXPECT_TRUE(fed.load());
}

}  // namespace
}  // namespace tq
