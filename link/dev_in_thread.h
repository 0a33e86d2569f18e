#pragma once
// TDevInThread, the reader thread of a claimed instrument: reads one input report at a time
// (waiting at most 100 ms, so a stop request is seen quickly) and routes its body through the
// TransactionChannel: whole blocks go to the TransactionAssembler while a transaction runs, the
// others are handed on to the live path as copies. Nothing it hands on points into a buffer it
// reuses.
//
// A block the live path had begun is finished there before a transaction takes the stream; only
// when such a block lost a report (a transaction's header came before its end) does the live path
// get no more of it, and the reader says so, in order with the bodies it hands on, so the live
// side drops the part it holds instead of gluing the next block onto it.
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
    // Called on the reader thread with each body of the live path; the receiver queues it for the
    // owner thread.
    using DeliverBody = std::function<void(const ReportBody& body)>;
    // Called on the reader thread when the block the live path had begun gets no more bodies;
    // the receiver queues the drop behind the bodies already handed on.
    using LiveBlockCut = std::function<void()>;

    // Starts running at once, on a new stream. The device and the channel must outlive the thread.
    TDevInThread(HidDevice& device, TransactionChannel& channel, DeliverBody deliver,
                 LiveBlockCut liveBlockCut = {});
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
    LiveBlockCut liveBlockCut_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> reading_{true};
    std::thread thread_;
};

}  // namespace tq
