// The whole instrument link against the virtual instrument: claim, transactions, live readings,
// captures reassembled from many fragments and decoded, sink requests, the e-Marker, maintenance
// blocks, and the USB cable pulled in the middle of things. The bench runs 20 times faster than
// real time so the whole file takes a few seconds.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "capture/capture_intake.h"
#include "capture/capture_record.h"
#include "link/instrument_link.h"
#include "link/owner_queue.h"
#include "pd/capability_entries.h"
#include "pd/message_catalogue.h"
#include "pd/pd_message_names.h"
#include "pd/power_objects.h"
#include "sim/pd_messages.h"
#include "sim/virtual_instrument.h"

namespace tq {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr double kTimeScale = 20.0;

// Everything the link hands to the windows, kept for the checks. Called on the owner thread only.
class RecordingEvents : public LinkEvents {
public:
    void OnConnectionState(ConnectionState state) override { States.push_back(state); }
    void OnLiveReadings(const LiveReadingValues& readings) override { Readings.push_back(readings); }
    void OnCaptureGauge(int ccLine, uint32_t bytes) override {
        if (ccLine == 0) Cc1GaugeBytes.push_back(bytes);
    }
    void OnDebugLine(const std::string& line) override { DebugLines.push_back(line); }
    void OnCaptureBlock(std::span<const uint8_t> block, std::span<const uint8_t> lastPayload) override {
        if (auto stored =
                ReceivedCapture(ReceivedBlock{block, lastPayload}, CaptureAcceptance{false, false})) {
            Captures.push_back(BuildCaptureRecord(*stored));
        }
    }
    void OnEMarker(const TIdentityData& identity) override { EMarkers.push_back(identity); }
    void OnCalibrationText(CalibrationField field, const std::string& text) override {
        CalibrationTexts[static_cast<size_t>(field)] = text;
    }
    void OnSamples(std::span<const uint16_t> samples) override {
        Samples.assign(samples.begin(), samples.end());
    }

    bool HasDebugLine(const std::string& start) const {
        return std::any_of(DebugLines.begin(), DebugLines.end(),
                           [&](const std::string& line) { return line.rfind(start, 0) == 0; });
    }

    std::vector<ConnectionState> States;
    std::vector<LiveReadingValues> Readings;
    std::vector<uint32_t> Cc1GaugeBytes;
    std::vector<std::string> DebugLines;
    std::deque<TCaptureRecord> Captures;  // a deque: NextCapture's pointer stays valid
    std::vector<TIdentityData> EMarkers;
    std::array<std::string, 6> CalibrationTexts;
    std::vector<uint16_t> Samples;
};

VirtualInstrumentOptions FastBench() {
    VirtualInstrumentOptions options;
    options.TimeScale = kTimeScale;
    options.Seed = 7;
    return options;
}

std::vector<std::string> TypeNames(const TCaptureRecord& record) {
    std::vector<std::string> names;
    for (const TPdPacket& p : record.DecodeLists.Packets) names.push_back(p.TypeName);
    return names;
}

int MessageId(uint16_t header) {
    return (header >> 9) & 7;
}

// Every GoodCRC acknowledges the message just before it, on the same SOP.
void ExpectEachMessageAcknowledged(const TCaptureRecord& record) {
    const auto& packets = record.DecodeLists.Packets;
    ASSERT_EQ(packets.size() % 2, 0u);
    for (size_t i = 0; i + 1 < packets.size(); i += 2) {
        EXPECT_EQ(packets[i + 1].TypeName, "GoodCRC") << "after packet " << i;
        EXPECT_EQ(packets[i + 1].SopKind, packets[i].SopKind);
        EXPECT_EQ(MessageId(packets[i + 1].Header), MessageId(packets[i].Header));
    }
}

int LastVbusMv(const TCaptureRecord& record) {
    return record.VbusSamples.empty() ? -1 : record.VbusSamples.back();
}

class SimEndToEndTest : public testing::Test {
protected:
    void SetUp() override {
        const auto* info = testing::UnitTest::GetInstance()->current_test_info();
        LockFolder =
            fs::temp_directory_path() / ("tq740-sim-" + std::to_string(getpid()) + "-" + info->name());
        fs::create_directories(LockFolder);
    }
    void TearDown() override {
        Link.reset();  // stops the reader thread and lets go of the controller's handler
        Queue.Clear();
        Controller.reset();
        std::error_code ignored;
        fs::remove_all(LockFolder, ignored);
    }

