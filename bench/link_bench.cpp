// The inbound path of the instrument link on one core: report bodies through the LiveAssembler,
// HandleReply and the capture reassembly, up to the stored capture built from each completed
// block. The stream is what the instrument sends for a real capture (captures/negotiation-20v.pdw
// cut into 58-byte fragments, two reports each) with a live-readings block every 200 reports.
// The instrument sends at most 1,000 reports a second; the aim is over 100 times that.
// A second benchmark adds the reader thread and the hand-off of each body to the owner thread, once
// as it is and once with the link trace recording every report (the aim: within 10 % of it). Both
// runs read the same number of reports; compare them with --benchmark_repetitions and
// --benchmark_enable_random_interleaving, so that a change in the machine's load falls on both.
// A third reads the stream at the instrument's own rate, where the trace's cost is the CPU time
// it adds per report.
#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "capture/capture_intake.h"
#include "files/capture_file.h"
#include "link/dev_in_thread.h"
#include "link/instrument_link.h"
#include "link/owner_queue.h"
#include "link/tracing_hid_controller.h"

namespace {

using namespace tq;

constexpr size_t kFragmentData = 58;

std::vector<ReportBody> BlockBodies(uint32_t kind, const std::vector<uint8_t>& payload) {
    ReportBody header{};
    std::copy(kReplyMagic.begin(), kReplyMagic.end(), header.begin());
    const uint32_t fields[3] = {static_cast<uint32_t>(payload.size()), ByteSum(payload), kind};
    for (int f = 0; f < 3; ++f)
        for (int i = 0; i < 4; ++i) header[8 + 4 * f + i] = static_cast<uint8_t>(fields[f] >> (8 * i));
    std::vector<ReportBody> bodies = {header};
    for (size_t at = 0; at < std::max<size_t>(payload.size(), 1); at += kReportBodySize) {
        ReportBody body{};
        std::copy_n(payload.begin() + static_cast<std::ptrdiff_t>(at),
                    std::min(kReportBodySize, payload.size() - at), body.begin());
        bodies.push_back(body);
    }
    return bodies;
}

// Everything the instrument sends for one capture, with live readings in between.
std::vector<ReportBody> CaptureReports() {
    const CaptureReadResult read =
        ReadCaptureFile(std::string(TQ740_SOURCE_DIR) + "/captures/negotiation-20v.pdw");
    std::vector<uint8_t> stream(4, 0);
    stream.insert(stream.end(), read.Capture.RawData.begin(), read.Capture.RawData.end());
    std::vector<uint8_t> readings(28, 0);
    readings[12] = 0x88;  // 5000 mV
    readings[13] = 0x13;
    std::vector<ReportBody> reports;
    const size_t fragments = (stream.size() + kFragmentData - 1) / kFragmentData;
    for (size_t tag = 0; tag < fragments; ++tag) {
        const size_t at = tag * kFragmentData;
        const size_t size = std::min(kFragmentData, stream.size() - at);
        std::vector<uint8_t> payload = {0, static_cast<uint8_t>(tag),  tag + 1 == fragments,
                                        0, static_cast<uint8_t>(size), 0};
        payload.insert(payload.end(), stream.begin() + static_cast<std::ptrdiff_t>(at),
                       stream.begin() + static_cast<std::ptrdiff_t>(at + size));
        for (const ReportBody& body : BlockBodies(pktCaptureFragment, payload)) reports.push_back(body);
        if (reports.size() % 200 < 2) {
            for (const ReportBody& body : BlockBodies(pktLiveReadings, readings)) reports.push_back(body);
        }
    }
    return reports;
}

class NoDevices : public HidController {
public:
    void SetDeviceChangeHandler(std::function<void()>) override {}
    std::unique_ptr<HidDevice> Claim(const std::function<bool(const HidDevice&)>&) override {
        return nullptr;
    }
};

// Builds the stored capture of every completed block, as the main window does before its slots.
class StoringEvents : public LinkEvents {
public:
    size_t Captures = 0;
    size_t Readings = 0;
    void OnCaptureBlock(std::span<const uint8_t> block, std::span<const uint8_t> lastPayload) override {
        auto stored = ReceivedCapture(ReceivedBlock{block, lastPayload}, CaptureAcceptance{});
        benchmark::DoNotOptimize(stored);
        Captures += stored.has_value();
    }
    void OnLiveReadings(const LiveReadingValues&) override { ++Readings; }
};

void BM_InboundReportsOneCore(benchmark::State& state) {
    const std::vector<ReportBody> reports = CaptureReports();
    NoDevices controller;
    StoringEvents events;
    InstrumentLink link(controller, events, [](InstrumentLink::Task) {});
    for (auto _ : state) {
        for (const ReportBody& body : reports) link.ReceiveReport(body);
    }
    if (events.Captures != static_cast<size_t>(state.iterations())) state.SkipWithError("a capture was lost");
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(reports.size()));
    state.counters["reports_per_capture"] = static_cast<double>(reports.size());
}
BENCHMARK(BM_InboundReportsOneCore)->Unit(benchmark::kMicrosecond);

