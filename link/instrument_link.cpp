#include "link/instrument_link.h"

#include <vector>

#include "link/millisecond_tick.h"
#include "link/runtime_folder.h"

namespace tq {

namespace {

// The request carries a fresh nonce; the instrument masks its reply with it.
LinkCommand DeviceInfoRequest(uint32_t nonce) {
    LinkCommand request{cmdDeviceInfo, {}};
    for (int i = 0; i < 4; ++i) request.Payload.push_back(static_cast<uint8_t>(nonce >> (8 * i)));
    return request;
}

}  // namespace

bool IsInstrument(const HidDevice& device) {
    return device.VendorId() == kInstrumentVendorId && device.ProductId() == kInstrumentProductId &&
           device.InputReportLength() == kInstrumentReportLength;
}

InstrumentLink::InstrumentLink(HidController& controller, LinkEvents& events, PostToOwner post,
                               LinkOptions options)
    : controller_(controller),
      events_(events),
      post_(std::move(post)),
      options_(std::move(options)),
      deviceLock_(options_.LockFolder.empty() ? UserRuntimeFolder() : options_.LockFolder),
      transactions_(
          [this](uint32_t kind, std::vector<uint8_t> payload) { PassOnToLive(kind, std::move(payload)); }),
      replies_(events) {}

InstrumentLink::~InstrumentLink() {
    Stop();
    ReleaseDevice();
}

void InstrumentLink::PostGuarded(Task task) {
    post_([alive = std::weak_ptr<int>(alive_), task = std::move(task)] {
        if (alive.lock()) task();  // runs on the owner thread, where the link is destroyed
    });
}

void InstrumentLink::Start() {
    controller_.SetDeviceChangeHandler([this] { PostGuarded([this] { HidCtlDeviceChange(); }); });
}

void InstrumentLink::Stop() {
    controller_.SetDeviceChangeHandler({});
    CancelDeviceInfoRead();
    StopReader();
}

ConnectionState InstrumentLink::State() const {
    if (!claimed_) return ConnectionState::NotConnected;
    return deviceInUse_ ? ConnectionState::InUse : ConnectionState::Connected;
}

void InstrumentLink::HidCtlDeviceChange() {
    if (claimed_ && !claimed_->IsPluggedIn()) ReleaseDevice();
    if (claimed_) return;  // the change concerned another device

    claimed_ = controller_.Claim([](const HidDevice& device) { return IsInstrument(device); });
    if (!claimed_) {
        events_.OnConnectionState(ConnectionState::NotConnected);
        return;
    }
    deviceInUse_ = false;
    if (deviceLock_.Acquire() == DeviceLock::Outcome::InUse) {
        // Another copy uses the instrument: it stays claimed here, but nothing is read or sent.
        deviceInUse_ = true;
        events_.OnConnectionState(ConnectionState::InUse);
        return;
    }
    StartReader();
    if (endTimeSet_) SendEndTime();
    events_.OnConnectionState(ConnectionState::Connected);
}

void InstrumentLink::ReleaseDevice() {
    CancelDeviceInfoRead();
    StopReader();
    deviceLock_.Release();
    claimed_.reset();
    deviceInUse_ = false;
    deviceInfo_ = TDeviceInfo{};  // read again after the next connection
}

void InstrumentLink::StartReader() {
    // Queued behind the bodies an earlier reader handed on: a block cut off by an unplug does not
    // swallow the new stream's first header.
    PostGuarded([this] { liveAssembler_.Reset(); });
    reader_ = std::make_unique<TDevInThread>(
        *claimed_, transactions_,
        [this](const ReportBody& body) { PostGuarded([this, body] { ReceiveReport(body); }); },
        [this] { PostGuarded([this] { liveAssembler_.Reset(); }); });
}

void InstrumentLink::StopReader() {
    reader_.reset();
}

void InstrumentLink::ReceiveReport(const ReportBody& body) {
    liveAssembler_.FeedReport(body);
    if (!liveAssembler_.Complete()) return;
    liveAssembler_.ClearComplete();
    // A copy: a window that runs a nested event loop inside a handler may feed the next report.
    const std::span<const uint8_t> payload = liveAssembler_.Payload();
    const std::vector<uint8_t> copy(payload.begin(), payload.end());
    replies_.HandleReply(liveAssembler_.Kind(), copy);
}

void InstrumentLink::PassOnToLive(uint32_t kind, std::vector<uint8_t> payload) {
    // Queued behind the live bodies the reader handed on before the transaction, so capture
    // fragments stay in their order.
    PostGuarded([this, kind, payload = std::move(payload)] { replies_.HandleReply(kind, payload); });
}

bool InstrumentLink::SendCommand(uint8_t code, std::span<const uint8_t> payload) {
    const size_t reports = CommandReportCount(payload.size());
    bool written = true;
    for (size_t i = 0; i < reports; ++i) {
        if (!claimed_ || !reader_) return false;
        const OutputReport report = CommandReport(code, payload, i);
        // A refused report does not stop the rest: the instrument's framing counts the reports.
        written = claimed_->Write(report.data(), report.size()) && written;
    }
    return written;
}

bool InstrumentLink::WaitForReply(uint32_t kind, std::span<uint8_t> destination, uint32_t timeoutMs) {
    return transactions_.WaitForReply(kind, destination, timeoutMs);
}

bool InstrumentLink::Transact(const LinkCommand& request, uint32_t replyKind, std::span<uint8_t> destination,
                              size_t* copied) {
    // The stream can serve one transaction: a read that does not wait gives way.
    CancelDeviceInfoRead();
    if (!reader_) return false;
    transactions_.Begin();
    // A request that never left waits for no reply.
    const bool replied =
        SendCommand(request) &&
        transactions_.WaitForReply(replyKind, destination, options_.TransactionTimeoutMs, copied);
    transactions_.End();
    return replied;
}

bool InstrumentLink::ReadDeviceInfo() {
    const uint32_t nonce = MillisecondTick();
    std::array<uint8_t, kDeviceInfoReplySize> reply{};
    if (!Transact(DeviceInfoRequest(nonce), pktDeviceInfo, reply)) return false;
    deviceInfo_ = UnmaskDeviceInfo(reply, nonce, options_.InfoKey);
    return true;
}

bool InstrumentLink::StartDeviceInfoRead() {
    if (!reader_ || pendingInfo_) return false;
    const uint32_t nonce = MillisecondTick();
    transactions_.Begin();
    pendingInfo_ = PendingInfoRead{nonce, MillisecondTick()};
    if (SendCommand(DeviceInfoRequest(nonce))) return true;
    CancelDeviceInfoRead();
    return false;
}

InstrumentLink::PendingRead InstrumentLink::PollDeviceInfoRead() {
    if (!pendingInfo_) return PendingRead::Failed;
    std::array<uint8_t, kDeviceInfoReplySize> reply{};
    if (transactions_.WaitForReply(pktDeviceInfo, reply, 0)) {
        deviceInfo_ = UnmaskDeviceInfo(reply, pendingInfo_->Nonce, options_.InfoKey);
        CancelDeviceInfoRead();
        return PendingRead::Read;
    }
    if (TicksSince(pendingInfo_->StartTick) > options_.TransactionTimeoutMs) {
        CancelDeviceInfoRead();
        return PendingRead::Failed;
    }
    return PendingRead::Waiting;
}

void InstrumentLink::CancelDeviceInfoRead() {
    if (!pendingInfo_) return;
    pendingInfo_.reset();
    transactions_.End();
}

ScreenSetupRead InstrumentLink::ReadScreenSetup() {
    ScreenSetupRead read;
    if (!reader_) return read;
    const LinkCommand request{cmdScreenSetupRead, {kScreenSetupReadRequest}};
    read.Result = Transact(request, pktScreenSetup, read.Value) ? ScreenSetupRead::Status::Read
                                                                : ScreenSetupRead::Status::NoReply;
    return read;
}

bool InstrumentLink::WriteScreenSetup(const ScreenSetup& setup) {
    return SendCommand(cmdScreenSetupWrite, setup);
}

void InstrumentLink::SetEndTimeFromText(std::string_view text) {
    endTime_ = EndTimeFromText(text);
    endTimeSet_ = true;
    SendEndTime();
}

bool InstrumentLink::SendEndTime() {
    return SendCommand(EndTimeCommand(endTime_));
}

}  // namespace tq
