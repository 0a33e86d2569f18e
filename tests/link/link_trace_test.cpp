// The link trace: its line format, the queue that never makes the link wait, the size bound, a
// whole session with the virtual instrument checked line by line against the framing, and the
// decoder reading a session and damaged traces back.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "capture/capture_intake.h"
#include "capture/capture_record.h"
#include "link/instrument_link.h"
#include "link/link_trace.h"
#include "link/owner_queue.h"
#include "link/trace_clock.h"
#include "link/trace_decoder.h"
#include "link/trace_line.h"
#include "link/tracing_hid_controller.h"
#include "pd/capability_entries.h"
#include "sim/virtual_instrument.h"
#include "tests/link/link_test_support.h"

namespace tq {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

class TempDir {
public:
    TempDir() {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // Pid plus test name keeps folders apart between test processes running at once and
        // between the tests of one run.
        path_ = fs::temp_directory_path() / ("tq740-trace-" + std::to_string(getpid()) + "-" + info->name());
        fs::create_directories(path_);
    }
    ~TempDir() {
        // The error_code overload of remove_all keeps a failed cleanup from throwing out of a
        // destructor.
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    fs::path operator/(const std::string& name) const { return path_ / name; }

private:
    fs::path path_;
};

std::vector<std::string> ReadLines(const fs::path& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    // A final line without a newline is still returned; newlines are stripped, so lines carry no
    // '\n'.
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Byte values wrap modulo 256, e.g. Sequence(3, 0xFE) gives FE FF 00.
std::vector<uint8_t> Sequence(size_t count, uint8_t first) {
    std::vector<uint8_t> bytes(count);
    for (size_t i = 0; i < count; ++i) bytes[i] = static_cast<uint8_t>(first + i);
    return bytes;
}

TEST(TraceLine, WrittenAndReadBack) {
    std::string text;
    // The stamp 1234567 is written as the value divided by 1000 with exactly three decimals,
    // "1234.567"; bytes are upper-case hex separated by single spaces.
    AppendTraceBytesLine(text, 1234567, TraceDirection::Out, std::vector<uint8_t>{0x00, 0xAA, 0x5F});
    EXPECT_EQ(text, "1234.567 OUT 00 AA 5F\n");
    text.clear();
    AppendTraceBytesLine(text, 5, TraceDirection::In, std::vector<uint8_t>{0x0C});
    EXPECT_EQ(text, "0.005 IN 0C\n");
    text.clear();
    AppendTraceLostLine(text, 20000, 17);
    EXPECT_EQ(text, "20.000 LOST 17\n");

    // Members after Readable have defaults, so an unreadable case needs only its text and false.
    struct Case {
        std::string Line;
        bool Readable;
        TraceLine::Kind Kind = TraceLine::Kind::Comment;
        uint64_t Micros = 0;
        std::vector<uint8_t> Bytes = {};
        uint64_t Count = 0;
    };
    // The parser accepts lower-case hex and a trailing carriage return, and treats both a '#' line
    // and an empty line as comments.
    const Case cases[] = {
        {"1234.567 OUT 00 AA 5F", true, TraceLine::Kind::Out, 1234567, {0x00, 0xAA, 0x5F}, 0},
        {"0.005 IN 0c ff\r", true, TraceLine::Kind::In, 5, {0x0C, 0xFF}, 0},
        {"20.000 LOST 17", true, TraceLine::Kind::Lost, 20000, {}, 17},
        {"9.999 END size bound reached", true, TraceLine::Kind::End, 9999, {}, 0},
        {"# a comment", true, TraceLine::Kind::Comment, 0, {}, 0},
        {"", true, TraceLine::Kind::Comment, 0, {}, 0},
        {"1.5 OUT 00", false},         // not three decimals
        {"1.500 SIDEWAYS 00", false},  // no such direction
        {"1.500 IN 0", false},         // half a byte
        {"1.500 IN 0G", false},
        {"1.500 LOST", false},
        {"OUT 00", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Line);
        const std::optional<TraceLine> line = ParseTraceLine(c.Line);
        // An ASSERT inside the loop ends the whole test at the first case whose readability is
        // wrong, instead of reading fields of an empty optional.
        ASSERT_EQ(line.has_value(), c.Readable);
        if (!line) continue;
        EXPECT_EQ(line->What, c.Kind);
        EXPECT_EQ(line->Micros, c.Micros);
        EXPECT_EQ(line->Bytes, c.Bytes);
        EXPECT_EQ(line->Count, c.Count);
    }
}

TEST(LinkTrace, AFullQueueDropsAndTheNextLineCountsWhatWasLost) {
    // Capacity 3: pushes of Size 0, 1 and 2 are accepted; 3 and 4 are refused and only counted.
    TraceQueue queue(3);
    TraceRecord record;
    for (int i = 0; i < 5; ++i) {
        record.Size = static_cast<uint8_t>(i);
        EXPECT_EQ(queue.Push(record), i < 3) << i;
    }
    TraceQueue::Batch batch;
    queue.Take(batch);
    ASSERT_EQ(batch.Records.size(), 3u);
    EXPECT_EQ(batch.Records[2].Size, 2);
    EXPECT_EQ(batch.Lost, 2u);
    // The first loss is stamped no earlier than the last record kept, so a LOST line written after
    // the kept lines keeps the times rising.
    EXPECT_GE(batch.FirstLostMicros, batch.Records[2].Micros);
    // Take emptied the queue, so a push is accepted again, and the next batch starts with a loss
    // count of 0.
    EXPECT_TRUE(queue.Push(record));
    queue.Take(batch);
    EXPECT_EQ(batch.Records.size(), 1u);
    EXPECT_EQ(batch.Lost, 0u);

    // Written out: the kept lines, then the count, then what came after.
    TempDir dir;
    LinkTrace::Options options;
    options.QueueCapacity = 4;
    // With no writer thread, queued records reach the file only when WritePending is called, so
    // the test decides exactly when the queue of 4 drains.
    options.WriterThread = false;
    std::shared_ptr<LinkTrace> trace = LinkTrace::Open(dir / "t", nullptr, options);
    ASSERT_TRUE(trace);
    // Six IN records into a queue of 4: the first four are kept and the last two counted as lost.
    for (uint8_t i = 0; i < 6; ++i) trace->RecordIn(Sequence(64, i));
    trace->WritePending();
    trace->RecordOut(Sequence(65, 0x40));
    trace->Close();
    const std::vector<std::string> lines = ReadLines(dir / "t");
    // Seven lines: the '#' header, four IN lines, one LOST line with count 2, and the OUT recorded
    // after the drain.
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[0][0], '#');
    for (size_t i = 1; i <= 4; ++i) {
        // Sequence(64, i) begins with byte i, so line i holds " IN 0" followed by i - 1 and a
        // space.
        EXPECT_NE(lines[i].find(" IN 0" + std::to_string(i - 1) + " "), std::string::npos) << lines[i];
        EXPECT_EQ(ParseTraceLine(lines[i])->Bytes, Sequence(64, static_cast<uint8_t>(i - 1)));
    }
    EXPECT_EQ(ParseTraceLine(lines[5])->What, TraceLine::Kind::Lost);
    EXPECT_EQ(ParseTraceLine(lines[5])->Count, 2u);
    EXPECT_EQ(ParseTraceLine(lines[6])->Bytes, Sequence(65, 0x40));
    EXPECT_EQ(trace->LostLines(), 2u);
    // Dropping lines is counted but does not end the trace; only the size bound does.
    EXPECT_FALSE(trace->Ended());
}

// Stamps, from the time-stamp counter where the kernel keeps time with it and from the steady
// clock, come out as the microseconds since the start that passed between them.
TEST(TraceClock, StampsTurnIntoTheTimeSinceTheStart) {
    // Best may use the time-stamp counter or fall back to the steady clock; Steady forces the
    // steady clock, so both paths run.
    for (TraceClock::Source source : {TraceClock::Source::Best, TraceClock::Source::Steady}) {
        const auto start = std::chrono::steady_clock::now();
        TraceClock clock(start, source);
        SCOPED_TRACE(clock.UsesCounter() ? "counter" : "steady clock");
        const uint64_t first = clock.Stamp();
        std::this_thread::sleep_for(30ms);
        const uint64_t second = clock.Stamp();
        const auto elapsed =
            std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start)
                .count();
        // Calibrate comes after both stamps are taken, and only then are they converted; the
        // conversion is checked against times measured before the call.
        clock.Calibrate();
        EXPECT_LE(clock.Micros(first), clock.Micros(second) - 30000);
        EXPECT_GE(clock.Micros(second), 30000u);
        // The 1000 microsecond slack allows for the gap between the last stamp and reading the
        // steady clock.
        EXPECT_LE(clock.Micros(second), static_cast<uint64_t>(elapsed) + 1000);
    }
}

// Several threads recording at once while the consumer takes batches: every record arrives whole
// or is counted as lost, each thread's records keep their order, and times never go back.
TEST(LinkTrace, ThreadsRecordingAtOnceLoseNothingUncountedAndTearNothing) {
    constexpr int kThreads = 3;
    constexpr int kPerThread = 20000;
    TraceQueue queue(64);  // small, so that it fills and drops while the threads race
    std::atomic<int> running{kThreads};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // Each thread gets its own copy of t; everything else, including the queue, is shared by
        // reference.
        threads.emplace_back([&, t] {
            std::array<uint8_t, kTraceOutBytes> bytes{};
            for (int i = 0; i < kPerThread; ++i) {
                // Every byte carries the thread and the low bits of the count: a torn copy shows.
                bytes.fill(static_cast<uint8_t>(t << 6 | (i & 63)));
                // Bytes 1 and 2 carry i high and low; 20000 fits in 16 bits, so the count read
                // back is exact.
                bytes[1] = static_cast<uint8_t>(i >> 8);
                bytes[2] = static_cast<uint8_t>(i);
                queue.Push(t == 0 ? TraceDirection::Out : TraceDirection::In, bytes);
            }
            --running;
        });
    }
    std::array<int, kThreads> lastSeen;
    lastSeen.fill(-1);
    uint64_t taken = 0;
    uint64_t lost = 0;
    uint64_t lastMicros = 0;
    TraceQueue::Batch batch;
    for (bool more = true; more;) {
        // running is read before Take, so when it is already 0 this Take starts after every push
        // and is the last one.
        more = running.load() > 0;  // one more Take after the last thread is done
        queue.Take(batch);
        lost += batch.Lost;
        for (const TraceRecord& r : batch.Records) {
            ASSERT_EQ(r.Size, kTraceOutBytes);
            const int thread = r.Bytes[0] >> 6;
            // The count is rebuilt from bytes 1 and 2; bytes from 3 on must all match the pattern
            // of that thread and count, or the copy was torn.
            const int count = r.Bytes[1] << 8 | r.Bytes[2];
            ASSERT_LT(thread, kThreads);
            EXPECT_EQ(r.Direction, thread == 0 ? TraceDirection::Out : TraceDirection::In);
            for (size_t i = 3; i < r.Bytes.size(); ++i)
                ASSERT_EQ(r.Bytes[i], static_cast<uint8_t>(thread << 6 | (count & 63))) << i;
            // Strictly greater: each thread's records keep their order, while counts that were
            // dropped leave gaps.
            EXPECT_GT(count, lastSeen[thread]);
            lastSeen[thread] = count;
            // Stamps never fall, across threads and across batches.
            EXPECT_GE(r.Micros, lastMicros);
            lastMicros = r.Micros;
            ++taken;
        }
    }
    for (std::thread& t : threads) t.join();
    // The loop's last Take already came after every push, so nothing can be left; a late loss
    // count is still added.
    queue.Take(batch);
    EXPECT_TRUE(batch.Records.empty());
    lost += batch.Lost;
    // Every push is either taken or counted as lost, with none missing and none counted twice.
    EXPECT_EQ(taken + lost, static_cast<uint64_t>(kThreads) * kPerThread);
    EXPECT_GT(taken, 0u);
}