    void Open(VirtualInstrumentOptions options = FastBench(), uint32_t transactionTimeoutMs = 2000) {
        Controller = CreateVirtualHidController(options);
        LinkOptions linkOptions;
        linkOptions.LockFolder = LockFolder;
        linkOptions.TransactionTimeoutMs = transactionTimeoutMs;
        Link = std::make_unique<InstrumentLink>(
            *Controller, Events, [this](InstrumentLink::Task task) { Queue.Post(std::move(task)); },
            linkOptions);
        Link->Start();
    }

    // Runs the owner thread's queue until done() or the limit.
    bool RunUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 5s) {
        return Queue.RunUntil(std::chrono::steady_clock::now() + limit, done);
    }
    bool WaitForState(ConnectionState state) {
        return RunUntil([&] { return !Events.States.empty() && Events.States.back() == state; });
    }
    // The next capture after those already received.
    const TCaptureRecord* NextCapture() {
        const size_t seen = Events.Captures.size();
        if (!RunUntil([&] { return Events.Captures.size() > seen; })) return nullptr;
        return &Events.Captures.back();
    }
    bool WaitForReading(int minVbusMv, int maxVbusMv) {
        return RunUntil([&] {
            return !Events.Readings.empty() && Events.Readings.back().VbusMillivolts >= minVbusMv &&
                   Events.Readings.back().VbusMillivolts <= maxVbusMv;
        });
    }

    fs::path LockFolder;
    OwnerQueue Queue;
    RecordingEvents Events;
    std::unique_ptr<VirtualHidController> Controller;
    std::unique_ptr<InstrumentLink> Link;
};

TEST_F(SimEndToEndTest, ConnectsAndAnswersLikeAnInstrument) {
    Open();
    ASSERT_TRUE(WaitForState(ConnectionState::Connected));
    // Its greeting.
    EXPECT_TRUE(RunUntil([&] { return Events.HasDebugLine("TQ-740 ready, firmware 2019.02.28"); }));

    ASSERT_TRUE(Link->ReadDeviceInfo());
    const sim::InstrumentIdentity id = Controller->Identity();
    EXPECT_EQ(Link->DeviceInfo().Serial(), id.Serial);
    EXPECT_EQ(Link->DeviceInfo().HardwareVersion(), id.HardwareVersion);
    EXPECT_EQ(Link->DeviceInfo().FirmwareDate(), id.FirmwareDate);
    EXPECT_EQ(Link->DeviceInfo().FirmwareChecksum(), id.FirmwareChecksum);
    EXPECT_EQ(Link->DeviceInfo().Words[4], id.DeviceId[2]);

    // The charger is on: 5 V with a load, Rd pulled against Rp on CC1, VCONN on CC2.
    ASSERT_TRUE(WaitForReading(4800, 5100));
    const LiveReadingValues r = Events.Readings.back();
    EXPECT_GT(r.VbusMilliamps, 300);
    EXPECT_NEAR(r.Cc1Millivolts, 1680, 50);
    EXPECT_NEAR(r.Cc2Millivolts, 4950, 50);
    EXPECT_NEAR(r.DpMillivolts, 600, 20);

    // Screen setup: read, written, read back.
    ScreenSetupRead setup = Link->ReadScreenSetup();
    ASSERT_EQ(setup.Result, ScreenSetupRead::Status::Read);
    EXPECT_EQ(setup.Value, (ScreenSetup{60, 0}));
    ASSERT_TRUE(Link->WriteScreenSetup({80, 1}));
    setup = Link->ReadScreenSetup();
    EXPECT_EQ(setup.Value, (ScreenSetup{80, 1}));

    // Calibration: write six values, read them back, measure VBUS.
    std::vector<uint8_t> values;
    for (int32_t v : {5012, 5000, 1500, 1498, -250, -251}) {
        for (int i = 0; i < 4; ++i)
            values.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
    }
    ASSERT_TRUE(Link->SendCommand(cmdCalibWrite, values));
    ASSERT_TRUE(Link->SendCommand(SingleByteCommand(cmdCalibRead)));
    ASSERT_TRUE(RunUntil([&] { return Events.CalibrationTexts[0] == "5.012"; }));
    EXPECT_EQ(Events.CalibrationTexts[5], "-0.251");
    Events.CalibrationTexts[1].clear();
    ASSERT_TRUE(Link->SendCommand(cmdCalibMeasure, std::vector<uint8_t>{0}));
    ASSERT_TRUE(RunUntil([&] { return !Events.CalibrationTexts[1].empty(); }));
    EXPECT_EQ(Events.CalibrationTexts[1].substr(0, 2), "4.");

    // Ripple measurement: a block of samples around VBUS.
    ASSERT_TRUE(Link->SendCommand(SingleByteCommand(cmdMeasureRipple)));
    ASSERT_TRUE(RunUntil([&] { return !Events.Samples.empty(); }));
    EXPECT_EQ(Events.Samples.size(), 500u);
    EXPECT_NEAR(Events.Samples.front(), 4950, 150);
}

