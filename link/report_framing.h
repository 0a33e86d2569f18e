#pragma once
// The wire framing between the program and the instrument. Commands: a one-byte code and a payload
// of any length cut into 65-byte output reports (a first report with the command magic, the length
// and the code, then 64-byte continuations). Replies: a header body followed by 64-byte
// continuation bodies, put back together by a ReplyAssembler and checked by a byte-sum checksum.
// Everything on the wire is little-endian.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace tq {

inline constexpr size_t kReportSize = 65;      // HID report id 0, then the body
inline constexpr size_t kReportBodySize = 64;  // what the reader thread hands on
using ReportBody = std::array<uint8_t, kReportBodySize>;
using OutputReport = std::array<uint8_t, kReportSize>;

// Command codes (host to instrument). Codes 4, 5, 6 and 14 are not used.
enum CommandCode : uint8_t {
    cmdFirmwareBlock = 1,
    cmdFirmwareEnd = 2,
    cmdFirmwareStart = 3,
    cmdBootPictureBlock = 7,
    cmdBootPictureEnd = 8,
    cmdMeasureRipple = 9,
    cmdRequestFixedPdo = 10,
    cmdCalibMeasure = 11,
    cmdCalibRead = 12,
    cmdSinkControl = 13,
    cmdDeviceInfo = 15,
    cmdRequestPps = 16,
    cmdSetEndTime = 17,
    cmdReadFusb302 = 18,
    cmdMeasureLoadVoltage = 19,
    cmdCalibWrite = 20,
    cmdScreenSetupWrite = 21,
    cmdScreenSetupRead = 22,
};

// Reply kinds (instrument to host). Every other kind is ignored.
enum ReplyKind : uint32_t {
    pktDebugText = 3,
    pktLiveReadings = 6,
    pktCalibValue = 7,
    pktCalibValues = 8,
    pktSamples = 9,
    pktCaptureFragment = 10,
    pktEMarker = 11,
    pktScreenSetup = 14,
    pktDeviceInfo = 17,
};

// First report of a command: AA AA 55 55, uint32 length, code, then up to 55 payload bytes.
inline constexpr std::array<uint8_t, 4> kCommandMagic = {0xAA, 0xAA, 0x55, 0x55};
inline constexpr size_t kFirstReportPayload = 55;
inline constexpr size_t kContinuationPayload = 64;
// Header body of a reply: AA AA AA AA 55 55 55 55, uint32 length, uint32 checksum, uint32 kind.
inline constexpr std::array<uint8_t, 8> kReplyMagic = {0xAA, 0xAA, 0xAA, 0xAA, 0x55, 0x55, 0x55, 0x55};
inline constexpr uint32_t kReplyBufferSize = 65536;

// How many output reports a command with a payload of `length` bytes takes (at least one).
size_t CommandReportCount(size_t length);

// Output report number `index` (0 = the first) of the command. Bytes past the payload are zero.
OutputReport CommandReport(uint8_t code, std::span<const uint8_t> payload, size_t index);

// The 32-bit sum of the bytes, each taken as unsigned.
uint32_t ByteSum(std::span<const uint8_t> bytes);

// True when the body starts with the reply magic.
bool IsReplyHeader(std::span<const uint8_t, kReportBodySize> body);

// Where reply blocks begin and end in a stream of report bodies, without keeping their payload:
// the state, length and received count of the ReplyAssembler, which is built on it. The reader
// thread uses one to know when the stream it routes is between blocks.
class ReplyFraming {
public:
    enum class State : int32_t { Idle, Receiving };
    // What one body was to the stream.
    enum class Step {
        Ignored,    // idle, and not a header body
        Header,     // a block begins: its length, checksum and kind are in this body
        Payload,    // a body of the block, more to come
        Reached,    // the body that brought the block to its length: the block ends
        Abandoned,  // the body that filled the buffer before the length was reached: dropped
    };

    // Idle: a header body starts a block (also with a length of 0), any other body is ignored.
    // Receiving: the body is payload, a header body included.
    Step Feed(std::span<const uint8_t, kReportBodySize> body);
    void Reset() { state_ = State::Idle; }

    State CurrentState() const { return state_; }
    bool InBlock() const { return state_ == State::Receiving; }
    uint32_t Length() const { return length_; }
    uint32_t Received() const { return received_; }

private:
    State state_ = State::Idle;
    uint32_t length_ = 0;
    uint32_t received_ = 0;  // payload bytes so far, a multiple of 64
};

// Reassembles reply blocks from 64-byte report bodies. One instance per assembly path.
class ReplyAssembler {
public:
    using State = ReplyFraming::State;

    ReplyAssembler();

    // One step of the framing; a payload body is stored. Reaching the length ends the block and
    // sets the completion flag when the checksum matches; reaching the buffer size abandons a
    // longer block.
    void FeedReport(std::span<const uint8_t, kReportBodySize> body);

    // Back to Idle with the completion flag clear (a partly received block is dropped).
    void Reset();

    bool Complete() const { return complete_; }
    void ClearComplete() { complete_ = false; }

    State CurrentState() const { return framing_.CurrentState(); }
    uint32_t Kind() const { return kind_; }
    uint32_t Length() const { return framing_.Length(); }
    uint32_t Received() const { return framing_.Received(); }
    // The completed block's payload: Length() bytes (meaningful while Complete()).
    std::span<const uint8_t> Payload() const;

private:
    ReplyFraming framing_;
    uint32_t kind_ = 0;
    uint32_t checksum_ = 0;
    bool complete_ = false;
    std::unique_ptr<std::array<uint8_t, kReplyBufferSize>> payload_;
};

// Little-endian field access for payloads; the caller guarantees the bytes are there.
inline uint32_t LoadU32(std::span<const uint8_t> bytes, size_t offset) {
    return static_cast<uint32_t>(bytes[offset]) | static_cast<uint32_t>(bytes[offset + 1]) << 8 |
           static_cast<uint32_t>(bytes[offset + 2]) << 16 | static_cast<uint32_t>(bytes[offset + 3]) << 24;
}
inline int32_t LoadI32(std::span<const uint8_t> bytes, size_t offset) {
    return static_cast<int32_t>(LoadU32(bytes, offset));
}
inline uint16_t LoadU16(std::span<const uint8_t> bytes, size_t offset) {
    return static_cast<uint16_t>(bytes[offset] | bytes[offset + 1] << 8);
}

}  // namespace tq