TEST(LinkTrace, StopsAtItsSizeBoundWithALastLineSayingSo) {
    TempDir dir;
    LinkTrace::Options options;
    // Each 65-byte OUT line is about 200 bytes, so 100 of them go far past the 2000-byte bound.
    options.MaxBytes = 2000;
    std::shared_ptr<LinkTrace> trace = LinkTrace::Open(dir / "t", nullptr, options);
    ASSERT_TRUE(trace);
    for (int i = 0; i < 100; ++i) trace->RecordOut(Sequence(65, 0));
    trace->Close();
    // The bound covers everything, including the closing END line.
    EXPECT_LE(fs::file_size(dir / "t"), 2000u);
    const std::vector<std::string> lines = ReadLines(dir / "t");
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(ParseTraceLine(lines.back())->What, TraceLine::Kind::End);
    // Every line between the header and END carries all 65 bytes: the bound never cuts a line in
    // half.
    for (size_t i = 1; i + 1 < lines.size(); ++i) EXPECT_EQ(ParseTraceLine(lines[i])->Bytes.size(), 65u);
    EXPECT_TRUE(trace->Ended());
    // Problem names the bound it reached.
    EXPECT_NE(trace->Problem().find("2000"), std::string::npos);
}

TEST(LinkTrace, AFileThatCannotBeCreatedSaysWhy) {
    std::string error;
    // Open returns null and puts the system's text for the missing folder in error.
    EXPECT_EQ(LinkTrace::Open("/nonexistent-folder/trace.txt", &error), nullptr);
    EXPECT_EQ(error, "No such file or directory");
}