TEST_F(SimEndToEndTest, AttachNegotiationArrivesAsOneDecodedCaptureFromManyFragments) {
    Open();
    const TCaptureRecord* capture = NextCapture();
    ASSERT_NE(capture, nullptr);

    EXPECT_EQ(TypeNames(*capture), (std::vector<std::string>{"Source Cap", "GoodCRC", "Request", "GoodCRC",
                                                             "Accept", "GoodCRC", "PS RDY", "GoodCRC"}));
    ExpectEachMessageAcknowledged(*capture);

    // The offered objects as the capability list shows them.
    const auto entries = BuildCapabilityEntries(capture->DecodeLists.Packets);
    ASSERT_TRUE(entries.has_value());
    std::vector<std::string> texts;
    for (const auto& e : *entries) texts.push_back(e.Text);
    EXPECT_EQ(texts, (std::vector<std::string>{"5.00V/3.00A", "9.00V/3.00A", "15.00V/3.00A", "20.00V/3.25A",
                                               "3.30-21.00V/3.00A"}));
    // The sink asked for 5 V (object 1) at 3 A.
    const uint32_t rdo = capture->DecodeLists.Packets[2].Objects[0];
    EXPECT_EQ(RdoObjectPosition(rdo), 1);
    EXPECT_EQ(RdoOperatingCurrentMa(rdo), 3000);

    // VBUS sampled every millisecond for the whole window: off at attach, 5 V at the end.
    EXPECT_GE(capture->VbusCount(), 500);
    EXPECT_LT(capture->VbusSamples.front(), 100);
    EXPECT_NEAR(LastVbusMv(*capture), 5000, 30);

    // It came in many fragments, and the gauge saw the stream grow.
    const auto fragmentLines = std::count_if(Events.DebugLines.begin(), Events.DebugLines.end(),
                                             [](const std::string& l) { return l.rfind("Tag = ", 0) == 0; });
    EXPECT_GT(fragmentLines, 20);
    ASSERT_GT(Events.Cc1GaugeBytes.size(), 20u);
    EXPECT_LT(Events.Cc1GaugeBytes.front(),
              *std::max_element(Events.Cc1GaugeBytes.begin(), Events.Cc1GaugeBytes.end()));
}

