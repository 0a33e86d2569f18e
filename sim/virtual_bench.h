#pragma once
// The virtual instrument as a USB device: its firmware (InstrumentCore) behind a report queue, a
// clock and a plug. Input reports leave at most one per millisecond of simulated time, as from a
// full-speed interrupt endpoint; what the host writes is parsed as it arrives. Simulated time is
// the steady clock scaled by a factor, so tests can run the bench faster than real time.
//
// Thread safety: every member takes the one mutex; a reader waits on a condition variable that
// writes, plugging and shutdown wake. No thread of its own: time advances when someone looks.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>

#include "sim/device_framing.h"
#include "sim/instrument_core.h"

namespace tq::sim {

struct BenchTiming {
    double TimeScale = 1.0;            // simulated seconds per real second
    SimMicros ReportInterval = 1000;   // one input report per interval
    size_t LiveReadingsBacklog = 256;  // live readings are skipped while more reports wait
};

class VirtualBench {
public:
    using Clock = std::chrono::steady_clock;

    VirtualBench(const InstrumentConfig& config, const BenchTiming& timing);

    // Each plug-in starts a new session; a device object belongs to the session it was made in
    // and is dead once that session ends, also after a later re-plug.
    uint32_t Session() const;
    bool IsPluggedIn(uint32_t session) const;

    // One claim at a time, for the current session; a re-plug ends it.
    bool Claim(uint32_t session);
    bool IsClaimed() const;
    void Release(uint32_t session);

    // Waits up to timeoutMs (negative: without limit) for the next input report and copies at most
    // size bytes of its 65 (report id 0 first). Returns the bytes copied, 0 on time-out, -1 when the
    // session is over.
    int Read(uint32_t session, uint8_t* buffer, size_t size, int timeoutMs);
    // One output report from the host (report id first). Returns size, or -1 when the session is
    // over or the report is not 65 bytes long.
    int Write(uint32_t session, const uint8_t* report, size_t size);

    // Pulls the USB cable: pending reports are lost, readers return -1.
    void Unplug();
    // Plugs it back: the instrument powers up again (flash contents kept). No-op while plugged.
    void Replug();
    // The controller goes away: every session ends for good.
    void Shutdown();

    // For tests: the flash contents and settings, read under the lock.
    InstrumentIdentity Identity() const;
    std::array<uint8_t, 2> ScreenSetup() const;
    std::array<int32_t, 6> Calibration() const;
    uint32_t EndTimeMs() const;
    std::vector<uint8_t> InstalledFirmware() const;
    BootPicture ShownBootPicture() const;
    KeptState Kept() const;
    void Restore(const KeptState& kept);

private:
    SimMicros SimNow(Clock::time_point t) const;
    Clock::time_point RealTime(SimMicros t) const;
    bool SessionAlive(uint32_t session) const { return Plugged && session == CurrentSession; }
    // Moves the blocks due by now into the report queue.
    void Pump(SimMicros now);

    mutable std::mutex Mutex;
    std::condition_variable Changed;
    const BenchTiming Timing;
    const Clock::time_point Origin;
    InstrumentCore Core;
    CommandParser Parser;
    struct QueuedReport {
        SimMicros Release;
        InputReport Bytes;
    };
    std::deque<QueuedReport> Outbox;
    SimMicros LastRelease = 0;
    bool Plugged = false;
    bool Closed = false;  // after Shutdown nothing plugs in again
    bool Claimed = false;
    uint32_t CurrentSession = 0;
    std::vector<TimedBlock> DueScratch;
};

}  // namespace tq::sim