// A FIFO without a reader would hold the open for ever (the window would never show): the open
// gives up at once. One with a reader gets the trace.
TEST(LinkTrace, AFifoThatNobodyReadsIsRefusedAtOnce) {
    TempDir dir;
    const fs::path fifo = dir / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::string error;
    const auto start = std::chrono::steady_clock::now();
    // With no reader the open is refused at once instead of blocking; the 5 s limit on the next
    // line catches a hang.
    EXPECT_EQ(LinkTrace::Open(fifo, &error), nullptr);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
    EXPECT_EQ(error, "a FIFO that nobody reads; start its reader first");

    // A non-blocking open of the read end returns at once even though no writer exists yet.
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    std::shared_ptr<LinkTrace> trace = LinkTrace::Open(fifo, &error);
    ASSERT_NE(trace, nullptr) << error;
    // Close writes out what was queued, so the header is already in the FIFO when it is read.
    trace->Close();
    char head[64] = {};
    EXPECT_GT(::read(reader, head, sizeof head), 0);
    EXPECT_EQ(head[0], '#');
    ::close(reader);
}

TEST(LinkTrace, AWriteThatFailsIsNotTheSizeBound) {
    if (!fs::is_character_file("/dev/full")) GTEST_SKIP() << "no /dev/full";
    std::string error;
    // /dev/full opens, but every write to it fails with no space left.
    std::shared_ptr<LinkTrace> trace = LinkTrace::Open("/dev/full", &error);
    ASSERT_NE(trace, nullptr) << error;
    trace->RecordIn(Sequence(64, 1));
    trace->Close();
    EXPECT_TRUE(trace->WriteFailed());
    EXPECT_NE(trace->Problem().find("writing the trace failed"), std::string::npos) << trace->Problem();

    // For contrast, a file that reaches its size bound is Ended without WriteFailed.
    TempDir dir;
    LinkTrace::Options options;
    // 600 bytes holds the header and at most a few 65-byte lines, so ten of them reach the bound.
    options.MaxBytes = 600;
    std::shared_ptr<LinkTrace> bounded = LinkTrace::Open(dir / "t", nullptr, options);
    for (int i = 0; i < 10; ++i) bounded->RecordOut(Sequence(65, 0));
    bounded->Close();
    EXPECT_TRUE(bounded->Ended());
    EXPECT_FALSE(bounded->WriteFailed());
}