TEST_F(SimEndToEndTest, RequestsAreNegotiatedRecordedAndFollowedByTheReadings) {
    Open();
    const TCaptureRecord* attach = NextCapture();
    ASSERT_NE(attach, nullptr);
    const auto entries = BuildCapabilityEntries(attach->DecodeLists.Packets);
    ASSERT_TRUE(entries.has_value());
    ASSERT_EQ(entries->size(), 5u);
    Link->SetEndTimeFromText("100");

    const uint32_t fixed9V = (*entries)[1].Pdo;
    const uint32_t pps = (*entries)[4].Pdo;
    struct Case {
        const char* What;
        LinkCommand Command;
        const char* Answer;  // "Accept" or "Reject"
        int Position;
        bool Pps;
        int VbusMv;  // where VBUS ends
    };
    const Case cases[] = {
        {"fixed 9 V", *RequestCommand(fixed9V, 2), "Accept", 2, false, 9000},
        {"PPS 5 V", *PpsVoltageCommand(pps, 5, 5000), "Accept", 5, true, 5000},
        {"PPS 7.2 V", *PpsVoltageCommand(pps, 5, 7200), "Accept", 5, true, 7200},
        {"no sixth object", *RequestCommand(fixed9V, 6), "Reject", 6, false, 7200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        ASSERT_TRUE(Link->SendCommand(c.Command));
        const TCaptureRecord* capture = NextCapture();
        ASSERT_NE(capture, nullptr);
        const auto names = TypeNames(*capture);
        ASSERT_GE(names.size(), 4u);
        EXPECT_EQ(names[0], "Request");
        EXPECT_EQ(names[2], c.Answer);
        if (std::string(c.Answer) == "Accept") {
            EXPECT_EQ(names, (std::vector<std::string>{"Request", "GoodCRC", "Accept", "GoodCRC", "PS RDY",
                                                       "GoodCRC"}));
        }
        ExpectEachMessageAcknowledged(*capture);

        const uint32_t rdo = capture->DecodeLists.Packets[0].Objects[0];
        EXPECT_EQ(RdoObjectPosition(rdo), c.Position);
        EXPECT_EQ(IsPpsRequest(rdo), c.Pps);
        if (c.Pps) {
            EXPECT_EQ(RdoPpsOutputVoltageMv(rdo), c.VbusMv);
            EXPECT_EQ(RdoPpsOperatingCurrentMa(rdo), 3000);
        } else {
            EXPECT_EQ(RdoOperatingCurrentMa(rdo), 3000);
        }
        EXPECT_NEAR(LastVbusMv(*capture), c.VbusMv, 30);
        EXPECT_TRUE(WaitForReading(c.VbusMv - 150, c.VbusMv + 30));
    }
}

// The EPR charger of --simulate=epr: the attach enters EPR mode (the offer comes in chunks), an
// EPR object is asked for by its position and VBUS follows; the cable's e-Marker says EPR and 50 V.
TEST_F(SimEndToEndTest, EprChargerEntersEprModeAndDeliversItsEprObjects) {
    VirtualInstrumentOptions options = FastBench();
    options.Profile = sim::SourceProfile::Epr;
    Open(options);
    const TCaptureRecord* attach = NextCapture();
    ASSERT_NE(attach, nullptr);
    int extended = 0, eprRequests = 0, cableMessages = 0;
    for (const TPdPacket& p : attach->DecodeLists.Packets) {
        extended += !p.IsReset() && p.Head.Extended;
        eprRequests += p.Is(TPdMessageType::EprRequest);
        cableMessages += p.SopKind == kSopPrime;
    }
    EXPECT_GE(extended, 3);  // two chunks of the offer and the sink's chunk request
    EXPECT_EQ(eprRequests, 1);
    EXPECT_EQ(cableMessages, 4);  // the source's Discover Identity, the cable's ACK, their GoodCRCs
    ExpectEachMessageAcknowledged(*attach);

    Link->SetEndTimeFromText("300");
    std::vector<uint8_t> payload;
    for (uint32_t v : {8u, 5000u})
        for (int i = 0; i < 4; ++i) payload.push_back(static_cast<uint8_t>(v >> (8 * i)));
    ASSERT_TRUE(Link->SendCommand(cmdRequestFixedPdo, payload));
    const TCaptureRecord* capture = NextCapture();
    ASSERT_NE(capture, nullptr);
    ASSERT_GE(capture->DecodeLists.Packets.size(), 6u);
    const TPdPacket& request = capture->DecodeLists.Packets[0];
    EXPECT_TRUE(request.Is(TPdMessageType::EprRequest));
    EXPECT_EQ(request.Objects[0] >> 28, 8u);
    EXPECT_EQ(capture->DecodeLists.Packets[2].TypeName, "Accept");
    EXPECT_NEAR(LastVbusMv(*capture), 28000, 60);
    EXPECT_TRUE(WaitForReading(28000 - 150, 28000 + 40));

    ASSERT_TRUE(Link->SendCommand(SinkControlCommand(SinkAction::ReadEMarker)));
    ASSERT_TRUE(RunUntil([&] { return !Events.EMarkers.empty(); }));
    EXPECT_EQ(Events.EMarkers.back().CableVdo >> 17 & 1, 1u);
    EXPECT_EQ(Events.EMarkers.back().CableVdo >> 9 & 3, 3u);
}

TEST_F(SimEndToEndTest, DetachDropsVbusAndAttachNegotiatesAgain) {
    Open();
    ASSERT_NE(NextCapture(), nullptr);
    Link->SetEndTimeFromText("100");

    ASSERT_TRUE(Link->SendCommand(SinkControlCommand(SinkAction::Detach)));
    ASSERT_TRUE(WaitForReading(0, 50));
    EXPECT_EQ(Events.Readings.back().VbusMilliamps, 0);
    EXPECT_NEAR(Events.Readings.back().Cc1Millivolts, 3300, 50);  // nothing pulls Rp down any more

    // Without a source a request goes nowhere: the instrument says so and records nothing.
    const size_t capturesBefore = Events.Captures.size();
    ASSERT_TRUE(Link->SendCommand(*RequestCommand(sim::FixedPdo(9000, 3000, false), 2)));
    ASSERT_TRUE(RunUntil([&] { return Events.HasDebugLine("no source attached"); }));

    ASSERT_TRUE(Link->SendCommand(SinkControlCommand(SinkAction::Attach)));
    const TCaptureRecord* capture = NextCapture();
    ASSERT_NE(capture, nullptr);
    EXPECT_EQ(Events.Captures.size(), capturesBefore + 1);
    EXPECT_EQ(TypeNames(*capture).front(), "Source Cap");
    EXPECT_EQ(TypeNames(*capture).size(), 8u);
    EXPECT_TRUE(WaitForReading(4800, 5100));
}

TEST_F(SimEndToEndTest, ReadsTheCableEMarker) {
    Open();
    ASSERT_TRUE(WaitForState(ConnectionState::Connected));
    ASSERT_NE(NextCapture(), nullptr);  // the attach
    ASSERT_TRUE(Link->SendCommand(SinkControlCommand(SinkAction::ReadEMarker)));
    ASSERT_TRUE(RunUntil([&] { return !Events.EMarkers.empty(); }));

    const sim::CableIdentity cable = sim::BenchCableIdentity();
    const TIdentityData& id = Events.EMarkers.back();
    EXPECT_EQ(id.IdHeaderVdo, cable.IdHeaderVdo);
    EXPECT_EQ(id.CertStatVdo, cable.CertStatVdo);
    EXPECT_EQ(id.ProductVdo, cable.ProductVdo);
    EXPECT_EQ(id.CableVdo, cable.CableVdo);
    EXPECT_TRUE(id.HasCableVdo);
    EXPECT_EQ((id.IdHeaderVdo >> 27) & 7, 3u);  // passive cable
    EXPECT_EQ((id.CableVdo >> 5) & 3, 2u);      // 5 A

    // The exchange with the cable plug is recorded too: Discover Identity and its ACK on SOP'.
    const TCaptureRecord* capture = NextCapture();
    ASSERT_NE(capture, nullptr);
    const auto& packets = capture->DecodeLists.Packets;
    ASSERT_EQ(packets.size(), 4u);
    ExpectEachMessageAcknowledged(*capture);
    EXPECT_EQ(packets[0].SopKind, kSopPrime);
    EXPECT_EQ(packets[2].ObjectCount(), 5);
    EXPECT_EQ(packets[2].Objects[4], cable.CableVdo);
}

TEST_F(SimEndToEndTest, UnplugDuringATransactionThenReplug) {
    VirtualInstrumentOptions options = FastBench();
    options.ReplyLatencyMicros = 10'000'000;  // 500 ms of real time before an answer
    Open(options, kTransactionTimeoutMs);
    ASSERT_TRUE(WaitForState(ConnectionState::Connected));
    ASSERT_TRUE(Link->ReadDeviceInfo());
    ASSERT_NE(Link->DeviceInfo().Serial(), 0u);

    std::thread puller([&] {
        std::this_thread::sleep_for(50ms);
        Controller->Unplug();
    });
    // The answer never comes, and the wait does not sit out its time-out: it ends with the reader.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(Link->ReadDeviceInfo());
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(kTransactionTimeoutMs));
    puller.join();

    ASSERT_TRUE(WaitForState(ConnectionState::NotConnected));
    EXPECT_FALSE(Link->HasDevice());
    EXPECT_EQ(Link->DeviceInfo(), TDeviceInfo{});
    EXPECT_FALSE(Link->SendCommand(SinkControlCommand(SinkAction::Attach)));
    EXPECT_EQ(Link->ReadScreenSetup().Result, ScreenSetupRead::Status::NotConnected);

    Controller->Replug();
    ASSERT_TRUE(WaitForState(ConnectionState::Connected));
    ASSERT_TRUE(Link->ReadDeviceInfo());
    EXPECT_EQ(Link->DeviceInfo().Serial(), Controller->Identity().Serial);
}

