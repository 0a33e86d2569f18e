/*
 * Simulates the instrument's firmware over the virtual bench. HandleCommand checks each parsed
 * command and acts on the BenchPort, the flash state and the update loaders, queuing reply blocks
 * in Pending by due time. Port actions start no earlier than BusyUntil, which recorded captures
 * and detaches push forward. The caller polls TakeDue with the current time to collect due blocks,
 * interleaved with periodic live readings, and asks NextDue when to poll again. Flash holds what
 * outlives a restart, which Kept and Restore carry across, while PowerUp clears the queue and
 * restarts the loaders.
 */
#include "sim/instrument_core.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "link/report_framing.h"
#include "sim/capture_recorder.h"
#include "sim/pd_messages.h"

namespace tq::sim {
namespace {

// The smallest payload each command needs; commands whose single byte carries no meaning need none.
size_t MinimumPayload(uint8_t code) {
    switch (code) {
        case cmdFirmwareBlock:
            return 12 + kBlockBytes;
        case cmdBootPictureBlock:
            return 4 + kBlockBytes;
        case cmdBootPictureEnd:
            return 2;
        case cmdRequestFixedPdo:
            return 8;
        case cmdCalibMeasure:
            return 1;
        case cmdSinkControl:
            return 1;
        case cmdDeviceInfo:
            return 4;
        case cmdRequestPps:
            return 12;
        case cmdSetEndTime:
            return 4;
        case cmdCalibWrite:
            return 24;
        case cmdScreenSetupWrite:
            return 2;
        default:
            return 0;
    }
}

// SetEndTime clamps the capture length to 8 s.
constexpr uint32_t kMaxEndTimeMs = 8000;
constexpr SimMicros kCaptureTail = 2000;         // the line stays recorded a little after the last message
constexpr SimMicros kVbusDischargeWait = 60000;  // a detach blocks the port while VBUS falls
constexpr SimMicros kBootMessageDelay = 50000;
constexpr int kRippleSamples = 500;
// Written as byte 3 of each capture fragment.
constexpr uint8_t kCaptureLineLevel = 1;  // the host starts the first interval at the other level

void PutU32(std::vector<uint8_t>& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
std::string Format(const char* format, double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

}  // namespace

// Each fragment is six header bytes (CC line, index, last flag, line level, little-endian size)
// followed by its data. The chunk is at least kFragmentDataBytes and at least the stream size
// divided by kMaxFragments, rounded up, so there are never more than kMaxFragments fragments. An
// empty stream still gives one fragment, flagged last, of size 0.
std::vector<std::vector<uint8_t>> CaptureFragments(std::span<const uint8_t> stream, uint8_t ccLine,
                                                   uint8_t lineLevel) {
    const size_t chunk = std::max(kFragmentDataBytes, (stream.size() + kMaxFragments - 1) / kMaxFragments);
    std::vector<std::vector<uint8_t>> fragments;
    size_t at = 0;
    do {
        const size_t size = std::min(chunk, stream.size() - at);
        const bool last = at + size >= stream.size();
        std::vector<uint8_t> f = {ccLine,
                                  static_cast<uint8_t>(fragments.size()),
                                  static_cast<uint8_t>(last ? 1 : 0),
                                  lineLevel,
                                  static_cast<uint8_t>(size),
                                  static_cast<uint8_t>(size >> 8)};
        f.insert(f.end(), stream.begin() + static_cast<std::ptrdiff_t>(at),
                 stream.begin() + static_cast<std::ptrdiff_t>(at + size));
        fragments.push_back(std::move(f));
        at += size;
    } while (at < stream.size());
    return fragments;
}

InstrumentCore::InstrumentCore(const InstrumentConfig& config)
    : Config(config),
      Bench(config.Seed, config.Faults, config.Profile),
      Meter(config.Seed * 2654435761u + 1) {
    Flash.Identity = config.Identity;
}

// Pending blocks are dropped and the loaders restarted; the boot text comes 50 ms later and the
// first live reading one period after now.
void InstrumentCore::PowerUp(SimMicros now) {
    Pending.clear();
    Bench.PowerUp(now);
    Firmware.Restart();
    Picture.Restart();
    EndTime = Flash.EndTimeMs;
    BusyUntil = now;
    NextLiveReading = now + Config.LiveReadingsPeriod;
    const uint32_t date = Flash.Identity.FirmwareDate;
    char text[64];
    // The firmware date is printed as three groups: 10203 gives 1.02.03.
    std::snprintf(text, sizeof text, "TQ-740 ready, firmware %u.%02u.%02u", date / 10000, date / 100 % 100,
                  date % 100);
    SendText(now + kBootMessageDelay, text);
    // StartAttached attaches as a host's sink control 1 would.
    if (Config.StartAttached) SinkControl(1, now);
}

KeptState InstrumentCore::Kept() const {
    return {Flash.Identity, Flash.ScreenSetup, Flash.Calibration, Flash.EndTimeMs, Picture.Shown()};
}

void InstrumentCore::Restore(const KeptState& kept) {
    // Restore sets only the flash state and the shown picture; the queue and the bench keep their
    // state.
    Flash = {kept.Identity, kept.ScreenSetup, kept.Calibration, kept.EndTimeMs};
    Picture.Show(kept.Picture);
}

void InstrumentCore::Send(SimMicros due, uint32_t kind, std::vector<uint8_t> payload) {
    Pending.emplace(due, TimedBlock{due, kind, std::move(payload)});
}

void InstrumentCore::SendText(SimMicros due, const std::string& text) {
    std::vector<uint8_t> payload(text.begin(), text.end());
    // The text goes out NUL-terminated.
    payload.push_back(0);
    Send(due, pktDebugText, std::move(payload));
}

SimMicros InstrumentCore::PortFree(SimMicros now) const {
    // A port action starts after the reply latency, or later if a capture or detach still holds
    // the port.
    return std::max(now + Config.ReplyLatency, BusyUntil);
}

void InstrumentCore::QueueCapture(PlannedExchange ex) {
    // The capture runs at least EndTime ms from its start and at least 2 ms past the last message.
    // With EndTime 1000, a start of 0 and a last message ending at 1,500,000 us, end is 1,502,000.
    const SimMicros end = std::max(ex.Start + SimMicros{EndTime} * 1000, ex.LastMessageEnd + kCaptureTail);
    Bench.AddKeepAlives(ex, end);
    std::vector<uint8_t> stream(4, 0);
    const std::vector<uint8_t> raw =
        RecordExchange(ex, end, Bench.Vbus(), Config.Seed + 7919u * ++CaptureCount);
    stream.insert(stream.end(), raw.begin(), raw.end());
    for (auto& fragment : CaptureFragments(stream, 0, kCaptureLineLevel)) {
        // All fragments fall due at the capture's end, when the recording is over.
        Send(end, pktCaptureFragment, std::move(fragment));
    }
    // Later port actions wait until then.
    BusyUntil = std::max(BusyUntil, end);
}

void InstrumentCore::HandleCommand(uint8_t code, std::span<const uint8_t> payload, SimMicros now) {
    const SimMicros reply = now + Config.ReplyLatency;
    // Too short a payload is answered with a text naming the sizes and is not executed, even
    // during a firmware update.
    if (payload.size() < MinimumPayload(code)) {
        SendText(reply, "command " + std::to_string(code) + ": " + std::to_string(payload.size()) +
                            " bytes, " + std::to_string(MinimumPayload(code)) + " needed");
        return;
    }
    // While the update loader is active, only its commands and device info are handled; the rest
    // get no reply.
    if (Firmware.Active() && code != cmdFirmwareBlock && code != cmdFirmwareEnd && code != cmdFirmwareStart &&
        code != cmdDeviceInfo) {
        return;  // the update loader listens to nothing else
    }
    switch (code) {
        case cmdFirmwareStart:
            // A second start while active is ignored.
            if (!Firmware.Active()) {
                Firmware.Start();
                SendText(reply, "update mode");
            }
            break;
        case cmdFirmwareBlock:
            FirmwareBlock(payload, now);
            break;
        case cmdFirmwareEnd:
            FirmwareEnd(now);
            break;
        case cmdBootPictureBlock:
            BootPictureBlock(payload, now);
            break;
        case cmdBootPictureEnd:
            // The last block index, little-endian.
            BootPictureEnd(static_cast<uint16_t>(payload[0] | payload[1] << 8), now);
            break;
        case cmdMeasureRipple:
            MeasureRipple(now);
            break;
        case cmdRequestFixedPdo:
            // A fixed request passes 0 mV.
            RequestPower(static_cast<int>(LoadU32(payload, 0)), static_cast<int>(LoadU32(payload, 4)), 0,
                         now);
            break;
        case cmdRequestPps:
            RequestPower(static_cast<int>(LoadU32(payload, 0)), static_cast<int>(LoadU32(payload, 4)),
                         static_cast<int>(LoadU32(payload, 8)), now);
            break;
        case cmdCalibMeasure:
            CalibMeasure(payload[0], now);
            break;
        case cmdCalibRead: {
            std::vector<uint8_t> values;
            for (int32_t v : Flash.Calibration) PutU32(values, static_cast<uint32_t>(v));
            Send(reply, pktCalibValues, std::move(values));
            break;
        }
        case cmdCalibWrite:
            for (size_t i = 0; i < Flash.Calibration.size(); ++i) {
                Flash.Calibration[i] = static_cast<int32_t>(LoadU32(payload, 4 * i));
            }
            SendText(reply, "calibration stored");
            break;
        case cmdSinkControl:
            SinkControl(payload[0], now);
            break;
        case cmdDeviceInfo:
            DeviceInfo(LoadU32(payload, 0), now);
            break;
        case cmdSetEndTime:
            // Both the running value and the flash copy change, so the end time survives a
            // restart.
            EndTime = Flash.EndTimeMs = std::min(LoadU32(payload, 0), kMaxEndTimeMs);
            break;
        case cmdReadFusb302:
            SendText(reply, "FUSB302 ID=0x91 SW0=0x07 SW1=0x25 MEAS=0x31 CTRL0=0x04 STATUS0=0x83");
            break;
        case cmdMeasureLoadVoltage:
            SendText(reply, Format("load voltage %.3f V", Meter.Read(Bench, now).VbusMv / 1000.0));
            break;
        case cmdScreenSetupWrite:
            Flash.ScreenSetup = {payload[0], payload[1]};
            break;
        case cmdScreenSetupRead:
            Send(reply, pktScreenSetup, {Flash.ScreenSetup[0], Flash.ScreenSetup[1]});
            break;
        default:
            SendText(reply, "unknown command " + std::to_string(code));
            break;
    }
}

// Action 0 detaches, 1 attaches and records the exchange, and 3 reads the cable's e-marker. The
// port acts at PortFree, but the note text is due at the reply latency, so it can arrive before
// the capture.
void InstrumentCore::SinkControl(uint8_t action, SimMicros now) {
    std::string note;
    const SimMicros at = PortFree(now);
    switch (action) {
        case 0:
            Bench.Detach(at, note);
            // After a detach the port stays busy 60 ms more while VBUS falls.
            BusyUntil = std::max(BusyUntil, at + kVbusDischargeWait);
            break;
        case 1:
            if (auto ex = Bench.Attach(at, note)) QueueCapture(*ex);
            break;
        case 3: {
            const PlannedExchange ex = Bench.DiscoverCableIdentity(at);
            const CableIdentity id = Bench.Cable();
            std::vector<uint8_t> payload;
            for (uint32_t vdo : {id.IdHeaderVdo, id.CertStatVdo, id.ProductVdo, id.CableVdo})
                PutU32(payload, vdo);
            // Four VDOs make 16 bytes; the flag at byte 17 is set.
            payload.insert(payload.end(), {0, 1, 0, 0});  // byte 17: the Cable VDO is valid
            // The e-marker block is due after the exchange's last message, and its capture at the
            // capture's end.
            Send(ex.LastMessageEnd + Config.ReplyLatency, pktEMarker, std::move(payload));
            QueueCapture(ex);
            note = "e-Marker read";
            break;
        }
        default:
            note = "unknown sink control " + std::to_string(action);
            break;
    }
    SendText(now + Config.ReplyLatency, note);
}

void InstrumentCore::RequestPower(int position, int milliamps, int millivolts, SimMicros now) {
    // The firmware makes the request object for the kind of object offered at the position.
    std::string note;
    // A capture is queued only when the bench plans an exchange; the note is sent either way.
    if (auto ex = Bench.RequestObject(PortFree(now), position, milliamps, millivolts, note))
        QueueCapture(*ex);
    SendText(now + Config.ReplyLatency, note);
}

void InstrumentCore::DeviceInfo(uint32_t nonce, SimMicros now) {
    const InstrumentIdentity& id = Flash.Identity;
    const uint32_t words[9] = {id.Word0,       id.Serial,       id.DeviceId[0],
                               id.DeviceId[1], id.DeviceId[2],  id.HardwareVersion,
                               id.BiosVersion, id.FirmwareDate, id.FirmwareChecksum};
    std::vector<uint8_t> payload;
    // Each of the nine words is masked with the nonce and the configured key.
    for (uint32_t w : words) PutU32(payload, MaskDeviceInfoWord(w, nonce, Config.InfoKey));
    Send(now + Config.ReplyLatency, pktDeviceInfo, std::move(payload));
}

void InstrumentCore::CalibMeasure(uint8_t quantity, SimMicros now) {
    // Quantities 0, 1 and 2 read voltage, current and the reverse shunt's offset.
    if (quantity > 2) {
        SendText(now + Config.ReplyLatency, "unknown calibration quantity " + std::to_string(quantity));
        return;
    }
    const LiveReadings r = Meter.Read(Bench, now);
    // The load draws forward current only; the reverse shunt reads its offset.
    const int32_t values[3] = {r.VbusMv, r.CurrentMa, 2};
    // The quantity byte is padded to four bytes, then the value follows.
    std::vector<uint8_t> payload = {quantity, 0, 0, 0};
    PutU32(payload, static_cast<uint32_t>(values[quantity]));
    Send(now + Config.ReplyLatency, pktCalibValue, std::move(payload));
}

void InstrumentCore::MeasureRipple(SimMicros now) {
    // 500 samples 1 us apart: the supply's 100 kHz switching ripple on top of VBUS.
    const LiveReadings r = Meter.Read(Bench, now);
    constexpr double kPi = 3.14159265358979323846;
    std::vector<uint8_t> payload;
    int low = 65535, high = 0;
    for (int i = 0; i < kRippleSamples; ++i) {
        // A sine of 12 mV amplitude with a period of ten samples (10 us), plus a term from -2 to
        // +2 mV. The text reports the actual spread of the samples, which are stored as
        // little-endian 16-bit values.
        const int mv =
            std::clamp(r.VbusMv + static_cast<int>(std::lround(12.0 * std::sin(2 * kPi * i / 10.0))) +
                           (i * 7919 % 5) - 2,
                       0, 65535);
        low = std::min(low, mv);
        high = std::max(high, mv);
        payload.push_back(static_cast<uint8_t>(mv));
        payload.push_back(static_cast<uint8_t>(mv >> 8));
    }
    Send(now + Config.ReplyLatency, pktSamples, std::move(payload));
    SendText(now + Config.ReplyLatency, "ripple " + std::to_string(high - low) + " mVpp");
}

void InstrumentCore::FirmwareBlock(std::span<const uint8_t> payload, SimMicros now) {
    std::string error;
    // Only a failing block is answered.
    if (!Firmware.AddBlock(payload, Flash.Identity.Serial, error)) SendText(now + Config.ReplyLatency, error);
}

void InstrumentCore::FirmwareEnd(SimMicros now) {
    const CheckResult r = Firmware.Finish();
    // The new checksum is kept only when the image checks out.
    if (r.Ok) Flash.Identity.FirmwareChecksum = r.Checksum;
    SendText(now + Config.ReplyLatency, r.Message);
}

void InstrumentCore::BootPictureBlock(std::span<const uint8_t> payload, SimMicros now) {
    std::string error;
    if (!Picture.AddBlock(payload, error)) SendText(now + Config.ReplyLatency, error);
}

void InstrumentCore::BootPictureEnd(uint16_t lastIndex, SimMicros now) {
    SendText(now + Config.ReplyLatency, Picture.Finish(lastIndex).Message);
}

// Hands out blocks and live readings in time order; on equal times the block goes first. When a
// reading is a period or more late, NextLiveReading jumps whole periods: with period 100, next
// 1000 and now 1350, it reads at 1300 and moves on to 1400. During a firmware update the schedule
// advances but no reading is sent.
void InstrumentCore::TakeDue(SimMicros now, std::vector<TimedBlock>& out) {
    while (true) {
        const bool blockDue = !Pending.empty() && Pending.begin()->first <= now;
        const bool readingDue = NextLiveReading <= now;
        if (!blockDue && !readingDue) break;
        if (readingDue && (!blockDue || NextLiveReading < Pending.begin()->first)) {
            // Readings the host missed are not made up: only the newest one is read.
            const SimMicros period = Config.LiveReadingsPeriod;
            if (now - NextLiveReading >= period) NextLiveReading += (now - NextLiveReading) / period * period;
            if (!Firmware.Active()) {
                const auto payload = Meter.Read(Bench, NextLiveReading).Payload();
                out.push_back({NextLiveReading, pktLiveReadings, {payload.begin(), payload.end()}});
            }
            NextLiveReading += period;
            continue;
        }
        out.push_back(std::move(Pending.begin()->second));
        Pending.erase(Pending.begin());
    }
    // The bench's past is no longer asked for, except what the next reading needs.
    Bench.ForgetBefore(std::min(now, NextLiveReading) - Config.LiveReadingsPeriod);
}

SimMicros InstrumentCore::NextDue() const {
    // The time at which the caller should next call TakeDue.
    return Pending.empty() ? NextLiveReading : std::min(NextLiveReading, Pending.begin()->first);
}

}  // namespace tq::sim