// --- a whole session with the virtual instrument ---

// The framing rules, written out here once more from the wire format: every OUT line is a first
// report (id 0, AA AA 55 55, length, code, up to 55 payload bytes) or one of the continuations its
// length calls for; every IN line is a reply header (AA AA AA AA 55 55 55 55, length, checksum,
// kind) or one of the 64-byte payload bodies its length calls for, and the checksum adds up.
struct FramingCheck {
    struct Command {
        uint8_t Code;
        std::vector<uint8_t> Payload;
    };
    std::vector<Command> Commands;
    std::map<uint32_t, int> Blocks;  // kind -> count

    // Each OUT report is 65 bytes with report id 0 first; a report either continues the current
    // command or starts a new one.
    void Out(const std::vector<uint8_t>& r) {
        ASSERT_EQ(r.size(), 65u);
        EXPECT_EQ(r[0], 0);
        // A continuation carries up to 64 payload bytes from r[1]; e.g. length 100: the first
        // report carries 55, leaving 45, which the next report supplies.
        if (outRemaining_ > 0) {
            const size_t part = std::min<size_t>(outRemaining_, 64);
            Commands.back().Payload.insert(Commands.back().Payload.end(), r.begin() + 1,
                                           r.begin() + 1 + part);
            outRemaining_ -= part;
            return;
        }
        ASSERT_EQ(std::vector<uint8_t>(r.begin() + 1, r.begin() + 5),
                  (std::vector<uint8_t>{0xAA, 0xAA, 0x55, 0x55}));
        // Little-endian length in r[5..8]; r[8] is widened before the shift by 24 so a high byte
        // cannot overflow a signed int.
        const uint32_t length = r[5] | r[6] << 8 | r[7] << 16 | static_cast<uint32_t>(r[8]) << 24;
        // The code sits at r[9], so r[10..64] leaves room for at most 55 payload bytes in the
        // first report.
        const size_t first = std::min<size_t>(length, 55);
        Commands.push_back({r[9], std::vector<uint8_t>(r.begin() + 10, r.begin() + 10 + first)});
        outRemaining_ = length - first;
    }

