#pragma once
// The hand-off of request/reply transactions between the reader thread and the owner thread.
//
// The reader thread routes every report body through here. Blocks are never split between the
// two sides: the stream belongs to the live path, or while TransactionMode is on to the running
// transaction, and a block goes whole to the side the stream belonged to when its header arrived.
// So a block the live path had begun when a transaction starts is finished on the live path before
// the transaction gets the stream, and a block a transaction had begun when it ends is finished in
// the TransactionAssembler and then passed on to the live side. The one exception: a header body
// that arrives while a block is still owed to the side the stream has left means that block lost a
// report (the instrument sends its blocks whole, one after the other); the block is dropped and the
// header starts the next one where the stream now belongs.
//
// A completed block of the running transaction waits in the TransactionAssembler until the owner
// thread takes it (or the transaction ends); the owner thread waits for it on a condition variable
// instead of spinning. A completed block the transaction does not take is passed on to the live
// side, so a capture fragment or a debug line is not lost.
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
    // Receives a copy of each completed block the transaction side does not hand to a transaction
    // (another kind, one still waiting when the transaction ends, or one finished after its
    // transaction ended). Called with the channel locked, on the owner thread or on the reader
    // thread, so the reader cannot hand a later body to the live path first: it must only queue the
    // block.
    using PassOn = std::function<void(uint32_t kind, std::vector<uint8_t> payload)>;

    // Where the reader thread's body went.
    enum class Route {
        Live,         // the live path's: the reader hands it on
        Transaction,  // the transaction side took it
        // The transaction side took it, a header body, and the block the live path had begun gets
        // no more bodies: the reader has the live path drop it.
        TransactionCutLive,
    };

    explicit TransactionChannel(PassOn passOn = {});

    // Owner thread: TransactionMode on; the stream belongs to this transaction from the next block
    // on.
    void Begin();
    // Owner thread: TransactionMode off, whatever the result; a completed block still waiting is
    // passed on, and a waiting reader goes on.
    void End();
    bool TransactionMode() const;

    // Reader thread: routes one body (see above). After completing a block of the running
    // transaction it waits until the owner has taken it, the transaction has ended or Wake() was
    // called for a stop.
    Route FeedFromReader(std::span<const uint8_t, kReportBodySize> body, const std::atomic<bool>& stop);
    // Wakes a reader waiting in FeedFromReader (its stop flag was just set).
    void Wake();
    // The reader thread starts on a new stream (between blocks, nothing half received), or its loop
    // has ended (stopped, or the device failed or went away): while it is ended no reply can come,
    // so WaitForReply gives up at once.
    void ReaderStarted();
    void ReaderEnded();

    // Owner thread: waits up to timeoutMs (millisecond ticks) for a completed block of `kind`.
    // Blocks of other kinds are passed on and the wait goes on. Copies at most destination.size()
    // bytes and stores the number copied in *copied. False on time-out, and at once when the
    // reader thread has ended. A time-out of 0 only looks and never waits.
    bool WaitForReply(uint32_t kind, std::span<uint8_t> destination, uint32_t timeoutMs,
                      size_t* copied = nullptr);

private:
    // Who the stream or a block belongs to: the live path, or a transaction by its number.
    using Owner = uint64_t;
    static constexpr Owner kLive = 0;

    // With the lock held and a completed block in the assembler: a copy to passOn_, the flag clear.
    void PassOnCompleted();
    // With the lock held: a header body arrived while the block in progress is owed to the side the
    // stream has left. That block is dropped; true when it was the live path's.
    bool DropOwedBlock();

    PassOn passOn_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    // Under mutex_:
    bool readerEnded_ = false;
    Owner streamOwner_ = kLive;      // kLive, or the running transaction (TransactionMode)
    Owner lastTransaction_ = kLive;  // the number the last transaction got
    Owner blockOwner_ = kLive;       // who the block in progress goes to
    ReplyFraming framing_;           // where the blocks of the routed stream begin and end
    ReplyAssembler assembler_;       // the TransactionAssembler
};

}  // namespace tq
