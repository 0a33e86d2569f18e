#pragma once
// The instrument link without windows: claims the instrument when the device set changes (with the
// device lock "TQ-740Device"), runs its reader thread, sends commands, runs request/reply
// transactions, and turns the blocks that arrive on their own into LinkEvents calls.
//
// Threads: everything here is called on one owner thread (the GUI thread), except that the reader
// thread and the HID controller hand their work over through the owner's PostToOwner, which must
// queue the call for the owner thread and may be called from any thread.
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "link/connection_status.h"
#include "link/dev_in_thread.h"
#include "link/device_info.h"
#include "link/device_lock.h"
#include "link/hid_controller.h"
#include "link/inbound_packets.h"
#include "link/link_events.h"
#include "link/report_framing.h"
#include "link/sink_commands.h"
#include "link/transaction_channel.h"

namespace tq {

inline constexpr uint32_t kTransactionTimeoutMs = 5000;

struct LinkOptions {
    uint32_t InfoKey = kDefaultInfoKey;  // the instrument's device-information mask
    std::filesystem::path LockFolder;    // where the device lock lives; empty: the user's runtime folder
    uint32_t TransactionTimeoutMs = kTransactionTimeoutMs;
};

// The device filter: vendor 0x1130, product 0x0960 and an input report length of 65 bytes.
bool IsInstrument(const HidDevice& device);

// The result of reading the screen setup.
struct ScreenSetupRead {
    enum class Status { Read, NotConnected, NoReply } Result = Status::NotConnected;
    ScreenSetup Value = {};
};

class InstrumentLink {
public:
    using Task = std::function<void()>;
    using PostToOwner = std::function<void(Task)>;

    // The controller must outlive the link. Nothing happens before Start().
    InstrumentLink(HidController& controller, LinkEvents& events, PostToOwner post, LinkOptions options = {});
    InstrumentLink(const InstrumentLink&) = delete;
    InstrumentLink& operator=(const InstrumentLink&) = delete;
    // Stops listening and reading, releases the device and the device lock.
    ~InstrumentLink();

    // Attaches the device-change handler; its first call (at once) looks for the instrument.
    void Start();
    // The program closes: device changes are no longer followed and the reader thread stops; the
    // device stays claimed until the link is destroyed.
    void Stop();

    // --- owner thread ---
    // The device set changed: release an unplugged instrument, or claim one if none is held.
    void HidCtlDeviceChange();
    // One report body from the reader thread: through the LiveAssembler to HandleReply. (The
    // reader hands on whole blocks; when one it had begun lost a report before a transaction, or
    // a new reader starts, the LiveAssembler is first set back to idle, so the part block is
    // dropped rather than glued to the next.)
    void ReceiveReport(const ReportBody& body);

    ConnectionState State() const;
    bool HasDevice() const { return claimed_ != nullptr; }
    bool HasReaderThread() const { return reader_ != nullptr; }
    bool DeviceInUse() const { return deviceInUse_; }
    const TDeviceInfo& DeviceInfo() const { return deviceInfo_; }

    // Cuts the command into output reports and writes them. False (and the rest unsent) when there
    // is no device or no reader thread at the time of a report; false also when the device refused
    // a report (the others are still written).
    bool SendCommand(uint8_t code, std::span<const uint8_t> payload);
    bool SendCommand(const LinkCommand& command) { return SendCommand(command.Code, command.Payload); }

    // One request/reply transaction: TransactionMode on, the request sent, the reply of
    // `replyKind` awaited (copied up to destination.size() bytes, the count in *copied), then
    // TransactionMode off. Blocks of other kinds that arrive meanwhile still reach the live side
    // (HandleReply, queued on the owner thread). False without a reader thread, without a reply in
    // time, or as soon as the reader thread ends (the instrument was unplugged).
    bool Transact(const LinkCommand& request, uint32_t replyKind, std::span<uint8_t> destination,
                  size_t* copied = nullptr);
    // Waits for a completed block of `kind` in the TransactionAssembler (inside a transaction).
    bool WaitForReply(uint32_t kind, std::span<uint8_t> destination, uint32_t timeoutMs);

    // Reads and unmasks DeviceInfo by transaction; on failure DeviceInfo keeps what it held.
    bool ReadDeviceInfo();

    // The same read without waiting, for the automatic read after a connection: the start sends
    // the request and returns; each poll (from a timer of the owner's event loop) takes the reply
    // when it has come. One read at a time: a start is refused while one runs or without a reader
    // thread. The read fails after the transaction time-out, when the instrument is released, and
    // when a blocking transaction needs the stream; a poll with no read running reports Failed.
    enum class PendingRead { Waiting, Read, Failed };
    bool StartDeviceInfoRead();
    PendingRead PollDeviceInfoRead();
    bool DeviceInfoReadRunning() const { return pendingInfo_.has_value(); }
    void CancelDeviceInfoRead();
    ScreenSetupRead ReadScreenSetup();
    bool WriteScreenSetup(const ScreenSetup& setup);

    // The capture end time: set from edEndTime's text and sent; SendEndTime sends it unchanged.
    // Once set, it is sent again whenever an instrument is claimed, so the instrument holds it also
    // when it was set before the instrument was there.
    uint32_t EndTime() const { return endTime_; }
    void SetEndTimeFromText(std::string_view text);
    bool SendEndTime();

    // For tests and the windows' own checks.
    const ReplyAssembler& LiveAssembler() const { return liveAssembler_; }
    TransactionChannel& Transactions() { return transactions_; }
    const ReplyHandler& Replies() const { return replies_; }

private:
    void ReleaseDevice();
    void StartReader();
    void StopReader();
    // A call for the owner thread that is dropped once the link is gone.
    void PostGuarded(Task task);
    // A completed block the transaction did not take goes to HandleReply on the owner thread.
    void PassOnToLive(uint32_t kind, std::vector<uint8_t> payload);

    HidController& controller_;
    LinkEvents& events_;
    PostToOwner post_;
    LinkOptions options_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);

    std::unique_ptr<HidDevice> claimed_;  // ClaimedDevice
    DeviceLock deviceLock_;
    bool deviceInUse_ = false;
    TransactionChannel transactions_;
    std::unique_ptr<TDevInThread> reader_;
    TDeviceInfo deviceInfo_;
    struct PendingInfoRead {
        uint32_t Nonce = 0;
        uint32_t StartTick = 0;
    };
    std::optional<PendingInfoRead> pendingInfo_;  // the transaction of a read that does not wait
    uint32_t endTime_ = 0;
    bool endTimeSet_ = false;

    ReplyAssembler liveAssembler_;
    ReplyHandler replies_;
};

}  // namespace tq
