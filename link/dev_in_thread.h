#pragma once
// TDevInThread, the reader thread of a claimed instrument: reads one input report at a time
// (waiting at most 100 ms, so a stop request is seen quickly), gives its body to the
// TransactionAssembler while a transaction runs, and otherwise hands a copy of the body to the
// live path. Nothing it hands on points into a buffer it reuses.
//
// The live path sees the report stream with a gap wherever bodies went to a transaction; the
// reader says so before the first live body after such a gap, in order with the bodies it hands
// on, so the live side drops a block it had begun before the transaction instead of gluing the
// next block onto it. Bodies handed on before the transaction are not affected.
#include <atomic>
#include <functional>
#include <thread>

#include "link/hid_controller.h"
#include "link/report_framing.h"
#include "link/transaction_channel.h"

namespace tq {

inline constexpr int kReaderWaitMs = 100;

class TDevInThread {
public:
    // Called on the reader thread with each body outside a transaction; the receiver queues it
    // for the owner thread.
    using DeliverBody = std::function<void(const ReportBody& body)>;
    // Called on the reader thread before the first live body after bodies went to a transaction.
    using LiveInterrupted = std::function<void()>;

    // Starts running at once. The device and the channel must outlive the thread.
    TDevInThread(HidDevice& device, TransactionChannel& channel, DeliverBody deliver,
                 LiveInterrupted interrupted = {});
    TDevInThread(const TDevInThread&) = delete;
    TDevInThread& operator=(const TDevInThread&) = delete;
    // Requests termination and waits for the end (about one read wait at most).
    ~TDevInThread();

    void Terminate();
    // False once the loop has ended: stopped, or the device failed or went away.
    bool IsReading() const { return reading_.load(); }

private:
    void Run();

    HidDevice& device_;
    TransactionChannel& channel_;
    DeliverBody deliver_;
    LiveInterrupted interrupted_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> reading_{true};
    std::thread thread_;
};

}  // namespace tq
