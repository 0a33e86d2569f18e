#include "link/link_trace.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

namespace tq {

namespace {

using namespace std::chrono_literals;

// How long the writer sleeps when nobody wakes it, and how often at least written lines reach
// the file.
constexpr auto kWriterWait = 100ms;
constexpr auto kFlushInterval = 250ms;
// How much nicer than the rest of the program the writer thread runs.
constexpr int kWriterNice = 10;
// Room kept below the bound for the END line.
constexpr uint64_t kEndLineRoom = 128;

// The writer yields to the link's threads and the windows: it runs in the time they leave idle
// (the idle scheduling class: a thread of the program that wakes takes the processor from it at
// once), and when the machine is busy it falls behind (and the queue drops lines, counted) rather
// than taking time from them. Where the idle class is refused it runs niced instead.
void YieldToTheRestOfTheProgram() {
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
    if (errno == 0) setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), std::min(nice + kWriterNice, 19));
    sched_param idle{};
    pthread_setschedparam(pthread_self(), SCHED_IDLE, &idle);
}

}  // namespace

TraceQueue::TraceQueue(size_t capacity, Clock::time_point start)
    : capacity_(std::max<size_t>(capacity, 1)),
      ringSize_(std::bit_ceil(capacity_)),
      clock_(start),
      slots_(std::make_unique<Slot[]>(ringSize_)) {
    for (size_t i = 0; i < ringSize_; ++i) slots_[i].Sequence.store(i, std::memory_order_relaxed);
}

TraceQueue::Slot& TraceQueue::SlotAt(uint64_t position) const {
    return slots_[position & (ringSize_ - 1)];
}

// The next free position, claimed for this producer; nothing when the ring is full.
std::optional<uint64_t> TraceQueue::Claim(bool* halfFull) {
    uint64_t position = head_.load(std::memory_order_relaxed);
    uint64_t tail = 0;
    for (;;) {
        const uint64_t sequence = SlotAt(position).Sequence.load(std::memory_order_acquire);
        if (sequence == position) {
            // Free and not claimed yet, so the consumer is at or before it.
            tail = tail_.load(std::memory_order_relaxed);
            if (position - tail >= capacity_) return std::nullopt;  // full
            if (head_.compare_exchange_weak(position, position + 1, std::memory_order_relaxed)) break;
        } else if (sequence < position) {
            return std::nullopt;  // full: the slot still holds the record of the round before
        } else {
            position = head_.load(std::memory_order_relaxed);  // another producer took it
        }
    }
    if (halfFull) {
        // Once per filling, so that a writer that is slow to run is not woken for every record.
        const uint64_t queued = position + 1 - tail;
        *halfFull = queued >= (capacity_ + 1) / 2 && !wakeSent_.load(std::memory_order_relaxed) &&
                    !wakeSent_.exchange(true, std::memory_order_relaxed);
    }
    return position;
}

// Only the first loss of a run reads the clock: a full queue costs the link's threads next to nothing.
void TraceQueue::CountLost() {
    if (lost_.fetch_add(1, std::memory_order_acq_rel) == 0)
        firstLostStamp_.store(clock_.Stamp(), std::memory_order_relaxed);
}

bool TraceQueue::Push(const TraceRecord& record, bool* halfFull) {
    return Push(record.Direction, std::span(record.Bytes.data(), record.Size), halfFull);
}

bool TraceQueue::Push(TraceDirection direction, std::span<const uint8_t> bytes, bool* halfFull) {
    if (halfFull) *halfFull = false;
    const std::optional<uint64_t> position = Claim(halfFull);
    if (!position) {
        CountLost();
        return false;
    }
    Slot& slot = SlotAt(*position);
    TraceRecord& record = slot.Record;
    record.Micros = clock_.Stamp();  // turned into microseconds by Take
    record.Direction = direction;
    record.Size = static_cast<uint8_t>(std::min(bytes.size(), record.Bytes.size()));
    std::copy_n(bytes.begin(), record.Size, record.Bytes.begin());
    slot.Sequence.store(*position + 1, std::memory_order_release);
    return true;
}

void TraceQueue::Take(Batch& batch) {
    batch.Records.clear();
    batch.Records.reserve(capacity_);  // allocates only on the first Take
    uint64_t position = tail_.load(std::memory_order_relaxed);
    // At most one ring's worth, so that producers refilling the freed slots cannot keep it here.
    for (size_t taken = 0; taken < capacity_; ++taken, ++position) {
        Slot& slot = SlotAt(position);
        if (slot.Sequence.load(std::memory_order_acquire) != position + 1) break;  // not (yet) filled
        batch.Records.push_back(slot.Record);
        slot.Sequence.store(position + ringSize_, std::memory_order_release);
    }
    tail_.store(position, std::memory_order_relaxed);
    wakeSent_.store(false, std::memory_order_relaxed);
    batch.Lost = lost_.exchange(0, std::memory_order_acq_rel);
    const uint64_t firstLostStamp = firstLostStamp_.load(std::memory_order_relaxed);
    clock_.Calibrate();  // after every stamp of this batch was taken
    for (TraceRecord& record : batch.Records)
        record.Micros = lastMicros_ = std::max(clock_.Micros(record.Micros), lastMicros_);
    batch.FirstLostMicros = batch.Lost > 0 ? std::max(clock_.Micros(firstLostStamp), lastMicros_) : 0;
}

std::shared_ptr<LinkTrace> LinkTrace::Open(const std::filesystem::path& path, std::string* error) {
    return Open(path, error, Options{});
}