// A device that hands out the same reports in a loop, as many as it was granted, as fast as they
// are read.
class ReplayDevice : public HidDevice {
public:
    explicit ReplayDevice(const std::vector<ReportBody>& reports) : reports_(reports) {}
    // Hands out one report per interval at most, as the instrument sends them.
    void Pace(std::chrono::microseconds interval) {
        interval_ = interval;
        due_ = std::chrono::steady_clock::now();
    }
    uint16_t VendorId() const override { return kInstrumentVendorId; }
    uint16_t ProductId() const override { return kInstrumentProductId; }
    int InputReportLength() const override { return kInstrumentReportLength; }
    std::string Path() const override { return "replay"; }
    bool IsPluggedIn() const override { return true; }
    void Grant(size_t count) {
        {
            std::lock_guard lock(mutex_);
            granted_ += count;
        }
        changed_.notify_one();
    }
    int Read(uint8_t* buffer, size_t, int timeoutMs) override {
        {
            std::unique_lock lock(mutex_);
            if (!changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return granted_ > 0; }))
                return 0;
            --granted_;
        }
        if (interval_.count() > 0) {
            due_ = std::max(due_ + interval_, std::chrono::steady_clock::now() - interval_);
            std::this_thread::sleep_until(due_);
        }
        buffer[0] = 0;
        std::copy(reports_[next_].begin(), reports_[next_].end(), buffer + 1);
        next_ = (next_ + 1) % reports_.size();
        return kInstrumentReportLength;
    }
    bool Write(const uint8_t*, size_t) override { return true; }

private:
    const std::vector<ReportBody>& reports_;
    size_t next_ = 0;
    std::mutex mutex_;
    std::condition_variable changed_;
    size_t granted_ = 0;
    std::chrono::microseconds interval_{0};
    std::chrono::steady_clock::time_point due_;
};

// CPU time of the whole process (every thread, the trace's writer included), in microseconds.
double ProcessCpuMicros() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e6 + static_cast<double>(now.tv_nsec) / 1e3;
}

// What one run of the stream through the reader and owner threads cost.
struct OwnerRun {
    double ProcessCpuMicros = 0;  // every thread, the trace's writer included
    double Reports = 0;
    double LostLines = 0;  // trace lines dropped (with the trace only)
};

// The same stream read by the reader thread and handed over to this (owner) thread report by
// report, as the program does with its queued calls, one capture per iteration. With the trace,
// it is written to /dev/null without a size bound, so that it records all the way and the disk is
// not measured; what its writer still has to do at the end is part of the cost.
OwnerRun ReadThroughOwner(benchmark::State& state, bool traced, std::chrono::microseconds pace) {
    const std::vector<ReportBody> reports = CaptureReports();
    NoDevices controller;
    StoringEvents events;
    OwnerQueue queue;
    InstrumentLink link(controller, events, [&](InstrumentLink::Task task) { queue.Post(std::move(task)); });
    auto replay = std::make_unique<ReplayDevice>(reports);
    ReplayDevice& device = *replay;
    device.Pace(pace);
    std::unique_ptr<HidDevice> read = std::move(replay);
    std::shared_ptr<LinkTrace> trace;
    if (traced) {
        LinkTrace::Options options;
        options.MaxBytes = UINT64_MAX;
        trace = LinkTrace::Open("/dev/null", nullptr, options);
        read = TracingHidDevice(std::move(read), trace);
    }
    TransactionChannel channel;
    size_t handled = 0;  // owner thread only
    const double cpuBefore = ProcessCpuMicros();
    TDevInThread reader(*read, channel, [&](const ReportBody& body) {
        queue.Post([&link, &handled, body] {
            link.ReceiveReport(body);
            ++handled;
        });
    });
    for (auto _ : state) {
        const size_t target = handled + reports.size();
        device.Grant(reports.size());
        queue.RunUntil(std::chrono::steady_clock::now() + std::chrono::seconds(10),
                       [&] { return handled == target; });
    }
    reader.Terminate();
    queue.Clear();
    if (trace) trace->Close();
    if (events.Captures != static_cast<size_t>(state.iterations())) state.SkipWithError("a capture was lost");
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(reports.size()));
    return {ProcessCpuMicros() - cpuBefore,
            static_cast<double>(state.iterations()) * static_cast<double>(reports.size()),
            trace ? static_cast<double>(trace->LostLines()) : 0};
}

