// The link with a scripted HID controller: claiming and releasing, the device lock, the reader
// thread's hand-off to the owner thread, and request/reply transactions.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <future>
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
    // The name joins the process id and the current test's name, so parallel runs do not collide.
    // Two links made in one test with the same folder share a lock, which
    // ASecondCopyFindsTheInstrumentInUseAndSendsNothing relies on.
    FreshLockFolder()
        : path_(std::filesystem::temp_directory_path() /
                ("tq740-link-test-" + std::to_string(getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name())) {
        std::filesystem::create_directories(path_);
    }
    ~FreshLockFolder() {
        // Uses the error_code overload so that a failed removal in the destructor is ignored
        // instead of throwing.
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    // The implicit conversion lets a FreshLockFolder be passed straight to LinkFixture as the lock
    // path.
    operator const std::filesystem::path&() const { return path_; }

private:
    std::filesystem::path path_;
};

// Seven little-endian 32-bit words (28 bytes, so ReplyBodies makes a header and one body). The
// fourth word is vbusMv, which the tests read back as VbusMillivolts.
std::vector<uint8_t> LiveReadingsPayload(int32_t vbusMv) {
    std::vector<uint8_t> payload;
    for (int32_t v : {0, 600, 0, vbusMv, 1500, 1680, 0}) PutU32(payload, static_cast<uint32_t>(v));
    return payload;
}

// One link on the test thread, its calls queued in an OwnerQueue.
struct LinkFixture {
    // The post callback is the link's only way onto the owner thread. It queues the task without
    // running it and counts it, so a test can tell how far the reader has got before it lets
    // anything reach the events.
    explicit LinkFixture(FakeController& controller, const std::filesystem::path& lockFolder,
                         uint32_t timeoutMs = kTransactionTimeoutMs)
        : link(
              controller, events,
              [this](InstrumentLink::Task task) {
                  queue.Post(std::move(task));
                  // Counted after Post, so once WaitForPosts sees the count, the task is already
                  // in the queue.
                  ++posted;
              },
              LinkOptions{kDefaultInfoKey, lockFolder, timeoutMs}) {}
    // Discards tasks the test never ran. The body runs before the members are destroyed, and link
    // goes first because it is declared last.
    ~LinkFixture() { queue.Clear(); }

    // The test thread acts as the owner thread. Queued tasks run until done returns true or the
    // limit passes, and false means the limit was reached.
    bool RunUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 5s) {
        return queue.RunUntil(std::chrono::steady_clock::now() + limit, done);
    }
    // Waits (without running the queue) until `count` more calls are queued for the owner thread.
    bool WaitForPosts(size_t from, size_t count) {
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        // from is a value of posted read before the bodies were queued, so the count is relative
        // to that point. The loop polls every millisecond and gives up after five seconds.
        while (posted.load() < from + count) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(1ms);
        }
        return true;
    }

    // Declared before link so that, by declaration order, the counter, queue and events exist
    // before the link's constructor receives them and outlive it.
    std::atomic<size_t> posted{0};
    OwnerQueue queue;
    RecordingEvents events;
    InstrumentLink link;
};

