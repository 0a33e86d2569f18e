#pragma once
// The link trace: a file with one line for every report the program writes to the instrument and
// every report body it reads (format: link/trace_line.h), for finding out what went wrong on a
// user's desk. Recording never waits for the disk: the threads of the link put a copy of the bytes
// into a bounded queue and a writer thread of the trace formats and writes them. When the queue is
// full the line is dropped and counted, and the writer says how many were lost in the next line.
// The file stops growing at a size bound (100 MB unless told otherwise) with a last line saying so.
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "link/trace_clock.h"
#include "link/trace_line.h"

namespace tq {

inline constexpr uint64_t kTraceMaxBytes = 100'000'000;

struct TraceRecord {
    uint64_t Micros = 0;
    TraceDirection Direction = TraceDirection::Out;
    uint8_t Size = 0;
    std::array<uint8_t, kTraceOutBytes> Bytes = {};
};

// Records waiting for the writer: any number of producers, one consumer, a fixed capacity. A ring
// of slots allocated once, each with a sequence number that says whether it is free or filled:
// a producer claims a slot with one atomic step, copies the bytes in, stamps them
// (link/trace_clock.h) and publishes the slot; it never takes a lock, allocates or waits, so the
// link's threads pay only for the copy and the stamp. The consumer turns stamps into times.
// When the ring is full the record is dropped and counted. Times rise through a batch: a record
// stamped a moment before one that claimed an earlier slot gets the earlier one's time.
class TraceQueue {
public:
    using Clock = std::chrono::steady_clock;
    explicit TraceQueue(size_t capacity, Clock::time_point start = Clock::now());

    struct Batch {
        std::vector<TraceRecord> Records;
        uint64_t Lost = 0;  // records dropped after the last of Records, because the queue was full
        uint64_t FirstLostMicros = 0;
    };

    // Any thread; never waits for the consumer. False when the queue was full and the record was
    // dropped. *halfFull is set once per filling, when the queue reaches half its
    // capacity: the producer then wakes the consumer. The record's time is that of the push.
    bool Push(const TraceRecord& record, bool* halfFull = nullptr);
    // The same without a record to copy from: the bytes go straight into the slot (at most 65).
    bool Push(TraceDirection direction, std::span<const uint8_t> bytes, bool* halfFull = nullptr);
    // Consumer: everything queued since the last Take, at most the capacity (the batch's earlier
    // content is dropped; its room is kept).
    void Take(Batch& batch);

private:
    // A slot is free for the producer of position p when Sequence == p, and filled for the
    // consumer when Sequence == p + 1; the consumer frees it for position p + ringSize_. The ring
    // has a power of two of slots (found by a mask rather than a division); no more than capacity_
    // of them are filled at once.
    struct Slot {
        std::atomic<uint64_t> Sequence{0};
        TraceRecord Record;
    };

    Slot& SlotAt(uint64_t position) const;
    std::optional<uint64_t> Claim(bool* halfFull);
    void CountLost();

    const size_t capacity_;
    const size_t ringSize_;
    TraceClock clock_;  // stamps from any thread; calibrated and read by the consumer
    const std::unique_ptr<Slot[]> slots_;
    alignas(64) std::atomic<uint64_t> head_{0};  // the next position a producer claims
    alignas(64) std::atomic<uint64_t> tail_{0};  // the next position the consumer takes
    std::atomic<bool> wakeSent_{false};          // a producer asked for a wake since the last Take
    std::atomic<uint64_t> lost_{0};
    std::atomic<uint64_t> firstLostStamp_{0};
    uint64_t lastMicros_ = 0;  // consumer only: the time of the last record taken
};

class LinkTrace {
public:
    struct Options {
        uint64_t MaxBytes = kTraceMaxBytes;
        size_t QueueCapacity = 16384;
        // Without the writer thread nothing is written until WritePending or Close (tests).
        bool WriterThread = true;
    };

    // Creates (or empties) the file and starts the writer. Nothing when the file cannot be
    // created; *error then says why.
    static std::shared_ptr<LinkTrace> Open(const std::filesystem::path& path, std::string* error);
    static std::shared_ptr<LinkTrace> Open(const std::filesystem::path& path, std::string* error,
                                           Options options);
    LinkTrace(const LinkTrace&) = delete;
    LinkTrace& operator=(const LinkTrace&) = delete;
    ~LinkTrace();

    // Any thread: one output report as written (report id first), one input body as read.
    void RecordOut(std::span<const uint8_t> report);
    void RecordIn(std::span<const uint8_t> body);

    // Writes what is queued (the writer thread's step).
    void WritePending();
    // Writes what is queued, flushes, stops the writer and closes the file. Later records are
    // ignored. Called by the destructor.
    void Close();

    // Whether the file stopped at the size bound or on a write error, and why.
    bool Ended() const { return !Problem().empty(); }
    std::string Problem() const;
    // Whether writing the file failed (a full disk, a device that refuses): the trace is not whole,
    // unlike one that stopped at its size bound.
    bool WriteFailed() const;
    uint64_t LostLines() const;

private:
    LinkTrace(std::FILE* file, Options options);
    void Record(TraceDirection direction, std::span<const uint8_t> bytes);
    void RunWriter();
    void Append(const std::string& lines, uint64_t micros);
    void Flush();
    uint64_t NowMicros() const;

    const Options options_;
    const std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
    TraceQueue queue_;
    std::atomic<bool> stopped_{false};  // at the bound, on a write error, or closed: nothing more is recorded

    // The writer's side, serialised by writeMutex_ (the writer thread, WritePending and Close).
    mutable std::mutex writeMutex_;
    std::FILE* file_;
    uint64_t written_ = 0;
    uint64_t lostLines_ = 0;
    std::string problem_;
    bool writeFailed_ = false;
    TraceQueue::Batch batch_;
    std::string lines_;
    std::chrono::steady_clock::time_point lastFlush_ = std::chrono::steady_clock::now();
    bool unflushed_ = false;

    std::mutex wakeMutex_;
    std::condition_variable wake_;
    bool wakeRequested_ = false;
    bool closing_ = false;
    std::thread writer_;
};

}  // namespace tq
