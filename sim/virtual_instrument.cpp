/*
 * Puts VirtualBench behind the HidController and HidDevice interfaces. The controller owns the
 * bench through a shared pointer. Each device it hands out gets a copy of that pointer and the
 * session current when it was claimed, so a device works after the controller is gone but is dead
 * once its session ends. The options become the bench's config and timing once, at construction.
 * The flash kept in KeptStateFile is loaded then and saved in the destructor. Plug changes made
 * through the controller run the registered handler.
 */
#include "sim/virtual_instrument.h"

#include <algorithm>

#include "sim/kept_state_file.h"
#include "sim/virtual_bench.h"

namespace tq {
namespace {

class VirtualHidDevice : public HidDevice {
public:
    // Each device builds its own FlakyCable from the options.
    VirtualHidDevice(std::shared_ptr<sim::VirtualBench> bench, uint32_t session,
                     const VirtualInstrumentOptions& options)
        : Bench(std::move(bench)), Session(session), Options(options), Cable(options.Cable) {}
    // Returns the claim when the device goes; Release ignores an old session, so a device that
    // outlives a re-plug frees nothing.
    ~VirtualHidDevice() override {
        if (Claimed) Bench->Release(Session);
    }

    uint16_t VendorId() const override { return Options.VendorId; }
    uint16_t ProductId() const override { return Options.ProductId; }
    int InputReportLength() const override { return Options.InputReportLength; }
    std::string Path() const override { return "virtual:TQ-740#" + std::to_string(Session); }
    bool IsPluggedIn() const override { return Bench->IsPluggedIn(Session); }
    int Read(uint8_t* buffer, size_t size, int timeoutMs) override {
        return Bench->Read(Session, buffer, size, timeoutMs);
    }
    bool Write(const uint8_t* report, size_t size) override {
        // A report the cable refuses never reaches the bench and the write fails.
        if (Cable.Refuses(std::span(report, size))) return false;
        // The bench returns size on success, -1 otherwise.
        return Bench->Write(Session, report, size) == static_cast<int>(size);
    }

    // Remembers whether the claim was won, so the destructor releases only a claim it holds.
    bool TakeClaim() { return Claimed = Bench->Claim(Session); }

private:
    std::shared_ptr<sim::VirtualBench> Bench;
    const uint32_t Session;
    const VirtualInstrumentOptions Options;
    sim::FlakyCable Cable;
    bool Claimed = false;
};

sim::InstrumentConfig ConfigFrom(const VirtualInstrumentOptions& options) {
    sim::InstrumentConfig config;
    config.Seed = options.Seed;
    config.StartAttached = options.StartAttached;
    config.LiveReadingsPeriod = options.LiveReadingsPeriodMicros;
    config.ReplyLatency = options.ReplyLatencyMicros;
    config.Identity = options.Identity;
    // RunningFirmware overrides the identity's firmware checksum.
    if (options.RunningFirmware) config.Identity.FirmwareChecksum = *options.RunningFirmware;
    config.InfoKey = options.InfoKey;
    config.Profile = options.Profile;
    config.Faults = options.Faults;
    return config;
}

sim::BenchTiming TimingFrom(const VirtualInstrumentOptions& options) {
    sim::BenchTiming timing;
    // A non-positive TimeScale falls back to 1.0. The interval is at least 1 µs, so each queued
    // report is released later than the one before.
    timing.TimeScale = options.TimeScale > 0 ? options.TimeScale : 1.0;
    timing.ReportInterval = std::max<int64_t>(options.ReportIntervalMicros, 1);
    return timing;
}

}  // namespace

VirtualHidController::VirtualHidController(const VirtualInstrumentOptions& options)
    : Options(options), Bench(std::make_shared<sim::VirtualBench>(ConfigFrom(options), TimingFrom(options))) {
    if (!options.KeptStateFile.empty()) {
        sim::KeptState kept;
        kept.Identity = options.Identity;
        // The bench is restored only when the file loads. RunningFirmware then overrides the kept
        // checksum too, so the kept flash never changes the firmware it runs.
        if (sim::LoadKeptState(options.KeptStateFile, kept)) {
            if (options.RunningFirmware) kept.Identity.FirmwareChecksum = *options.RunningFirmware;
            Bench->Restore(kept);
        }
    }
    // Replug also powers the core up and starts session 1.
    if (options.StartPluggedIn) Bench->Replug();
}

VirtualHidController::~VirtualHidController() {
    // Nothing to do when the folder cannot take it: the next run starts afresh.
    if (!Options.KeptStateFile.empty()) sim::SaveKeptState(Options.KeptStateFile, Bench->Kept());
    // Clearing takes HandlerMutex, so it waits for a handler call running on another thread.
    SetDeviceChangeHandler({});
    Bench->Shutdown();
}

void VirtualHidController::SetDeviceChangeHandler(std::function<void()> handler) {
    std::lock_guard lock(HandlerMutex);
    Handler = std::move(handler);
    // The new handler runs once right away, so it sees the current state without waiting for a
    // change. The recursive mutex lets a handler call back into the controller on the same thread.
    if (Handler) Handler();
}

void VirtualHidController::NotifyDeviceChange() {
    std::lock_guard lock(HandlerMutex);
    if (Handler) Handler();
}

std::unique_ptr<HidDevice> VirtualHidController::Claim(const std::function<bool(const HidDevice&)>& filter) {
    const uint32_t session = Bench->Session();
    // A quick check before a device is built; TakeClaim settles a race with another claimer.
    if (!Bench->IsPluggedIn(session) || Bench->IsClaimed()) return nullptr;
    auto device = std::make_unique<VirtualHidDevice>(Bench, session, Options);
    // The filter sees the ids from the options; a refused device is destroyed without a claim.
    if (!filter(*device) || !device->TakeClaim()) return nullptr;
    return device;
}

void VirtualHidController::Unplug() {
    // A no-op when already unplugged, so the handler runs only on a real change.
    if (!Bench->IsPluggedIn(Bench->Session())) return;
    Bench->Unplug();
    NotifyDeviceChange();
}

void VirtualHidController::Replug() {
    if (Bench->IsPluggedIn(Bench->Session())) return;
    Bench->Replug();
    NotifyDeviceChange();
}

bool VirtualHidController::IsPluggedIn() const {
    return Bench->IsPluggedIn(Bench->Session());
}

sim::InstrumentIdentity VirtualHidController::Identity() const {
    return Bench->Identity();
}
std::array<uint8_t, 2> VirtualHidController::ScreenSetup() const {
    return Bench->ScreenSetup();
}
std::array<int32_t, 6> VirtualHidController::Calibration() const {
    return Bench->Calibration();
}
uint32_t VirtualHidController::EndTimeMs() const {
    return Bench->EndTimeMs();
}
std::vector<uint8_t> VirtualHidController::InstalledFirmware() const {
    return Bench->InstalledFirmware();
}
sim::BootPicture VirtualHidController::ShownBootPicture() const {
    return Bench->ShownBootPicture();
}

std::unique_ptr<VirtualHidController> CreateVirtualHidController(const VirtualInstrumentOptions& options) {
    return std::make_unique<VirtualHidController>(options);
}

}  // namespace tq
