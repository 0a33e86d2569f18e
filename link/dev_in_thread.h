#pragma once
// TDevInThread, the reader thread of a claimed instrument: reads one input report at a time
// (waiting at most 100 ms, so a stop request is seen quickly), gives its body to the
// TransactionAssembler while a transaction runs, and otherwise hands a copy of the body to the
// live path. Nothing it hands on points into a buffer it reuses.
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

    // Starts running at once. The device and the channel must outlive the thread.
    TDevInThread(HidDevice& device, TransactionChannel& channel, DeliverBody deliver);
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
    std::atomic<bool> stop_{false};
    std::atomic<bool> reading_{true};
    std::thread thread_;
};

}  // namespace tq
