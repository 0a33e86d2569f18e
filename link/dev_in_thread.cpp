#include "link/dev_in_thread.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace tq {

TDevInThread::TDevInThread(HidDevice& device, TransactionChannel& channel, DeliverBody deliver,
                           LiveBlockCut liveBlockCut)
    : device_(device),
      channel_(channel),
      deliver_(std::move(deliver)),
      liveBlockCut_(std::move(liveBlockCut)) {
    channel_.ReaderStarted();
    thread_ = std::thread([this] { Run(); });
}

TDevInThread::~TDevInThread() {
    Terminate();
}

void TDevInThread::Terminate() {
    stop_.store(true);
    channel_.Wake();
    if (thread_.joinable()) thread_.join();
}

void TDevInThread::Run() {
    // The device's own input report length (65 for the instrument: report id, then the body).
    std::vector<uint8_t> report(static_cast<size_t>(std::max(device_.InputReportLength(), 1)));
    while (!stop_.load()) {
        const int count = device_.Read(report.data(), report.size(), kReaderWaitMs);
        if (count < 0) break;  // the device failed or went away: nothing more is received
        if (count == 0) continue;
        ReportBody body{};
        const size_t bodyBytes = std::min(static_cast<size_t>(count) - 1, kReportBodySize);
        std::copy_n(report.begin() + 1, bodyBytes, body.begin());
        switch (channel_.FeedFromReader(body, stop_)) {
            case TransactionChannel::Route::Live:
                deliver_(body);
                break;
            case TransactionChannel::Route::TransactionCutLive:
                if (liveBlockCut_) liveBlockCut_();
                break;
            case TransactionChannel::Route::Transaction:
                break;
        }
    }
    reading_.store(false);
    channel_.ReaderEnded();  // a transaction waiting for a reply gives up now
}

}  // namespace tq