TEST(InstrumentLinkConnection, ClaimsTheInstrumentAndReleasesItOnUnplug) {
    FakeController controller;
    // Commands get no reply bodies at all; this test only needs the connection and the live
    // stream.
    controller.State->Answer = [](const WrittenCommand&) { return std::vector<ReportBody>{}; };
    const FreshLockFolder lock;
    LinkFixture f(controller, lock);
    f.link.Start();
    f.queue.RunPending();
    // Start only posts the connection state, so the state appears once the test thread runs the
    // queue.
    EXPECT_EQ(f.events.States, std::vector<ConnectionState>{ConnectionState::Connected});
    EXPECT_TRUE(f.link.HasReaderThread());

    // Another device coming or going changes nothing.
    controller.FireChange();
    // The fake refuses a second claim while the device is claimed, and the state list must still
    // hold just the one entry.
    f.queue.RunPending();
    EXPECT_EQ(f.events.States.size(), 1u);

    // Live reports reach the owner thread as copies, each in turn.
    for (int32_t mv = 5000; mv < 5010; ++mv)
        controller.State->Queue(ReplyBodies(pktLiveReadings, LiveReadingsPayload(mv)));
    // Ten two-body blocks, vbus 5000 to 5009, are queued at once. The loop below checks that they
    // arrive in that order, none merged or lost.
    ASSERT_TRUE(f.RunUntil([&] { return f.events.Readings.size() == 10; }));
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(f.events.Readings[static_cast<size_t>(i)].VbusMillivolts, 5000 + i);

    // Unplug makes the reader's pending Read return -1 and fires the change handler; running the
    // queue then delivers the result.
    controller.Unplug();
    f.queue.RunPending();
    EXPECT_EQ(f.events.States.back(), ConnectionState::NotConnected);
    EXPECT_FALSE(f.link.HasDevice());
    EXPECT_FALSE(f.link.HasReaderThread());
    EXPECT_EQ(f.link.DeviceInfo(), TDeviceInfo{});
    EXPECT_FALSE(f.link.SendCommand(SinkControlCommand(SinkAction::Attach)));
}

TEST(InstrumentLinkConnection, ABlockCutOffByAnUnplugDoesNotSwallowTheNextStreamsFirstBlock) {
    FakeController controller;
    const FreshLockFolder lock;
    LinkFixture f(controller, lock);
    f.link.Start();
    f.queue.RunPending();

    // 100 bytes make a header and two payload bodies. Only the first two are queued, so the block
    // is left one body short when the device goes away.
    const std::vector<ReportBody> cut = ReplyBodies(pktDebugText, std::vector<uint8_t>(100, 'A'));
    const size_t posted = f.posted.load();
    controller.State->Queue({cut.begin(), cut.begin() + 2});
    // The test counts one posted call per queued body, so both must have been handed on before the
    // unplug.
    ASSERT_TRUE(f.WaitForPosts(posted, 2));
    controller.Unplug();
    f.queue.RunPending();
    ASSERT_EQ(f.link.State(), ConnectionState::NotConnected);

    {
        // Plugged in again by hand rather than with Replug. The new block is then already in the
        // inbox when FireChange makes the link claim the device.
        std::lock_guard plug(controller.State->Mutex);
        controller.State->Present = true;
        controller.State->Plugged = true;
    }
    controller.State->Queue(ReplyBodies(pktDebugText, {'a', 'f', 't', 'e', 'r'}));
    controller.FireChange();
    ASSERT_TRUE(f.RunUntil([&] { return !f.events.DebugLines.empty(); }));
    // Only the new line may appear; the header of "after" must not have been taken as the missing
    // body of the cut block.
    EXPECT_EQ(f.events.DebugLines, std::vector<std::string>{"after"});
}

