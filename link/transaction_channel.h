#pragma once
// The hand-off of one request/reply transaction between the reader thread and the owner thread.
// While TransactionMode is on, the reader thread feeds every report body to the
// TransactionAssembler; a completed block waits there until the owner thread takes it (or the
// transaction ends), and the owner thread waits for it on a condition variable instead of
// spinning.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <span>

#include "link/report_framing.h"

namespace tq {

class TransactionChannel {
public:
    // Owner thread: TransactionMode on, the TransactionAssembler back to idle with its flag clear
    // (a block left over from a transaction that timed out is dropped).
    void Begin();
    // Owner thread: TransactionMode off, whatever the result; a waiting reader goes on.
    void End();
    bool TransactionMode() const { return mode_.load(std::memory_order_acquire); }

    // Reader thread: feeds the body if TransactionMode is on and returns true; otherwise returns
    // false and the body belongs to the live path. After completing a block it waits until the
    // owner has taken it, the transaction has ended or Wake() was called for a stop.
    bool FeedFromReader(std::span<const uint8_t, kReportBodySize> body, const std::atomic<bool>& stop);
    // Wakes a reader waiting in FeedFromReader (its stop flag was just set).
    void Wake();

    // Owner thread: waits up to timeoutMs (millisecond ticks) for a completed block of `kind`.
    // Blocks of other kinds are discarded. Copies at most destination.size() bytes and stores the
    // number copied in *copied. False on time-out.
    bool WaitForReply(uint32_t kind, std::span<uint8_t> destination, uint32_t timeoutMs,
                      size_t* copied = nullptr);

    // For tests: the assembler's state under the lock.
    ReplyAssembler::State AssemblerState();

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::atomic<bool> mode_{false};
    ReplyAssembler assembler_;  // the TransactionAssembler
};

}  // namespace tq
