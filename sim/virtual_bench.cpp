/*
 * Turns the firmware model into a USB device that only moves when someone calls it. Simulated time
 * is the steady clock since Origin multiplied by TimeScale. Read and Write first call Pump, which
 * moves the blocks the core has due into Outbox and gives each input report a release time. Read
 * hands out the front report once that time is reached; until then it sleeps on Changed. Every
 * call takes Mutex, and each checks the session: Replug starts a new one and powers the core up,
 * while Unplug and Shutdown end it and empty the queue.
 */
#include "sim/virtual_bench.h"

#include <algorithm>
#include <cstring>

namespace tq::sim {

VirtualBench::VirtualBench(const InstrumentConfig& config, const BenchTiming& timing)
    : Timing(timing), Origin(Clock::now()), Core(config) {}

SimMicros VirtualBench::SimNow(Clock::time_point t) const {
    const auto real = std::chrono::duration_cast<std::chrono::microseconds>(t - Origin).count();
    // Example: 2 s of real time at TimeScale 10 gives 20,000,000 simulated microseconds.
    return static_cast<SimMicros>(static_cast<double>(real) * Timing.TimeScale);
}

VirtualBench::Clock::time_point VirtualBench::RealTime(SimMicros t) const {
    // Rounded up, so that waking at this time always finds t reached.
    const auto real = static_cast<int64_t>(static_cast<double>(t) / Timing.TimeScale) + 1;
    return Origin + std::chrono::microseconds(real);
}

uint32_t VirtualBench::Session() const {
    std::lock_guard lock(Mutex);
    return CurrentSession;
}

bool VirtualBench::IsPluggedIn(uint32_t session) const {
    std::lock_guard lock(Mutex);
    return SessionAlive(session);
}

bool VirtualBench::Claim(uint32_t session) {
    std::lock_guard lock(Mutex);
    // Fails when the session is dead or a claim is already held; Replug clears the claim.
    if (!SessionAlive(session) || Claimed) return false;
    Claimed = true;
    return true;
}

bool VirtualBench::IsClaimed() const {
    std::lock_guard lock(Mutex);
    return Claimed;
}

void VirtualBench::Release(uint32_t session) {
    std::lock_guard lock(Mutex);
    // A device from an earlier session cannot free the claim of the current one.
    if (session == CurrentSession) Claimed = false;
}

void VirtualBench::Pump(SimMicros now) {
    DueScratch.clear();
    Core.TakeDue(now, DueScratch);
    for (const TimedBlock& block : DueScratch) {
        // Only live readings are dropped when the backlog is long, so a slow reader loses readings
        // but never a reply.
        if (block.Kind == pktLiveReadings && Outbox.size() > Timing.LiveReadingsBacklog) continue;
        for (const InputReport& report : EncodeReplyBlock(block.Kind, block.Payload)) {
            // Each report leaves no earlier than its block's due time and at least ReportInterval
            // after the previous one. With interval 1000, LastRelease 5000 and a block due at 5200
            // that encodes to three reports, they leave at 6000, 7000 and 8000.
            LastRelease = std::max(block.Due, LastRelease + Timing.ReportInterval);
            Outbox.push_back({LastRelease, report});
        }
    }
}

int VirtualBench::Read(uint32_t session, uint8_t* buffer, size_t size, int timeoutMs) {
    std::unique_lock lock(Mutex);
    const auto deadline =
        timeoutMs < 0 ? Clock::time_point::max() : Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (true) {
        // Checked on every pass, so an Unplug that wakes this reader makes it return -1.
        if (!SessionAlive(session)) return -1;
        const auto now = Clock::now();
        const SimMicros simNow = SimNow(now);
        Pump(simNow);
        // A report longer than size is cut to size, and the rest of it is not kept.
        if (!Outbox.empty() && Outbox.front().Release <= simNow) {
            const size_t n = std::min(size, kReportSize);
            std::memcpy(buffer, Outbox.front().Bytes.data(), n);
            Outbox.pop_front();
            return static_cast<int>(n);
        }
        if (now >= deadline) return 0;
        // When the queue is empty it wakes at the core's next due time; a Write or a plug change
        // wakes it earlier through Changed.
        const SimMicros next = Outbox.empty() ? Core.NextDue() : Outbox.front().Release;
        Changed.wait_until(lock, std::min(deadline, RealTime(next)));
    }
}

int VirtualBench::Write(uint32_t session, const uint8_t* report, size_t size) {
    {
        std::lock_guard lock(Mutex);
        // The core sees a command only when Feed returns one; other reports are only taken in by
        // the parser.
        if (!SessionAlive(session) || size != kReportSize) return -1;
        if (auto command = Parser.Feed(std::span(report, size))) {
            const SimMicros now = SimNow(Clock::now());
            Pump(now);  // what was due before the command goes out before its answer
            Core.HandleCommand(command->Code, command->Payload, now);
        }
    }
    // Notified after the lock is released, so woken readers can take the mutex at once.
    Changed.notify_all();
    return static_cast<int>(size);
}

void VirtualBench::Unplug() {
    {
        std::lock_guard lock(Mutex);
        Plugged = false;
        Outbox.clear();
        // Dropping the parser's partial input keeps half a command from joining the next session's
        // reports.
        Parser.Reset();
    }
    Changed.notify_all();
}

void VirtualBench::Replug() {
    {
        std::lock_guard lock(Mutex);
        // Closed is checked so that after Shutdown nothing plugs in again.
        if (Plugged || Closed) return;
        Plugged = true;
        Claimed = false;
        // The new number makes every device made in an earlier session dead.
        ++CurrentSession;
        const SimMicros now = SimNow(Clock::now());
        Core.PowerUp(now);
        Outbox.clear();
        Parser.Reset();
        // Pacing restarts from power-up, not from the old session's last release.
        LastRelease = now;
    }
    Changed.notify_all();
}

void VirtualBench::Shutdown() {
    {
        std::lock_guard lock(Mutex);
        Closed = true;
    }
    // Closed is set first, so the readers Unplug wakes find the session dead and no Replug can
    // follow.
    Unplug();
}

InstrumentIdentity VirtualBench::Identity() const {
    std::lock_guard lock(Mutex);
    return Core.Identity();
}

std::array<uint8_t, 2> VirtualBench::ScreenSetup() const {
    std::lock_guard lock(Mutex);
    return Core.ScreenSetup();
}

std::vector<uint8_t> VirtualBench::InstalledFirmware() const {
    std::lock_guard lock(Mutex);
    return Core.InstalledFirmware();
}

BootPicture VirtualBench::ShownBootPicture() const {
    std::lock_guard lock(Mutex);
    return Core.ShownBootPicture();
}

std::array<int32_t, 6> VirtualBench::Calibration() const {
    std::lock_guard lock(Mutex);
    return Core.Calibration();
}

uint32_t VirtualBench::EndTimeMs() const {
    std::lock_guard lock(Mutex);
    return Core.EndTimeMs();
}

KeptState VirtualBench::Kept() const {
    std::lock_guard lock(Mutex);
    return Core.Kept();
}

void VirtualBench::Restore(const KeptState& kept) {
    std::lock_guard lock(Mutex);
    Core.Restore(kept);
}

}  // namespace tq::sim