    void In(const std::vector<uint8_t>& b) {
        ASSERT_EQ(b.size(), 64u);
        // Outside a block, a body must be a reply header; length, checksum and kind sit at offsets
        // 8, 12 and 16.
        if (!inBlock_) {
            ASSERT_EQ(std::vector<uint8_t>(b.begin(), b.begin() + 8),
                      (std::vector<uint8_t>{0xAA, 0xAA, 0xAA, 0xAA, 0x55, 0x55, 0x55, 0x55}));
            inLength_ = LoadU32(b, 8);
            inChecksum_ = LoadU32(b, 12);
            inKind_ = LoadU32(b, 16);
            inPayload_.clear();
            inBlock_ = true;
            return;
        }
        // Whole 64-byte bodies are appended until the declared length is reached; the padding of
        // the last body is then cut off, e.g. length 3 keeps 3 of 64 bytes.
        inPayload_.insert(inPayload_.end(), b.begin(), b.end());
        if (inPayload_.size() < inLength_) return;
        inPayload_.resize(inLength_);
        // The checksum is a plain byte sum held in uint32_t, so it wraps the same way the stored
        // checksum does.
        uint32_t sum = 0;
        for (uint8_t byte : inPayload_) sum += byte;
        EXPECT_EQ(sum, inChecksum_) << "kind " << inKind_;
        ++Blocks[inKind_];
        inBlock_ = false;
    }

    // Only the OUT side is checked here; a reply block left open at the end is not reported.
    void Finished() const { EXPECT_EQ(outRemaining_, 0u) << "the trace ends inside a command"; }

private:
    size_t outRemaining_ = 0;
    bool inBlock_ = false;
    uint32_t inLength_ = 0, inChecksum_ = 0, inKind_ = 0;
    std::vector<uint8_t> inPayload_;
};

class KeepingEvents : public LinkEvents {
public:
    void OnConnectionState(ConnectionState state) override { State = state; }
    // Only blocks that ReceivedCapture returns as a stored capture become records; the rest leave
    // Captures unchanged.
    void OnCaptureBlock(std::span<const uint8_t> block, std::span<const uint8_t> lastPayload) override {
        if (auto stored =
                ReceivedCapture(ReceivedBlock{block, lastPayload}, CaptureAcceptance{false, false})) {
            Captures.push_back(BuildCaptureRecord(*stored));
        }
    }
    void OnEMarker(const TIdentityData&) override { ++EMarkers; }
    ConnectionState State = ConnectionState::NotConnected;
    std::vector<TCaptureRecord> Captures;
    int EMarkers = 0;
};

