#pragma once
// The hand-off of one request/reply transaction between the reader thread and the owner thread.
// While TransactionMode is on, the reader thread feeds every report body to the
// TransactionAssembler; a completed block waits there until the owner thread takes it (or the
// transaction ends), and the owner thread waits for it on a condition variable instead of
// spinning. A completed block the transaction does not take is passed on to the live side, so a
// capture fragment or a debug line that arrives during a transaction is not lost.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <span>
#include <vector>

#include "link/report_framing.h"

namespace tq {

class TransactionChannel {
public:
    // Receives a copy of each completed block the transaction does not take (another kind, or one
    // still waiting when the transaction ends). Called on the owner thread with the channel locked,
    // so the reader cannot hand a later body to the live path first: it must only queue the block.
    using PassOn = std::function<void(uint32_t kind, std::vector<uint8_t> payload)>;

    explicit TransactionChannel(PassOn passOn = {});

    // Owner thread: TransactionMode on, the TransactionAssembler back to idle with its flag clear
    // (a part block left over from a transaction that timed out is dropped).
    void Begin();
    // Owner thread: TransactionMode off, whatever the result; a completed block still waiting is
    // passed on, and a waiting reader goes on.
    void End();
    bool TransactionMode() const { return mode_.load(std::memory_order_acquire); }

    // Reader thread: feeds the body if TransactionMode is on and returns true; otherwise returns
    // false and the body belongs to the live path. After completing a block it waits until the
    // owner has taken it, the transaction has ended or Wake() was called for a stop.
    bool FeedFromReader(std::span<const uint8_t, kReportBodySize> body, const std::atomic<bool>& stop);
    // Wakes a reader waiting in FeedFromReader (its stop flag was just set).
    void Wake();
    // The reader thread starts, or its loop has ended (stopped, or the device failed or went away):
    // while it is ended no reply can come, so WaitForReply gives up at once.
    void ReaderStarted();
    void ReaderEnded();

    // Owner thread: waits up to timeoutMs (millisecond ticks) for a completed block of `kind`.
    // Blocks of other kinds are passed on and the wait goes on. Copies at most destination.size()
    // bytes and stores the number copied in *copied. False on time-out, and at once when the
    // reader thread has ended.
    bool WaitForReply(uint32_t kind, std::span<uint8_t> destination, uint32_t timeoutMs,
                      size_t* copied = nullptr);

    // For tests: the assembler's state under the lock.
    ReplyAssembler::State AssemblerState();

private:
    // With the lock held and a completed block in the assembler: a copy to passOn_, the flag clear.
    void PassOnCompleted();

    PassOn passOn_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::atomic<bool> mode_{false};
    bool readerEnded_ = false;  // under mutex_
    ReplyAssembler assembler_;  // the TransactionAssembler
};

}  // namespace tq