TEST_F(SimEndToEndTest, UnplugDuringACaptureThenReplug) {
    VirtualInstrumentOptions options = FastBench();
    // 4 ms of real time per report: the capture trickles in for about half a second, so it is still
    // far from complete when the cable is pulled, however late this thread gets to it.
    options.ReportIntervalMicros = 80'000;
    Open(options);
    ASSERT_TRUE(WaitForState(ConnectionState::Connected));
    ASSERT_TRUE(RunUntil([&] { return Events.Cc1GaugeBytes.size() >= 3; }));
    ASSERT_TRUE(Events.Captures.empty());

    Controller->Unplug();
    ASSERT_TRUE(WaitForState(ConnectionState::NotConnected));
    EXPECT_FALSE(Link->HasReaderThread());
    EXPECT_EQ(Link->DeviceInfo(), TDeviceInfo{});
    RunUntil([] { return false; }, 50ms);  // anything still queued is handled without effect
    EXPECT_TRUE(Events.Captures.empty());

    // Plugged back, the instrument starts over and its capture arrives whole.
    Controller->Replug();
    ASSERT_TRUE(WaitForState(ConnectionState::Connected));
    const TCaptureRecord* capture = NextCapture();
    ASSERT_NE(capture, nullptr);
    EXPECT_EQ(TypeNames(*capture).size(), 8u);
    ExpectEachMessageAcknowledged(*capture);
}