TEST(LinkTraceSession, EveryLineFitsTheFramingAndTheDecoderTellsTheSession) {
    TempDir dir;
    std::string error;
    std::shared_ptr<LinkTrace> trace = LinkTrace::Open(dir / "session.trace", &error);
    ASSERT_TRUE(trace) << error;

    VirtualInstrumentOptions simOptions;
    simOptions.TimeScale = 20;
    simOptions.StartAttached = false;  // the attach is the first thing the session does
    std::unique_ptr<VirtualHidController> simulated = CreateVirtualHidController(simOptions);
    const sim::InstrumentIdentity identity = simulated->Identity();
    // The tracing controller wraps the simulated one, so every report in either direction passes
    // through the trace.
    std::unique_ptr<HidController> controller = TracingHidController(std::move(simulated), trace);
    OwnerQueue queue;
    KeepingEvents events;
    LinkOptions linkOptions;
    linkOptions.LockFolder = dir / "locks";
    fs::create_directories(linkOptions.LockFolder);
    // The link posts its tasks to queue; they run only inside runUntil, on the test's thread.
    auto link = std::make_unique<InstrumentLink>(
        *controller, events, [&](InstrumentLink::Task task) { queue.Post(std::move(task)); }, linkOptions);
    auto runUntil = [&](const std::function<bool()>& done) {
        return queue.RunUntil(std::chrono::steady_clock::now() + 5s, done);
    };
    // The pointer is into events.Captures, a vector, so it is valid only until the next capture is
    // pushed.
    auto nextCapture = [&]() -> const TCaptureRecord* {
        const size_t seen = events.Captures.size();
        if (!runUntil([&] { return events.Captures.size() > seen; })) return nullptr;
        return &events.Captures.back();
    };

    link->Start();
    ASSERT_TRUE(runUntil([&] { return events.State == ConnectionState::Connected; }));
    // sent keeps each command so its payload can later be compared with what the trace shows.
    std::vector<LinkCommand> sent = {SinkControlCommand(SinkAction::Attach)};
    ASSERT_TRUE(link->SendCommand(sent.back()));
    const TCaptureRecord* attach = nextCapture();
    ASSERT_NE(attach, nullptr);
    const auto entries = BuildCapabilityEntries(attach->DecodeLists.Packets);
    ASSERT_TRUE(entries && entries->size() == 5u);
    sent.push_back(*RequestCommand((*entries)[1].Pdo, 2));
    ASSERT_TRUE(link->SendCommand(sent.back()));
    ASSERT_NE(nextCapture(), nullptr);
    sent.push_back(*PpsVoltageCommand((*entries)[4].Pdo, 5, 7200));
    ASSERT_TRUE(link->SendCommand(sent.back()));
    ASSERT_NE(nextCapture(), nullptr);
    sent.push_back(SinkControlCommand(SinkAction::ReadEMarker));
    ASSERT_TRUE(link->SendCommand(sent.back()));
    ASSERT_TRUE(runUntil([&] { return events.EMarkers > 0; }));
    ASSERT_TRUE(link->ReadDeviceInfo());
    // The link holds a reference to *controller, so it goes first; the queue's leftover tasks are
    // dropped, then the controller, and only then is the trace closed with every line written.
    link.reset();
    queue.Clear();
    controller.reset();
    trace->Close();
    // The session must fit within the default size bound, or the framing check below would see a
    // cut-off trace.
    ASSERT_FALSE(trace->Ended()) << trace->Problem();
    EXPECT_EQ(trace->LostLines(), 0u);

    // Line by line against the framing, in order and with rising times.
    FramingCheck check;
    uint64_t lastMicros = 0;
    size_t lineCount = 0;
    for (const std::string& text : ReadLines(dir / "session.trace")) {
        const std::optional<TraceLine> line = ParseTraceLine(text);
        ASSERT_TRUE(line) << text;
        // Comment lines, such as the header, are neither counted nor checked.
        if (line->What == TraceLine::Kind::Comment) continue;
        ++lineCount;
        // With nothing lost and no bound reached, only OUT and IN lines may appear.
        ASSERT_TRUE(line->What == TraceLine::Kind::Out || line->What == TraceLine::Kind::In) << text;
        EXPECT_GE(line->Micros, lastMicros) << text;
        lastMicros = line->Micros;
        if (line->What == TraceLine::Kind::Out) {
            check.Out(line->Bytes);
        } else {
            check.In(line->Bytes);
        }
        // An ASSERT inside check.Out or check.In only returns from that helper, so the fatal
        // failure is caught here to stop the loop and name the line.
        if (::testing::Test::HasFatalFailure()) FAIL() << "at " << text;
    }
    check.Finished();
    ASSERT_GT(lineCount, 100u);

    // The commands of the session, in order, with their payloads.
    std::vector<std::pair<uint8_t, size_t>> commands;
    for (const auto& c : check.Commands) commands.emplace_back(c.Code, c.Payload.size());
    // Codes and payload sizes of the five commands, in the order they were sent.
    EXPECT_EQ(commands, (std::vector<std::pair<uint8_t, size_t>>{{cmdSinkControl, 1},
                                                                 {cmdRequestFixedPdo, 8},
                                                                 {cmdRequestPps, 12},
                                                                 {cmdSinkControl, 1},
                                                                 {cmdDeviceInfo, 4}}));
    // Payloads are compared byte for byte, up to the shorter of the two lists.
    for (size_t i = 0; i < sent.size() && i < check.Commands.size(); ++i)
        EXPECT_EQ(check.Commands[i].Payload, sent[i].Payload) << "command " << i;
    // Four captures (attach, fixed, PPS, the e-Marker's exchange with the plug) came in fragments.
    EXPECT_GE(check.Blocks[pktCaptureFragment], 4 * 20);
    EXPECT_EQ(check.Blocks[pktEMarker], 1);
    EXPECT_EQ(check.Blocks[pktDeviceInfo], 1);
    EXPECT_GE(check.Blocks[pktLiveReadings], 1);

    // Read back readably.
    std::ifstream in(dir / "session.trace");
    std::ostringstream out;
    const TraceSummary summary = DecodeTrace(in, out);
    const std::string text = out.str();
    EXPECT_EQ(summary.Commands, 5u);
    EXPECT_EQ(summary.FramingProblems, 0u);
    EXPECT_EQ(summary.BadChecksums, 0u);
    EXPECT_EQ(summary.UnreadableLines, 0u);
    // The decoder reassembles as many captures as the link delivered, from the trace file alone.
    EXPECT_EQ(summary.Captures, events.Captures.size());
    EXPECT_GE(summary.Captures, 3u);
    for (const std::string& expected :
         {std::string("OUT cmdSinkControl (13), 1 byte: action 1 (connect Rd 5.1 kΩ on CC1)"),
          std::string("OUT cmdRequestFixedPdo (10), 8 bytes: object position 2, operating current 3000 mA"),
          std::string(
              "OUT cmdRequestPps (16), 12 bytes: object position 5, operating current 3000 mA, output "
              "voltage 7200 mV"),
          std::string("OUT cmdSinkControl (13), 1 byte: action 3 (read the cable e-Marker)"),
          std::string("OUT cmdDeviceInfo (15), 4 bytes: nonce 0x"),
          std::string("IN  pktEMarker (11), 20 bytes"), std::string("IN  pktDebugText (3)"),
          std::string("IN  pktLiveReadings (6), 28 bytes: VBUS "), std::string("IN  capture 1 complete: CC1"),
          std::string("Source Cap"),
          std::string("IN  pktDeviceInfo (17), 36 bytes: serial " + std::to_string(identity.Serial) +
                      ", hardware 1.05, BIOS 1.12, firmware 2019.02.28")}) {
        // Each fragment may sit anywhere in the decoded text.
        EXPECT_NE(text.find(expected), std::string::npos) << expected;
    }
}

