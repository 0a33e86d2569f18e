#pragma once
// The virtual TQ-740's firmware: acts on each command the host sends and decides which reply
// blocks go out when (live readings, captures in fragments, the e-Marker, transaction answers,
// measurements, debug text). It knows nothing of USB reports or threads: time is handed in, and
// the blocks come out with the simulated time at which they are due.
#include <array>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "link/device_info.h"
#include "sim/bench_port.h"
#include "sim/live_readings.h"
#include "sim/maintenance_checks.h"

namespace tq::sim {

// Capture fragments carry at most this many capture bytes, more only when a capture would
// otherwise need more than 256 fragments (the tag is one byte).
inline constexpr size_t kFragmentDataBytes = 58;
inline constexpr size_t kMaxFragments = 256;

// What the instrument keeps in its flash: identity, versions, settings and calibration.
struct InstrumentIdentity {
    uint32_t Word0 = 0x00740001;
    uint32_t Serial = 1907400123;
    std::array<uint32_t, 3> DeviceId = {0x3F5A1C27, 0x8B04D2E9, 0x51C7A03D};
    uint32_t HardwareVersion = 105;  // 1.05
    uint32_t BiosVersion = 112;      // 1.12
    uint32_t FirmwareDate = 20190228;
    uint32_t FirmwareChecksum = 0x1D2C3B4A;
};

// What the instrument keeps across power cycles, to be carried from one run of the program to the
// next: identity and firmware, screen setup, calibration, capture end time and boot picture.
struct KeptState {
    InstrumentIdentity Identity;
    std::array<uint8_t, 2> ScreenSetup = {60, 0};
    std::array<int32_t, 6> Calibration = {5000, 4995, 1000, 998, 1000, 1003};
    uint32_t EndTimeMs = 500;
    BootPicture Picture;
};

struct InstrumentConfig {
    uint32_t Seed = 1;
    bool StartAttached = true;  // Rd on CC1 at power-up: a capture follows on its own
    SimMicros LiveReadingsPeriod = 200000;
    SimMicros ReplyLatency = 1000;  // from a command to its answer
    InstrumentIdentity Identity;
    uint32_t InfoKey = kDefaultInfoKey;  // masks the device information; the program's key
    SourceFaults Faults;                 // the bench's charger misbehaves as asked (none by default)
    SourceProfile Profile = SourceProfile::Standard;  // which charger stands on the bench
};

struct TimedBlock {
    SimMicros Due = 0;
    uint32_t Kind = 0;
    std::vector<uint8_t> Payload;
};

// The capture fragment payloads of one capture stream (4 leading bytes, then the coded records).
std::vector<std::vector<uint8_t>> CaptureFragments(std::span<const uint8_t> stream, uint8_t ccLine,
                                                   uint8_t lineLevel);

class InstrumentCore {
public:
    explicit InstrumentCore(const InstrumentConfig& config);

    // Power comes on (USB plugged in): the bench starts over; flash contents are kept.
    void PowerUp(SimMicros now);
    // One whole command from the host.
    void HandleCommand(uint8_t code, std::span<const uint8_t> payload, SimMicros now);
    // Appends every block due at or before now, in order. Live readings are read here; when the
    // host has not listened for a while only the newest one is made.
    void TakeDue(SimMicros now, std::vector<TimedBlock>& out);
    // The earliest time at which a block becomes due.
    SimMicros NextDue() const;

    const InstrumentIdentity& Identity() const { return Flash.Identity; }
    std::array<uint8_t, 2> ScreenSetup() const { return Flash.ScreenSetup; }
    std::array<int32_t, 6> Calibration() const { return Flash.Calibration; }
    uint32_t EndTimeMs() const { return EndTime; }
    const std::vector<uint8_t>& InstalledFirmware() const { return Firmware.Installed(); }
    const BootPicture& ShownBootPicture() const { return Picture.Shown(); }
    const BenchPort& Port() const { return Bench; }
    KeptState Kept() const;
    // Takes over what an earlier run kept (the capture end time from the next power-up on).
    void Restore(const KeptState& kept);

private:
    struct FlashContents {
        InstrumentIdentity Identity;
        std::array<uint8_t, 2> ScreenSetup = KeptState{}.ScreenSetup;
        std::array<int32_t, 6> Calibration = KeptState{}.Calibration;
        uint32_t EndTimeMs = KeptState{}.EndTimeMs;  // taken at each power-up
    };

    void Send(SimMicros due, uint32_t kind, std::vector<uint8_t> payload);
    void SendText(SimMicros due, const std::string& text);
    // When the next exchange on the port may start.
    SimMicros PortFree(SimMicros now) const;
    // Records an exchange (with the keep-alives that fall in its window) and queues its fragments for
    // the end of the capture window.
    void QueueCapture(PlannedExchange ex);

    void SinkControl(uint8_t action, SimMicros now);
    void RequestPower(int position, int milliamps, int millivolts, SimMicros now);
    void DeviceInfo(uint32_t nonce, SimMicros now);
    void CalibMeasure(uint8_t quantity, SimMicros now);
    void MeasureRipple(SimMicros now);
    void FirmwareBlock(std::span<const uint8_t> payload, SimMicros now);
    void FirmwareEnd(SimMicros now);
    void BootPictureBlock(std::span<const uint8_t> payload, SimMicros now);
    void BootPictureEnd(uint16_t lastIndex, SimMicros now);

    InstrumentConfig Config;
    FlashContents Flash;
    BenchPort Bench;
    LiveReadingsModel Meter;
    FirmwareReceiver Firmware;
    BootPictureReceiver Picture;
    std::multimap<SimMicros, TimedBlock> Pending;  // equal times keep their order
    SimMicros NextLiveReading = 0;
    SimMicros BusyUntil = 0;
    uint32_t EndTime = 500;
    uint32_t CaptureCount = 0;
};

}  // namespace tq::sim