// --- maintenance blocks ---

void PutU32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
    if (bytes.size() < at + 4) bytes.resize(at + 4);
    for (int i = 0; i < 4; ++i) bytes[at + static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (8 * i));
}
uint32_t GetU32(const std::vector<uint8_t>& bytes, size_t at) {
    return LoadU32(std::span<const uint8_t>(bytes), at);
}

// A small firmware image (two blocks) with its length and checksum words, as the host lays it out.
struct FirmwareImage {
    std::vector<uint8_t> Bytes = std::vector<uint8_t>(0xD000, 0);
    uint32_t Length = 0xC000 + 0xF00;
    uint32_t Checksum = 0;

    FirmwareImage() {
        for (uint32_t o = 0xC000; o < Length; ++o) Bytes[o] = static_cast<uint8_t>(o * 31 + 7);
        PutU32(Bytes, 0xC200, Length - 0xC000);
        PutU32(Bytes, 0xC204, 0);
        for (uint32_t o = 0xC000; o < Length; o += 4) Checksum += GetU32(Bytes, o);
        PutU32(Bytes, 0xC204, Checksum);
    }
    std::vector<uint8_t> Block(uint32_t offset, uint32_t serial, uint32_t mask) const {
        std::vector<uint8_t> packet;
        PutU32(packet, 0, 0x08000000 + offset);
        PutU32(packet, 4, (offset - 0xC000) * 100 / (Length - 0xC000));
        PutU32(packet, 8, mask);
        for (uint32_t i = 0; i < 512; ++i)
            PutU32(packet, 12 + 4 * i, (GetU32(Bytes, offset + 4 * i) ^ mask) + serial);
        return packet;
    }
};

