#include "link/transaction_channel.h"

#include <algorithm>
#include <chrono>

#include "link/millisecond_tick.h"

namespace tq {

TransactionChannel::TransactionChannel(PassOn passOn) : passOn_(std::move(passOn)) {}

void TransactionChannel::Begin() {
    std::lock_guard lock(mutex_);
    assembler_.Reset();
    mode_.store(true, std::memory_order_release);
}

void TransactionChannel::End() {
    {
        std::lock_guard lock(mutex_);
        mode_.store(false, std::memory_order_release);
        // Passed on before the reader can see the mode off and hand its next body to the live path.
        if (assembler_.Complete()) PassOnCompleted();
    }
    changed_.notify_all();
}

void TransactionChannel::Wake() {
    { std::lock_guard lock(mutex_); }  // a reader between its test and its wait sees the stop flag
    changed_.notify_all();
}

void TransactionChannel::ReaderStarted() {
    std::lock_guard lock(mutex_);
    readerEnded_ = false;
}

void TransactionChannel::ReaderEnded() {
    {
        std::lock_guard lock(mutex_);
        readerEnded_ = true;
    }
    changed_.notify_all();
}

void TransactionChannel::PassOnCompleted() {
    const std::span<const uint8_t> payload = assembler_.Payload();
    std::vector<uint8_t> copy(payload.begin(), payload.end());
    assembler_.ClearComplete();
    if (passOn_) passOn_(assembler_.Kind(), std::move(copy));
}

bool TransactionChannel::FeedFromReader(std::span<const uint8_t, kReportBodySize> body,
                                        const std::atomic<bool>& stop) {
    std::unique_lock lock(mutex_);
    // Tested under the lock: a body that arrives as the transaction ends goes to the live path.
    if (!mode_.load(std::memory_order_relaxed)) return false;
    assembler_.FeedReport(body);
    if (assembler_.Complete()) {
        changed_.notify_all();
        changed_.wait(lock, [&] {
            return !assembler_.Complete() || !mode_.load(std::memory_order_relaxed) || stop.load();
        });
    }
    return true;
}

bool TransactionChannel::WaitForReply(uint32_t kind, std::span<uint8_t> destination, uint32_t timeoutMs,
                                      size_t* copied) {
    const uint32_t start = MillisecondTick();
    std::unique_lock lock(mutex_);
    for (;;) {
        if (assembler_.Complete()) {
            const bool wanted = assembler_.Kind() == kind;
            if (wanted) {
                const std::span<const uint8_t> payload = assembler_.Payload();
                const size_t count = std::min(payload.size(), destination.size());
                std::copy_n(payload.begin(), count, destination.begin());
                if (copied) *copied = count;
                assembler_.ClearComplete();
            } else {
                PassOnCompleted();
            }
            changed_.notify_all();
            if (wanted) return true;
            continue;
        }
        if (readerEnded_) return false;  // nothing more will be received
        const uint32_t elapsed = TicksSince(start);
        if (elapsed > timeoutMs) return false;
        changed_.wait_for(lock, std::chrono::milliseconds(uint64_t{timeoutMs} - elapsed + 1));
    }
}

ReplyAssembler::State TransactionChannel::AssemblerState() {
    std::lock_guard lock(mutex_);
    return assembler_.CurrentState();
}

}  // namespace tq