// As fast as the threads go. Argument 1: with the link trace.
void BM_ReaderThreadToOwner(benchmark::State& state) {
    const OwnerRun run = ReadThroughOwner(state, state.range(0) != 0, std::chrono::microseconds(0));
    state.counters["process_cpu_us_per_capture"] =
        run.ProcessCpuMicros / static_cast<double>(std::max<int64_t>(1, state.iterations()));
    // The writer runs in the time the link leaves idle: at this rate, far above the instrument's,
    // it may drop (and count) lines rather than slow the link.
    if (state.range(0) != 0) state.counters["trace_lost_share"] = run.LostLines / std::max(1.0, run.Reports);
}
BENCHMARK(BM_ReaderThreadToOwner)
    ->ArgName("trace")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(2000)  // the same report count with the trace and without
    // The hand-offs between the threads make single runs scatter on a busy machine: the fastest
    // repetition tells the cost of the work itself.
    ->ComputeStatistics("min",
                        [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); })
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

// The link at the instrument's own rate (a report every millisecond): the wall time is the
// instrument's, so what the trace costs shows in the CPU time of the whole process per report.
// Argument 1: with the link trace, every line written.
void BM_LinkAtInstrumentRate(benchmark::State& state) {
    const OwnerRun run = ReadThroughOwner(state, state.range(0) != 0, std::chrono::milliseconds(1));
    state.counters["process_cpu_us_per_report"] = run.ProcessCpuMicros / std::max(1.0, run.Reports);
    if (state.range(0) != 0) state.counters["trace_lost_share"] = run.LostLines / std::max(1.0, run.Reports);
}
BENCHMARK(BM_LinkAtInstrumentRate)
    ->ArgName("trace")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(4)  // 4 captures of 136 reports, about 0.55 s
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// What recording costs the thread of the link that reads or writes: one input body recorded per
// item, with the writer formatting into /dev/null beside it. At this rate the writer cannot keep
// up and most records take the path of a full queue (counted), which costs the same clock read.
void BM_TraceRecordOnLinkThread(benchmark::State& state) {
    const std::vector<ReportBody> reports = CaptureReports();
    LinkTrace::Options options;
    options.MaxBytes = UINT64_MAX;
    std::shared_ptr<LinkTrace> trace = LinkTrace::Open("/dev/null", nullptr, options);
    for (auto _ : state) {
        for (const ReportBody& body : reports) trace->RecordIn(body);
    }
    trace->Close();
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(reports.size()));
    state.counters["trace_lost_share"] =
        static_cast<double>(trace->LostLines()) /
        static_cast<double>(std::max<int64_t>(1, state.iterations() * static_cast<int64_t>(reports.size())));
}
BENCHMARK(BM_TraceRecordOnLinkThread)->Unit(benchmark::kMicrosecond);

// The same for a record that is kept: half a queue's worth recorded, then taken out untimed.
void BM_TraceQueueKeptRecord(benchmark::State& state) {
    constexpr size_t kCapacity = 16384;
    TraceQueue queue(kCapacity);
    TraceQueue::Batch batch;
    TraceRecord record;
    record.Direction = TraceDirection::In;
    record.Size = kTraceInBytes;
    uint64_t lost = 0;
    for (auto _ : state) {
        for (size_t i = 0; i < kCapacity / 2; ++i) queue.Push(record);
        state.PauseTiming();
        queue.Take(batch);
        lost += batch.Lost;
        state.ResumeTiming();
    }
    if (lost > 0) state.SkipWithError("a record was lost");
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kCapacity / 2));
}
BENCHMARK(BM_TraceQueueKeptRecord)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
