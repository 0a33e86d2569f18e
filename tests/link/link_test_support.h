/*
 * Builds reply blocks as report bodies the way the instrument frames them, and supplies a fake HID
 * controller with a single device whose state the test shares through FakeHidState. Tests push
 * input reports with FakeHidState::Queue; FakeDevice::Read takes them from the inbox under the
 * mutex, waking on Arrived, and returns -1 once unplugged. FakeDevice::Write records each output
 * report, rebuilds whole commands from the host framing and then, outside the lock, asks Answer
 * for reply bodies and queues them. FakeController gives out the device only when it is present,
 * unclaimed and accepted by the filter, and runs the change handler on FireChange, Unplug and
 * Replug. RecordingEvents stores each event so the test can check it.
 */
#pragma once
// Test helpers of the link tests: reply blocks as report bodies, a scriptable HID controller with
// one device, and a LinkEvents that records what it is told.
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "link/hid_controller.h"
#include "link/link_events.h"
#include "link/report_framing.h"

namespace tq::testing {

// A reply block as the instrument sends it: the header body, then the payload in 64-byte bodies
// (at least one, zero-padded). checksumDelta spoils the header's checksum.
inline std::vector<ReportBody> ReplyBodies(uint32_t kind, const std::vector<uint8_t>& payload,
                                           uint32_t checksumDelta = 0) {
    // Header layout: the magic at the start, then three little-endian words at offsets 8, 12 and
    // 16: payload length, byte sum plus checksumDelta (wrapping as unsigned), and kind.
    ReportBody header{};
    std::copy(kReplyMagic.begin(), kReplyMagic.end(), header.begin());
    const uint32_t fields[3] = {static_cast<uint32_t>(payload.size()), ByteSum(payload) + checksumDelta,
                                kind};
    for (int f = 0; f < 3; ++f)
        for (int i = 0; i < 4; ++i) header[8 + 4 * f + i] = static_cast<uint8_t>(fields[f] >> (8 * i));
    std::vector<ReportBody> bodies = {header};
    size_t position = 0;
    // A do-while loop, so an empty payload still yields one zero body. For example, 100 bytes give
    // a header, a body of 64 and a body of 36 plus zero padding: three bodies.
    do {
        ReportBody body{};
        // Only the last body is partial; on the last pass, position stays at or below
        // payload.size().
        const size_t part = std::min(payload.size() - position, kReportBodySize);
        std::copy_n(payload.begin() + static_cast<std::ptrdiff_t>(position), part, body.begin());
        bodies.push_back(body);
        position += kReportBodySize;
    } while (position < payload.size());
    return bodies;
}

inline void PutU32(std::vector<uint8_t>& bytes, uint32_t value) {
    // Little-endian, least significant byte first, matching the words ReplyBodies and LoadU32 use.
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// A capture fragment payload.
inline std::vector<uint8_t> Fragment(uint8_t ccLine, uint8_t tag, bool end, const std::vector<uint8_t>& data,
                                     uint8_t level = 0) {
    // Six header bytes: line, tag, end flag (1 or 0), level, then the data length low byte first.
    // Only the low 16 bits of the length are kept.
    std::vector<uint8_t> payload = {ccLine,
                                    tag,
                                    static_cast<uint8_t>(end ? 1 : 0),
                                    level,
                                    static_cast<uint8_t>(data.size()),
                                    static_cast<uint8_t>(data.size() >> 8)};
    payload.insert(payload.end(), data.begin(), data.end());
    return payload;
}

// A whole command as the host wrote it, put back together from output reports.
struct WrittenCommand {
    uint8_t Code = 0;
    std::vector<uint8_t> Payload;
};

// What the fake device and its controller share with the test.
struct FakeHidState {
    std::mutex Mutex;
    std::condition_variable Arrived;
    // Each report is one byte longer than a body, with the leading id byte left zero.
    std::deque<std::vector<uint8_t>> Inbox;  // input reports, report id first
    std::vector<OutputReport> Written;
    std::vector<WrittenCommand> Commands;
    // Present decides whether Claim hands out the device; Plugged is what the open device reports
    // and what makes Read fail.
    bool Present = true;
    // Set by Claim and cleared by the FakeDevice destructor, so one device can be held at a time.
    bool Claimed = false;
    // Atomic because IsPluggedIn reads it without taking Mutex.
    std::atomic<bool> Plugged{true};
    uint16_t VendorId = kInstrumentVendorId;
    uint16_t ProductId = kInstrumentProductId;
    int InputReportLength = kInstrumentReportLength;
    // Called (under no lock) with each whole command; returns the reply bodies to queue.
    std::function<std::vector<ReportBody>(const WrittenCommand&)> Answer;

    // Partial command being received from the reports.
    std::optional<WrittenCommand> Pending;
    // Guarded by Mutex together with Pending, since Parse runs inside Write's lock.
    uint32_t PendingLength = 0;

    void Queue(const std::vector<ReportBody>& bodies) {
        {
            std::lock_guard lock(Mutex);
            for (const ReportBody& body : bodies) {
                std::vector<uint8_t> report(1 + kReportBodySize, 0);
                std::copy(body.begin(), body.end(), report.begin() + 1);
                Inbox.push_back(std::move(report));
            }
        }
        // Notified after the lock is released, so a woken Read can take the mutex at once.
        Arrived.notify_all();
    }
    size_t CommandCount() {
        std::lock_guard lock(Mutex);
        return Commands.size();
    }
};

class FakeDevice final : public HidDevice {
public:
    explicit FakeDevice(std::shared_ptr<FakeHidState> state) : state_(std::move(state)) {}
    ~FakeDevice() override {
        std::lock_guard lock(state_->Mutex);
        state_->Claimed = false;
    }
    uint16_t VendorId() const override { return state_->VendorId; }
    uint16_t ProductId() const override { return state_->ProductId; }
    int InputReportLength() const override { return state_->InputReportLength; }
    std::string Path() const override { return "fake"; }
    bool IsPluggedIn() const override { return state_->Plugged.load(); }

    int Read(uint8_t* buffer, size_t size, int timeoutMs) override {
        std::unique_lock lock(state_->Mutex);
        // Waits up to timeoutMs for a report or an unplug.
        state_->Arrived.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                 [&] { return !state_->Inbox.empty() || !state_->Plugged.load(); });
        // An unplug wins over reports still in the inbox: Read returns -1 even if reports remain
        // queued.
        if (!state_->Plugged.load()) return -1;
        if (state_->Inbox.empty()) return 0;
        std::vector<uint8_t> report = std::move(state_->Inbox.front());
        state_->Inbox.pop_front();
        // A report longer than the caller's buffer is cut to size, and the rest is lost.
        const size_t count = std::min(size, report.size());
        std::copy_n(report.begin(), count, buffer);
        return static_cast<int>(count);
    }

    bool Write(const uint8_t* report, size_t size) override {
        std::optional<WrittenCommand> whole;
        {
            std::lock_guard lock(state_->Mutex);
            OutputReport copy{};
            // Longer writes are cut to the OutputReport size, and shorter ones are zero-filled.
            std::copy_n(report, std::min(size, copy.size()), copy.begin());
            state_->Written.push_back(copy);
            whole = Parse(copy);
            if (whole) state_->Commands.push_back(*whole);
        }
        // Answer runs and its bodies are queued after the lock is released; Queue takes the same
        // non-recursive mutex, so doing it inside would deadlock.
        if (whole && state_->Answer) state_->Queue(state_->Answer(*whole));
        // After an unplug the report is still recorded, but the write reports failure.
        return state_->Plugged.load();
    }

private:
    // The host's framing read back: a first report (magic, length, code, 55 bytes), then 64-byte
    // continuations.
    std::optional<WrittenCommand> Parse(const OutputReport& report) {
        FakeHidState& s = *state_;
        // A report with nothing pending starts a command: code at byte 9, length at bytes 5 to 8,
        // payload from byte 10. Otherwise it is a continuation whose payload starts at byte 1.
        if (!s.Pending) {
            s.Pending = WrittenCommand{report[9], {}};
            s.PendingLength = LoadU32(report, 5);
            const size_t part = std::min<size_t>(s.PendingLength, kFirstReportPayload);
            s.Pending->Payload.assign(report.begin() + 10,
                                      report.begin() + 10 + static_cast<std::ptrdiff_t>(part));
        } else {
            // Takes only what the command still lacks. For example, with 55 bytes in the first
            // report and 64 per continuation, a 100-byte payload needs one continuation and takes
            // 45 bytes of it.
            const size_t part =
                std::min<size_t>(s.PendingLength - s.Pending->Payload.size(), kContinuationPayload);
            s.Pending->Payload.insert(s.Pending->Payload.end(), report.begin() + 1,
                                      report.begin() + 1 + static_cast<std::ptrdiff_t>(part));
        }
        // A zero-length command is whole after its first report.
        if (s.Pending->Payload.size() < s.PendingLength) return std::nullopt;
        // Clears Pending as the command is returned, so the next report starts a new command.
        return std::exchange(s.Pending, std::nullopt);
    }

    std::shared_ptr<FakeHidState> state_;
};

class FakeController final : public HidController {
public:
    std::shared_ptr<FakeHidState> State = std::make_shared<FakeHidState>();