// --- damaged traces ---

std::string Lines(const std::vector<std::pair<TraceDirection, std::vector<uint8_t>>>& reports) {
    // Header first, then one line per report, 1000 microseconds apart: 1.000, 2.000 and so on.
    std::string text = TraceFileHeader();
    uint64_t micros = 0;
    for (const auto& [direction, bytes] : reports)
        AppendTraceBytesLine(text, micros += 1000, direction, bytes);
    return text;
}

std::vector<uint8_t> Body(const ReportBody& body) {
    return std::vector<uint8_t>(body.begin(), body.end());
}

TEST(TraceDecoder, SaysWhereTheFramingBreaks) {
    using D = TraceDirection;
    const std::vector<uint8_t> text = {'h', 'i', 0};
    // good[0] is the reply header and good[1] the one body that holds the three bytes.
    const auto good = testing::ReplyBodies(pktDebugText, text);
    // The case list treats spoilt as a block whose checksum does not add up.
    const auto spoilt = testing::ReplyBodies(pktDebugText, text, 1);
    auto firstReport = [](uint8_t code, const std::vector<uint8_t>& payload) {
        const OutputReport report = CommandReport(code, payload, 0);
        return std::vector<uint8_t>(report.begin(), report.end());
    };
    // A one-byte payload fits the first report, so this command is complete by itself.
    const std::vector<uint8_t> ripple = firstReport(cmdMeasureRipple, {0});
    // 2060 payload bytes need the 55 in the first report plus 32 continuations; giving only the
    // first leaves the command unfinished.
    const std::vector<uint8_t> firstOfLong = firstReport(cmdFirmwareBlock, std::vector<uint8_t>(2060, 7));
    struct Case {
        const char* What;
        std::string Trace;
        size_t Commands, Blocks, BadChecksums, Problems;
        const char* Says;
    };
    const Case cases[] = {
        {"a good command and block",
         Lines({{D::Out, ripple}, {D::In, Body(good[0])}, {D::In, Body(good[1])}}), 1, 1, 0, 0,
         "pktDebugText (3), 3 bytes: \"hi\""},
        {"a spoilt checksum", Lines({{D::In, Body(spoilt[0])}, {D::In, Body(spoilt[1])}}), 0, 0, 1, 0,
         "summed; dropped"},
        {"a body outside any block", Lines({{D::In, Body(good[1])}}), 0, 0, 0, 1, "outside any reply block"},
        {"a report that starts no command", Lines({{D::Out, std::vector<uint8_t>(65, 0)}}), 0, 0, 0, 1,
         "starts no command"},
        {"a command cut short", Lines({{D::Out, firstOfLong}}), 0, 0, 0, 1, "ends inside cmdFirmwareBlock"},
        {"a short line", Lines({{D::Out, std::vector<uint8_t>(10, 0)}}), 0, 0, 0, 1,
         "10 bytes instead of 65"},
        {"lines lost", TraceFileHeader() + "5.000 LOST 3\n", 0, 0, 0, 0,
         "3 lines the trace could not keep up"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        std::istringstream in(c.Trace);
        std::ostringstream out;
        const TraceSummary summary = DecodeTrace(in, out);
        EXPECT_EQ(summary.Commands, c.Commands);
        EXPECT_EQ(summary.Blocks, c.Blocks);
        EXPECT_EQ(summary.BadChecksums, c.BadChecksums);
        EXPECT_EQ(summary.FramingProblems, c.Problems);
        EXPECT_NE(out.str().find(c.Says), std::string::npos) << out.str();
    }
}

// An endless input without line breaks (like /dev/zero): the reader holds one bounded line, stops
// at the first one that is too long and says where.
TEST(TraceDecoder, ReadsLineByLineAndStopsAtAnOverlongLine) {
    class Endless : public std::streambuf {
    public:
        explicit Endless(std::string start) : start_(std::move(start)) {}
        size_t Given() const { return given_; }

    protected:
        // First the rest of start_ is handed out as one chunk, then 4096 'x' bytes per call for
        // ever, with no line break.
        int_type underflow() override {
            // given_ serves both as the offset into start_ and as the total handed out, which the
            // test bounds.
            chunk_ = given_ < start_.size() ? start_.substr(given_) : std::string(4096, 'x');
            given_ += chunk_.size();
            // The get area points into chunk_, which stays unchanged until the next underflow.
            setg(chunk_.data(), chunk_.data(), chunk_.data() + chunk_.size());
            return traits_type::to_int_type(chunk_[0]);
        }

    private:
        std::string start_, chunk_;
        size_t given_ = 0;
    };
    // The comment line is exactly kTraceMaxLineBytes characters before its newline, the longest
    // line the reader accepts.
    const std::string comment = "#" + std::string(kTraceMaxLineBytes - 1, 'c') + "\n";  // just fits
    Endless source(comment + Lines({{TraceDirection::Out, std::vector<uint8_t>(65, 0)}}));
    std::istream in(&source);
    std::ostringstream out;
    const TraceSummary summary = DecodeTrace(in, out);
    const std::string header = TraceFileHeader();
    const size_t lines = static_cast<size_t>(std::count(header.begin(), header.end(), '\n'));
    EXPECT_EQ(summary.LongLine, lines + 3);
    // Lines read before the overlong one are still decoded.
    EXPECT_EQ(summary.OutReports, 1u);
    // The reader stops after a bounded amount of input instead of buffering the endless line.
    EXPECT_LT(source.Given(), 4 * kTraceMaxLineBytes + 8192);
    // The message names the line number at which reading stopped.
    EXPECT_NE(out.str().find("line " + std::to_string(lines + 3) + ": longer than 4096 bytes"),
              std::string::npos)
        << out.str();
}

}  // namespace
}  // namespace tq