std::shared_ptr<LinkTrace> LinkTrace::Open(const std::filesystem::path& path, std::string* error,
                                           Options options) {
    // Opened without waiting: a FIFO that nobody reads would hold a plain open for ever, before
    // the program has even shown its window.
    const int fd =
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0) {
        if (error)
            *error =
                errno == ENXIO ? "a FIFO that nobody reads; start its reader first" : std::strerror(errno);
        return nullptr;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);  // from here on the writer thread may wait
    std::FILE* file = ::fdopen(fd, "w");
    if (!file) {
        if (error) *error = std::strerror(errno);
        ::close(fd);
        return nullptr;
    }
    return std::shared_ptr<LinkTrace>(new LinkTrace(file, options));
}

LinkTrace::LinkTrace(std::FILE* file, Options options)
    : options_(options), queue_(options.QueueCapacity, start_), file_(file) {
    Append(TraceFileHeader(), 0);
    Flush();
    if (options_.WriterThread) writer_ = std::thread([this] { RunWriter(); });
}

LinkTrace::~LinkTrace() {
    Close();
}

uint64_t LinkTrace::NowMicros() const {
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start_)
            .count());
}

void LinkTrace::RecordOut(std::span<const uint8_t> report) {
    Record(TraceDirection::Out, report);
}

void LinkTrace::RecordIn(std::span<const uint8_t> body) {
    Record(TraceDirection::In, body);
}

void LinkTrace::Record(TraceDirection direction, std::span<const uint8_t> bytes) {
    if (stopped_.load(std::memory_order_relaxed)) return;
    bool wake = false;
    queue_.Push(direction, bytes, &wake);
    if (wake && options_.WriterThread) {
        {
            std::lock_guard lock(wakeMutex_);
            wakeRequested_ = true;
        }
        wake_.notify_one();
    }
}

void LinkTrace::RunWriter() {
    YieldToTheRestOfTheProgram();
    std::unique_lock lock(wakeMutex_);
    while (!closing_) {
        wake_.wait_for(lock, kWriterWait, [&] { return closing_ || wakeRequested_; });
        wakeRequested_ = false;
        if (closing_) break;
        lock.unlock();
        WritePending();
        lock.lock();
    }
}

void LinkTrace::WritePending() {
    std::lock_guard lock(writeMutex_);
    if (!file_) return;
    queue_.Take(batch_);
    lines_.clear();
    for (const TraceRecord& r : batch_.Records) {
        AppendTraceBytesLine(lines_, r.Micros, r.Direction, std::span(r.Bytes.data(), r.Size));
        // Written in pieces of about 64 kB so that the bound is checked close to where it falls.
        if (lines_.size() >= 65536) {
            Append(lines_, r.Micros);
            lines_.clear();
        }
    }
    if (batch_.Lost > 0) {
        lostLines_ += batch_.Lost;
        AppendTraceLostLine(lines_, batch_.FirstLostMicros, batch_.Lost);
    }
    if (!lines_.empty()) Append(lines_, batch_.Records.empty() ? NowMicros() : batch_.Records.back().Micros);
    if (unflushed_ && std::chrono::steady_clock::now() - lastFlush_ >= kFlushInterval) Flush();
}

// Writes whole lines as long as they fit below the bound; the line that does not fit is replaced by
// the END line.
void LinkTrace::Append(const std::string& lines, uint64_t micros) {
    if (stopped_.load() || lines.empty()) return;
    const uint64_t room = options_.MaxBytes > kEndLineRoom ? options_.MaxBytes - kEndLineRoom : 0;
    size_t fits = lines.size();
    if (written_ + lines.size() > room) {
        // The whole lines that still fit.
        const size_t allowed = room > written_ ? static_cast<size_t>(room - written_) : 0;
        const size_t lastBreak = lines.rfind('\n', allowed == 0 ? 0 : allowed - 1);
        fits = lastBreak == std::string::npos || allowed == 0 ? 0 : lastBreak + 1;
    }
    if (fits > 0 && std::fwrite(lines.data(), 1, fits, file_) != fits) {
        problem_ = std::string("writing the trace failed: ") + std::strerror(errno);
        writeFailed_ = true;
        stopped_.store(true);
        return;
    }
    written_ += fits;
    unflushed_ = true;
    if (fits < lines.size()) {
        std::string end;
        AppendTraceEndLine(end, micros, options_.MaxBytes);
        std::fwrite(end.data(), 1, end.size(), file_);
        written_ += end.size();
        problem_ = "the trace reached its size bound of " + std::to_string(options_.MaxBytes) + " bytes";
        stopped_.store(true);
        Flush();
    }
}

void LinkTrace::Flush() {
    if (file_ && std::fflush(file_) != 0 && !writeFailed_) {
        problem_ = std::string("writing the trace failed: ") + std::strerror(errno);
        writeFailed_ = true;
        stopped_.store(true);
    }
    lastFlush_ = std::chrono::steady_clock::now();
    unflushed_ = false;
}

void LinkTrace::Close() {
    {
        std::lock_guard lock(wakeMutex_);
        closing_ = true;
    }
    wake_.notify_one();
    if (writer_.joinable()) writer_.join();
    WritePending();
    std::lock_guard lock(writeMutex_);
    if (!file_) return;
    Flush();
    stopped_.store(true);
    if (std::fclose(file_) != 0 && !writeFailed_) {
        problem_ = std::string("closing the trace failed: ") + std::strerror(errno);
        writeFailed_ = true;
    }
    file_ = nullptr;
}

std::string LinkTrace::Problem() const {
    std::lock_guard lock(writeMutex_);
    return problem_;
}

bool LinkTrace::WriteFailed() const {
    std::lock_guard lock(writeMutex_);
    return writeFailed_;
}

uint64_t LinkTrace::LostLines() const {
    std::lock_guard lock(writeMutex_);
    return lostLines_;
}

}  // namespace tq