    void SetDeviceChangeHandler(std::function<void()> handler) override {
        std::lock_guard lock(handlerMutex_);
        handler_ = std::move(handler);
        // The new handler runs at once while handlerMutex_ is held, so a handler must not call
        // FireChange or SetDeviceChangeHandler on this controller.
        if (handler_) handler_();
    }
    std::unique_ptr<HidDevice> Claim(const std::function<bool(const HidDevice&)>& filter) override {
        {
            std::lock_guard lock(State->Mutex);
            // The state lock is released before the filter runs, then taken again to mark the
            // claim.
            if (!State->Present || State->Claimed) return nullptr;
        }
        auto device = std::make_unique<FakeDevice>(State);
        // A rejected device is destroyed here; its destructor clears Claimed, which was already
        // false.
        if (!filter(*device)) return nullptr;
        std::lock_guard lock(State->Mutex);
        State->Claimed = true;
        return device;
    }
    void FireChange() {
        std::lock_guard lock(handlerMutex_);
        if (handler_) handler_();
    }
    void Unplug() {
        {
            std::lock_guard lock(State->Mutex);
            State->Present = false;
            State->Plugged = false;
        }
        // Wakes any Read waiting on Arrived so it returns -1 before the change handler runs.
        State->Arrived.notify_all();
        FireChange();
    }
    void Replug() {
        {
            std::lock_guard lock(State->Mutex);
            State->Present = true;
            State->Plugged = true;
        }
        // Only the change handler is fired; Arrived is not notified.
        FireChange();
    }

private:
    std::mutex handlerMutex_;
    std::function<void()> handler_;
};

// Records every event; used on the owner thread only.
struct RecordingEvents : LinkEvents {
    struct Block {
        std::vector<uint8_t> Bytes;
        std::vector<uint8_t> LastPayload;
    };
    std::vector<ConnectionState> States;
    std::vector<LiveReadingValues> Readings;
    std::vector<std::pair<int, uint32_t>> Gauges;
    std::vector<std::string> DebugLines;
    std::vector<Block> Blocks;
    std::vector<TIdentityData> EMarkers;
    std::vector<std::pair<CalibrationField, std::string>> CalibrationTexts;
    std::vector<std::vector<uint16_t>> Samples;

    void OnConnectionState(ConnectionState state) override { States.push_back(state); }
    void OnLiveReadings(const LiveReadingValues& r) override { Readings.push_back(r); }
    void OnCaptureGauge(int ccLine, uint32_t bytes) override { Gauges.emplace_back(ccLine, bytes); }
    void OnDebugLine(const std::string& line) override { DebugLines.push_back(line); }
    void OnCaptureBlock(std::span<const uint8_t> block, std::span<const uint8_t> last) override {
        // The spans do not own their bytes, so both are copied.
        Blocks.push_back({{block.begin(), block.end()}, {last.begin(), last.end()}});
    }
    void OnEMarker(const TIdentityData& identity) override { EMarkers.push_back(identity); }
    void OnCalibrationText(CalibrationField field, const std::string& text) override {
        CalibrationTexts.emplace_back(field, text);
    }
    void OnSamples(std::span<const uint16_t> samples) override {
        // Copied for the same reason: the span does not own its samples.
        Samples.emplace_back(samples.begin(), samples.end());
    }
};

}  // namespace tq::testing