TEST_F(SimEndToEndTest, FirmwareAndBootPictureBlocksAreChecked) {
    Open();
    ASSERT_TRUE(WaitForState(ConnectionState::Connected));
    ASSERT_TRUE(Link->ReadDeviceInfo());
    const uint32_t serial = Link->DeviceInfo().Serial();
    const uint32_t installed = Link->DeviceInfo().FirmwareChecksum();

    const FirmwareImage image;
    for (bool corrupt : {true, false}) {
        SCOPED_TRACE(corrupt ? "corrupted block" : "good image");
        ASSERT_TRUE(Link->SendCommand(cmdFirmwareStart, std::vector<uint8_t>{0}));
        for (uint32_t offset = 0xC000; offset < image.Length; offset += 0x800) {
            std::vector<uint8_t> block = image.Block(offset, serial, 0x1234567u + offset);
            if (corrupt && offset == 0xC800) block[100] ^= 0x40;
            ASSERT_TRUE(Link->SendCommand(cmdFirmwareBlock, block));
        }
        ASSERT_TRUE(Link->SendCommand(cmdFirmwareEnd, std::vector<uint8_t>{0}));
        ASSERT_TRUE(RunUntil(
            [&] { return Events.HasDebugLine(corrupt ? "firmware checksum" : "firmware updated"); }));
        ASSERT_TRUE(Link->ReadDeviceInfo());
        EXPECT_EQ(Link->DeviceInfo().FirmwareChecksum(), corrupt ? installed : image.Checksum);
    }
    // A block out of address order: the loader gives up, and listens to everything again.
    ASSERT_TRUE(Link->SendCommand(cmdFirmwareStart, std::vector<uint8_t>{0}));
    ASSERT_TRUE(Link->SendCommand(cmdFirmwareBlock, image.Block(0xC800, serial, 1)));
    ASSERT_TRUE(RunUntil([&] { return Events.HasDebugLine("firmware block at 0x0800C800 out of order"); }));

    // Boot picture: a 2 x 2 picture in one repeat run is stored; runs that miss a pixel are not.
    struct PictureCase {
        uint16_t RunHeader;
        const char* Answer;
    };
    for (const PictureCase& c :
         {PictureCase{0x8004, "boot picture 2x2 stored"}, PictureCase{0x8003, "boot picture refused"}}) {
        std::vector<uint8_t> block(4 + 2048, 0);
        PutU32(block, 4, 2);  // width
        PutU32(block, 8, 2);  // height
        block[16] = static_cast<uint8_t>(c.RunHeader);
        block[17] = static_cast<uint8_t>(c.RunHeader >> 8);
        block[18] = 0x00;
        block[19] = 0xF8;  // red
        ASSERT_TRUE(Link->SendCommand(cmdBootPictureBlock, block));
        ASSERT_TRUE(Link->SendCommand(cmdBootPictureEnd, std::vector<uint8_t>{0, 0}));
        EXPECT_TRUE(RunUntil([&] { return Events.HasDebugLine(c.Answer); })) << c.Answer;
    }
}

// The same seed gives the same capture, byte for byte; another seed another jitter.
std::vector<uint8_t> FirstCaptureStream(uint32_t seed) {
    VirtualInstrumentOptions options = FastBench();
    options.Seed = seed;
    auto controller = CreateVirtualHidController(options);
    auto device = controller->Claim([](const HidDevice& d) { return IsInstrument(d); });
    if (!device) return {};
    ReplyAssembler assembler;
    std::vector<uint8_t> stream;
    std::array<uint8_t, kReportSize> report{};
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (std::chrono::steady_clock::now() < deadline &&
           device->Read(report.data(), report.size(), 100) >= 0) {
        assembler.FeedReport(std::span<const uint8_t, kReportBodySize>(report.data() + 1, kReportBodySize));
        if (!assembler.Complete()) continue;
        assembler.ClearComplete();
        if (assembler.Kind() != pktCaptureFragment) continue;
        const auto payload = assembler.Payload();
        stream.insert(stream.end(), payload.begin() + 6, payload.end());
        if (payload[2] != 0) return stream;
    }
    return {};
}

TEST(SimDeterminism, SameSeedSameCapture) {
    const std::vector<uint8_t> first = FirstCaptureStream(11);
    ASSERT_GT(first.size(), 1000u);
    EXPECT_EQ(FirstCaptureStream(11), first);
    EXPECT_NE(FirstCaptureStream(12), first);
}

}  // namespace
}  // namespace tq
