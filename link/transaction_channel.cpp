#include "link/transaction_channel.h"

#include <algorithm>
#include <chrono>

#include "link/millisecond_tick.h"

namespace tq {

TransactionChannel::TransactionChannel(PassOn passOn) : passOn_(std::move(passOn)) {}

void TransactionChannel::Begin() {
    std::lock_guard lock(mutex_);
    // A number of its own: a block that an earlier transaction began (one that timed out in the
    // middle of it) is not this transaction's reply.
    streamOwner_ = ++lastTransaction_;
}

void TransactionChannel::End() {
    {
        std::lock_guard lock(mutex_);
        streamOwner_ = kLive;
        // Passed on before the reader can see the mode off and hand its next body to the live path.
        if (assembler_.Complete()) PassOnCompleted();
    }
    changed_.notify_all();
}

bool TransactionChannel::TransactionMode() const {
    std::lock_guard lock(mutex_);
    return streamOwner_ != kLive;
}

void TransactionChannel::Wake() {
    { std::lock_guard lock(mutex_); }  // a reader between its test and its wait sees the stop flag
    changed_.notify_all();
}

void TransactionChannel::ReaderStarted() {
    std::lock_guard lock(mutex_);
    readerEnded_ = false;
    framing_.Reset();
    assembler_.Reset();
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

bool TransactionChannel::DropOwedBlock() {
    framing_.Reset();
    if (blockOwner_ == kLive) return true;
    assembler_.Reset();
    return false;
}

TransactionChannel::Route TransactionChannel::FeedFromReader(std::span<const uint8_t, kReportBodySize> body,
                                                             const std::atomic<bool>& stop) {
    std::unique_lock lock(mutex_);
    bool liveCut = false;
    if (framing_.InBlock() && blockOwner_ != streamOwner_ && IsReplyHeader(body)) liveCut = DropOwedBlock();
    // Between blocks the stream goes where it belongs now; inside one, where the block began.
    if (!framing_.InBlock()) blockOwner_ = streamOwner_;
    framing_.Feed(body);
    if (blockOwner_ == kLive) return Route::Live;

    assembler_.FeedReport(body);
    if (assembler_.Complete()) {
        if (blockOwner_ != streamOwner_) {
            PassOnCompleted();  // its transaction has ended: nobody waits for it
        } else {
            changed_.notify_all();
            changed_.wait(
                lock, [&] { return !assembler_.Complete() || blockOwner_ != streamOwner_ || stop.load(); });
        }
    }
    return liveCut ? Route::TransactionCutLive : Route::Transaction;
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
        if (readerEnded_ || timeoutMs == 0) return false;  // nothing more will be received, or only a look
        const uint32_t elapsed = TicksSince(start);
        if (elapsed > timeoutMs) return false;
        changed_.wait_for(lock, std::chrono::milliseconds(uint64_t{timeoutMs} - elapsed + 1));
    }
}

}  // namespace tq