TEST(InstrumentLinkConnection, TheDeviceFilterWantsIdentityAndReportLength) {
    struct Case {
        uint16_t Vendor;
        uint16_t Product;
        int Length;
        ConnectionState Expected;
    };
    // The first case is the one expected to connect. Each other case changes one value by one: the
    // report length, the product id or the vendor id.
    for (const Case& c : {Case{0x1130, 0x0960, 65, ConnectionState::Connected},
                          Case{0x1130, 0x0960, 64, ConnectionState::NotConnected},
                          Case{0x1130, 0x0961, 65, ConnectionState::NotConnected},
                          Case{0x1131, 0x0960, 65, ConnectionState::NotConnected}}) {
        FakeController controller;
        // The folder has the same name on every pass. It is declared after the controller and
        // before the fixture, so it is removed after the link at the end of each pass and the next
        // case starts empty.
        const FreshLockFolder lock;
        controller.State->VendorId = c.Vendor;
        controller.State->ProductId = c.Product;
        controller.State->InputReportLength = c.Length;
        LinkFixture f(controller, lock);
        f.link.Start();
        f.queue.RunPending();
        EXPECT_EQ(f.link.State(), c.Expected) << c.Product << " " << c.Length;
        // Exactly one state is reported per case, whether the device was accepted or not.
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
    // Same lock folder as the first link, so this link finds the instrument in use even though its
    // own controller offers an unclaimed device.
    LinkFixture b(second, lock);
    b.link.Start();
    b.queue.RunPending();
    EXPECT_EQ(b.events.States, std::vector<ConnectionState>{ConnectionState::InUse});
    EXPECT_TRUE(b.link.DeviceInUse());
    EXPECT_FALSE(b.link.HasReaderThread());
    EXPECT_FALSE(b.link.SendCommand(SinkControlCommand(SinkAction::Attach)));
    EXPECT_FALSE(b.link.ReadDeviceInfo());
    EXPECT_EQ(b.link.ReadScreenSetup().Result, ScreenSetupRead::Status::NotConnected);
    // Checks the fake's raw output reports: nothing at all was written to the second device.
    EXPECT_TRUE(second.State->Written.empty());
}

// The instrument's side of a transaction: answers the device-information and screen-setup
// requests, sending first whatever `Before` holds and `After` after the reply.
struct ScriptedInstrument {
    TDeviceInfo Info{{0x00740001, 1234, 0x3F5A1C27, 0x8B04D2E9, 0x51C7A03D, 105, 112, 20190228, 0x1D2C3B4A}};
    std::vector<ReportBody> Before;
    std::vector<ReportBody> After;
    uint32_t ChecksumDelta = 0;
    std::vector<uint8_t> Setup = {60, 1};

    // Replies are Before, then the reply, then After. Only a device-information command, or a
    // screen-setup read whose payload is exactly {0x20}, gets a reply; any other command gets just
    // Before and After. ChecksumDelta goes into the reply header's checksum.
    std::vector<ReportBody> operator()(const WrittenCommand& command) const {
        std::vector<ReportBody> bodies = Before;
        std::vector<ReportBody> reply;
        if (command.Code == cmdDeviceInfo) {
            // The request's first four payload bytes are the nonce, and each information word goes
            // back masked with it; the link must undo the masking to match Info.
            const uint32_t nonce = LoadU32(command.Payload, 0);
            std::vector<uint8_t> payload;
            for (uint32_t w : Info.Words) PutU32(payload, MaskDeviceInfoWord(w, nonce));
            reply = ReplyBodies(pktDeviceInfo, payload, ChecksumDelta);
        } else if (command.Code == cmdScreenSetupRead && command.Payload == std::vector<uint8_t>{0x20}) {
            reply = ReplyBodies(pktScreenSetup, Setup, ChecksumDelta);
        }
        bodies.insert(bodies.end(), reply.begin(), reply.end());
        bodies.insert(bodies.end(), After.begin(), After.end());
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
    // RunUntil stops at the first reading; RunPending then runs anything else queued, so a reading
    // from the spoiled block would make the size check fail.
    ASSERT_TRUE(f.RunUntil([&] { return !f.events.Readings.empty(); }));
    f.queue.RunPending();
    ASSERT_EQ(f.events.Readings.size(), 1u);
    EXPECT_EQ(f.events.Readings[0].VbusMillivolts, 5000);

    // The second transaction on the same link must also work after the live blocks were routed
    // past the first.
    const ScreenSetupRead setup = f.link.ReadScreenSetup();
    EXPECT_EQ(setup.Result, ScreenSetupRead::Status::Read);
    EXPECT_EQ(setup.Value, (ScreenSetup{60, 1}));
}

// A capture of three fragments (three bodies each) with a device-information read somewhere in it.
TEST(InstrumentLinkTransaction, ACaptureRunningThroughATransactionArrivesWhole) {
    using testing::Fragment;
    std::vector<ReportBody> capture;
    std::vector<uint8_t> expected;
    for (uint8_t tag : {0, 1, 2}) {
        // Each payload is a 6-byte fragment header plus 70 bytes, 76 in all, so each fragment is a
        // header and two bodies: nine bodies in all. The last fragment carries the end flag.
        const std::vector<uint8_t> data(70, static_cast<uint8_t>(tag + 1));
        const auto bodies = ReplyBodies(pktCaptureFragment, Fragment(0, tag, tag == 2, data));
        ASSERT_EQ(bodies.size(), 3u);
        capture.insert(capture.end(), bodies.begin(), bodies.end());
        expected.insert(expected.end(), data.begin(), data.end());
    }
    // The capture's bodies [0, Started) are handed on before the read starts, [Started, Request)
    // come between the request and the reply, [Request, Reply) right after the reply, and the rest
    // once the read has returned.
    struct Case {
        size_t Started;
        size_t Request;
        size_t Reply;
    };
    // For example, Case{5, 6, 9} sends bodies 0 to 4 before the read (the first fragment and the
    // second's header and first body). Body 5 comes between request and reply, and bodies 6 to 8,
    // the whole third fragment, right after the reply.
    for (const Case& c : {Case{3, 6, 6},     // between fragments; the second during the read
                          Case{2, 3, 3},     // the first fragment's last body still to come
                          Case{4, 9, 9},     // right after the second fragment's header
                          Case{5, 6, 9},     // in the middle of it, the third after the reply
                          Case{5, 6, 7}}) {  // the third's header after the reply, its rest later
        SCOPED_TRACE(::testing::Message() << c.Started << " " << c.Request << " " << c.Reply);
        const auto at = [&](size_t i) { return capture.begin() + static_cast<std::ptrdiff_t>(i); };
        FakeController controller;
        ScriptedInstrument instrument;
        // Before gets [Started, Request) and After gets [Request, Reply); the rest is queued once
        // the read has returned.
        instrument.Before.assign(at(c.Started), at(c.Request));
        instrument.After.assign(at(c.Request), at(c.Reply));
        controller.State->Answer = instrument;
        const FreshLockFolder lock;
        LinkFixture f(controller, lock);
        f.link.Start();
        f.queue.RunPending();

        // Routed to the live path, queued for the owner but not yet handled, when the read starts.
        const size_t posted = f.posted.load();
        controller.State->Queue({capture.begin(), at(c.Started)});
        // The first Started bodies are posted but not run, so the owner side still holds them when
        // the transaction begins.
        ASSERT_TRUE(f.WaitForPosts(posted, c.Started));

        ASSERT_TRUE(f.link.ReadDeviceInfo());
        EXPECT_EQ(f.link.DeviceInfo(), instrument.Info);
        controller.State->Queue({at(c.Reply), capture.end()});
        ASSERT_TRUE(f.RunUntil([&] { return !f.events.Blocks.empty(); }));
        // Whatever the split, the three fragments must come out as one block whose bytes are the
        // three data parts in order.
        EXPECT_EQ(f.events.Blocks[0].Bytes, expected);
    }
}

TEST(InstrumentLinkTransaction, TheLivePathDropsABlockThatLostAReportButNothingBeforeIt) {
    FakeController controller;
    ScriptedInstrument instrument;
    controller.State->Answer = instrument;
    const FreshLockFolder lock;
    LinkFixture f(controller, lock);
    f.link.Start();
    f.queue.RunPending();

    // A whole reading and the start of a debug line whose last body is lost: the reply's header
    // comes in its place.
    const std::vector<ReportBody> cut = ReplyBodies(pktDebugText, std::vector<uint8_t>(100, 'A'));
    // A header and two payload bodies; only the first two are sent below.
    ASSERT_EQ(cut.size(), 3u);
    const size_t posted = f.posted.load();
    std::vector<ReportBody> before = ReplyBodies(pktLiveReadings, LiveReadingsPayload(5000));
    before.insert(before.end(), cut.begin(), cut.begin() + 2);
    controller.State->Queue(before);
    // Four bodies, four posts: the reading and the cut line are both queued for the owner before
    // the read begins.
    ASSERT_TRUE(f.WaitForPosts(posted, before.size()));

    ASSERT_TRUE(f.link.ReadDeviceInfo());
    controller.State->Queue(ReplyBodies(pktDebugText, {'a', 'f', 't', 'e', 'r'}));
    ASSERT_TRUE(f.RunUntil([&] { return !f.events.DebugLines.empty(); }));
    EXPECT_EQ(f.events.DebugLines, std::vector<std::string>{"after"});
    // The cut debug line is dropped, but the complete reading sent before it is kept.
    ASSERT_EQ(f.events.Readings.size(), 1u);
    EXPECT_EQ(f.events.Readings[0].VbusMillivolts, 5000);
}

TEST(InstrumentLinkTransaction, AReplyHalfReceivedWhenTheWaitEndsIsFinishedAndPassedOn) {
    FakeController controller;
    ScriptedInstrument instrument;
    std::vector<uint8_t> values;
    // Six values of four bytes each, 24 bytes, make a header and one payload body.
    for (int32_t v : {5012, 5000, 1500, 1498, -250, -251}) PutU32(values, static_cast<uint32_t>(v));
    const std::vector<ReportBody> late = ReplyBodies(pktCalibValues, values);
    ASSERT_EQ(late.size(), 2u);
    controller.State->Answer = [&](const WrittenCommand& command) {
        if (command.Code != cmdCalibRead) return instrument(command);
        // Only the header is sent in answer to the command, so the 150 ms transaction times out
        // midway through the reply.
        return std::vector<ReportBody>{late[0]};  // only the header before the wait ends
    };
    const FreshLockFolder lock;
    LinkFixture f(controller, lock, 150);
    f.link.Start();
    f.queue.RunPending();

    std::array<uint8_t, 24> destination{};
    // destination holds exactly the six four-byte values.
    EXPECT_FALSE(f.link.Transact({cmdCalibRead, {0}}, pktCalibValues, destination));
    // The rest comes late: the reply is finished and goes to the live side, as the block after it.
    std::vector<ReportBody> rest = {late[1]};
    const auto after = ReplyBodies(pktDebugText, {'a', 'f', 't', 'e', 'r'});
    rest.insert(rest.end(), after.begin(), after.end());
    // The missing body completes the calibration reply on the live side, and the debug block after
    // it must still be read as its own block.
    controller.State->Queue(rest);
    ASSERT_TRUE(f.RunUntil([&] { return !f.events.DebugLines.empty(); }));
    EXPECT_EQ(f.events.DebugLines, std::vector<std::string>{"after"});
    ASSERT_EQ(f.events.CalibrationTexts.size(), 6u);
    // 5012 and -251 come out as "5.012" and "-0.251".
    EXPECT_EQ(f.events.CalibrationTexts[0].second, "5.012");
    EXPECT_EQ(f.events.CalibrationTexts[5].second, "-0.251");

    // The link is not left stuck in the timed-out transaction.
    EXPECT_TRUE(f.link.ReadDeviceInfo());
}

TEST(InstrumentLinkTransaction, ASpoiledChecksumTimesOutAndKeepsWhatWasHeld) {
    FakeController controller;
    ScriptedInstrument instrument;
    // Every reply header's checksum is off by one, so no reply is accepted.
    instrument.ChecksumDelta = 1;
    controller.State->Answer = instrument;
    const FreshLockFolder lock;
    LinkFixture f(controller, lock, 150);
    f.link.Start();
    f.queue.RunPending();

    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(f.link.ReadDeviceInfo());
    // It fails only after the full 150 ms time-out, not as soon as the bad block arrives.
    EXPECT_GE(std::chrono::steady_clock::now() - start, 150ms);
    EXPECT_EQ(f.link.DeviceInfo(), TDeviceInfo{});
    // NoReply here, unlike NotConnected for the in-use link earlier: the instrument is connected
    // but never answers validly.
    EXPECT_EQ(f.link.ReadScreenSetup().Result, ScreenSetupRead::Status::NoReply);
    EXPECT_FALSE(f.link.Transactions().TransactionMode());
}

// The device information read that does not wait: silence fails after the time-out, a later poll
// takes the reply, a blocking transaction or an unplug ends it, and one read runs at a time.
TEST(InstrumentLinkTransaction, ADeviceInfoReadThatDoesNotWait) {
    FakeController controller;
    ScriptedInstrument instrument;
    // Atomic because the test thread changes it while the fake's Write, which calls this Answer,
    // is driven by the link.
    std::atomic<bool> silent{true};
    controller.State->Answer = [&](const WrittenCommand& command) {
        if (silent && command.Code == cmdDeviceInfo) return std::vector<ReportBody>{};
        return instrument(command);
    };
    const FreshLockFolder lock;
    LinkFixture f(controller, lock, 150);
    f.link.Start();
    f.queue.RunPending();
    auto infoRequests = [&] {
        // Commands is appended to under the state mutex in Write, so it is counted under the same
        // lock.
        std::lock_guard guard(controller.State->Mutex);
        return std::count_if(controller.State->Commands.begin(), controller.State->Commands.end(),
                             [](const WrittenCommand& c) { return c.Code == cmdDeviceInfo; });
    };
    auto pollToTheEnd = [&] {
        // Polls every 5 ms and runs the owner queue between polls. It stops at the first result
        // other than Waiting, or after five seconds.
        InstrumentLink::PendingRead read = InstrumentLink::PendingRead::Waiting;
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        while (read == InstrumentLink::PendingRead::Waiting && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(5ms);
            f.queue.RunPending();
            read = f.link.PollDeviceInfoRead();
        }
        return read;
    };

    ASSERT_TRUE(f.link.StartDeviceInfoRead());
    // A second start is refused while one read runs, and only one request reaches the device.
    EXPECT_FALSE(f.link.StartDeviceInfoRead());
    EXPECT_EQ(infoRequests(), 1);
    EXPECT_EQ(f.link.PollDeviceInfoRead(), InstrumentLink::PendingRead::Waiting);
    // With the instrument silent, the read ends as Failed once the 150 ms time-out passes.
    EXPECT_EQ(pollToTheEnd(), InstrumentLink::PendingRead::Failed);
    EXPECT_FALSE(f.link.Transactions().TransactionMode());
    EXPECT_EQ(f.link.DeviceInfo(), TDeviceInfo{});

    silent = false;
    ASSERT_TRUE(f.link.StartDeviceInfoRead());
    EXPECT_EQ(pollToTheEnd(), InstrumentLink::PendingRead::Read);
    EXPECT_EQ(f.link.DeviceInfo(), instrument.Info);
    EXPECT_FALSE(f.link.Transactions().TransactionMode());

    // A blocking transaction takes the stream over; its own reply still arrives.
    silent = true;
    ASSERT_TRUE(f.link.StartDeviceInfoRead());
    // The blocking screen-setup read is answered even though the device-information request stays
    // silent, and it ends the pending read.
    EXPECT_EQ(f.link.ReadScreenSetup().Result, ScreenSetupRead::Status::Read);
    EXPECT_FALSE(f.link.DeviceInfoReadRunning());
    EXPECT_EQ(f.link.PollDeviceInfoRead(), InstrumentLink::PendingRead::Failed);

    // An unplug ends a running read; nothing is left in transaction mode for the next instrument.
    ASSERT_TRUE(f.link.StartDeviceInfoRead());
    controller.Unplug();
    f.queue.RunPending();
    EXPECT_FALSE(f.link.HasDevice());
    EXPECT_FALSE(f.link.DeviceInfoReadRunning());
    EXPECT_FALSE(f.link.Transactions().TransactionMode());
    EXPECT_EQ(f.link.PollDeviceInfoRead(), InstrumentLink::PendingRead::Failed);
    // Without a device, a new read cannot start.
    EXPECT_FALSE(f.link.StartDeviceInfoRead());
    silent = false;
    // Replug plugs the device in again and fires the change handler, and the queue run below lets
    // the link claim it again.
    controller.Replug();
    f.queue.RunPending();
    ASSERT_TRUE(f.link.HasReaderThread());
    EXPECT_TRUE(f.link.ReadDeviceInfo());
}

TEST(InstrumentLinkTransaction, APartReplyLeftByATimedOutTransactionDoesNotSwallowTheNextOne) {
    FakeController controller;
    ScriptedInstrument instrument;
    controller.State->Answer = [&](const WrittenCommand& command) {
        if (command.Code != cmdCalibRead) return instrument(command);
        // Half a block, then silence: the transaction times out in the middle of it.
        std::vector<ReportBody> half = ReplyBodies(pktCalibValues, std::vector<uint8_t>(200, 1));
        // 200 bytes make a header and four payload bodies; only the header and the first payload
        // body are kept.
        half.resize(2);
        return half;
    };
    const FreshLockFolder lock;
    LinkFixture f(controller, lock, 150);
    f.link.Start();
    f.queue.RunPending();

    std::array<uint8_t, 24> values{};
    EXPECT_FALSE(f.link.Transact({cmdCalibRead, {0}}, pktCalibValues, values));
    // Kept, the part block would take the next reply's header as its payload.
    EXPECT_TRUE(f.link.ReadDeviceInfo());
    // The next reply is read whole and gives the expected serial.
    EXPECT_EQ(f.link.DeviceInfo().Serial(), 1234u);
}

TEST(SystemHidController, ReportsTheDeviceSetOnceAtStartAndStopsCleanly) {
    // The platform's real controller, run against whatever HID devices the machine has.
    std::unique_ptr<HidController> controller = CreateSystemHidController();
    std::atomic<int> changes{0};
    controller->SetDeviceChangeHandler([&] { ++changes; });
    // Setting a handler runs it at least once at once, with the devices present at that point.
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
    // After the handler is cleared and the controller destroyed, the count must not move again.
    EXPECT_EQ(changes.load(), seen);
}

TEST(TransactionChannel, WaitForReplyCopiesAtMostTheDestination) {
    TransactionChannel channel;
    std::atomic<bool> stop{false};
    channel.Begin();
    std::thread reader([&] {
        // A header and two bodies of 100 sevens, fed from a thread of their own while the test
        // thread waits for the reply.
        for (const ReportBody& body : ReplyBodies(pktScreenSetup, std::vector<uint8_t>(100, 7)))
            channel.FeedFromReader(body, stop);
    });
    std::array<uint8_t, 4> destination = {1, 1, 1, 1};
    size_t copied = 0;
    // The destination is cut to two bytes, so only two of the 100 reply bytes are copied.
    EXPECT_TRUE(channel.WaitForReply(pktScreenSetup, std::span(destination).first(2), 2000, &copied));
    reader.join();
    channel.End();
    EXPECT_EQ(copied, 2u);
    // The two bytes outside the span keep their 1s.
    EXPECT_EQ(destination, (std::array<uint8_t, 4>{7, 7, 1, 1}));

    // Outside a transaction the reader keeps its bodies for the live path.
    EXPECT_EQ(channel.FeedFromReader(ReplyBodies(pktScreenSetup, {1, 2})[0], stop),
              TransactionChannel::Route::Live);
    // With no transaction begun, the wait fails once its 20 ms are up.
    EXPECT_FALSE(channel.WaitForReply(pktScreenSetup, destination, 20));
}

TEST(TransactionChannel, AStopWakesAReaderWaitingWithACompletedBlock) {
    TransactionChannel channel;
    std::atomic<bool> stop{false};
    channel.Begin();
    std::atomic<bool> fed{false};
    std::thread reader([&] {
        // A complete two-byte screen-setup block arrives inside a transaction, but nobody waits
        // for it.
        for (const ReportBody& body : ReplyBodies(pktScreenSetup, {60, 0}))
            channel.FeedFromReader(body, stop);
        fed = true;
    });
    std::this_thread::sleep_for(20ms);
    // After 20 ms the feeder is still blocked on the completed block.
    EXPECT_FALSE(fed.load());  // holding the block for the owner
    stop = true;
    // Setting stop alone is not enough; Wake makes the held reader check it.
    channel.Wake();
    reader.join();
    EXPECT_TRUE(fed.load());
}

// The routing of the reader's bodies around the start and the end of transactions, one script
// per case, played on a thread of its own (a block wrongly held for the owner would stop it).
TEST(TransactionChannel, BlocksGoWholeToOneSide) {
    using Route = TransactionChannel::Route;
    // a is three bodies (header and two payload bodies) and b is two, so a block can be cut by b's
    // header.
    const std::vector<ReportBody> a = ReplyBodies(pktDebugText, std::vector<uint8_t>(100, 'A'));
    const std::vector<ReportBody> b = ReplyBodies(pktLiveReadings, LiveReadingsPayload(5000));
    ASSERT_EQ(a.size(), 3u);
    enum class Act { Begin, End, Feed };
    struct Op {
        Act What;
        ReportBody Body = {};
        // Only used for Feed ops; Begin and End leave it unused.
        Route Expected = Route::Live;
    };
    const auto begin = Op{Act::Begin};
    const auto end = Op{Act::End};
    const auto feed = [](const ReportBody& body, Route expected) { return Op{Act::Feed, body, expected}; };
    struct Case {
        const char* What;
        std::vector<Op> Ops;
        std::vector<uint32_t> PassedOn;  // kinds of the blocks passed on to the live side
    };
    const Route live = Route::Live;
    const Route taken = Route::Transaction;
    const Case cases[] = {
        {"a live block begun is finished on the live path",
         {feed(a[0], live), begin, feed(a[1], live), feed(a[2], live), feed(b[0], taken)},
         {}},
        {"a live block that lost a report is cut by the next header",
         {feed(a[0], live), feed(a[1], live), begin, feed(b[0], Route::TransactionCutLive)},
         {}},
        {"a transaction's block is finished after it ends and passed on",
         {begin, feed(a[0], taken), feed(a[1], taken), end, feed(a[2], taken), feed(b[0], live)},
         {pktDebugText}},
        {"a transaction's block that lost a report is dropped at the next header",
         {begin, feed(a[0], taken), feed(a[1], taken), end, feed(b[0], live), feed(b[1], live)},
         {}},
        {"a block an earlier transaction began is passed on, not held for the next",
         {begin, feed(a[0], taken), end, begin, feed(a[1], taken), feed(a[2], taken), feed(b[0], taken)},
         {pktDebugText}},
        {"a block an earlier transaction left half received is dropped at the next header",
         {begin, feed(a[0], taken), feed(a[1], taken), end, begin, feed(b[0], taken), end, feed(b[1], taken)},
         {pktLiveReadings}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        std::vector<uint32_t> passedOn;  // written with the channel locked
        // The callback records only the kind of each block passed on to the live side.
        TransactionChannel channel([&](uint32_t kind, std::vector<uint8_t>) { passedOn.push_back(kind); });
        channel.ReaderStarted();
        std::atomic<bool> stop{false};
        std::vector<Route> routes;
        std::promise<void> played;
        // Begin, End and Feed all run on the script thread in script order, as one reader would
        // call them.
        std::thread script([&] {
            for (const Op& op : c.Ops) {
                if (op.What == Act::Begin) channel.Begin();
                if (op.What == Act::End) channel.End();
                if (op.What == Act::Feed) routes.push_back(channel.FeedFromReader(op.Body, stop));
            }
            played.set_value();
        });
        // Two seconds is the limit for the whole script; a feed held for a missing owner makes it
        // run out.
        const bool finished = played.get_future().wait_for(2s) == std::future_status::ready;
        EXPECT_TRUE(finished) << "the reader was held";
        if (!finished) {
            // Releases a held feed so the join below cannot hang.
            stop = true;
            channel.Wake();
        }
        script.join();
        std::vector<Route> expected;
        for (const Op& op : c.Ops)
            if (op.What == Act::Feed) expected.push_back(op.Expected);
        EXPECT_EQ(routes, expected);
        // Compared after the join, so passedOn is no longer being written.
        EXPECT_EQ(passedOn, c.PassedOn);
    }
}

}  // namespace
}  // namespace tq
