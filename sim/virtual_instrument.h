#pragma once
// The virtual TQ-740 behind the HidController interface: the program claims it, reads its input
// reports and writes commands exactly as with a real instrument, and cannot tell the difference.
// It behaves like a bench with a charger plugged into the instrument (see sim/bench_port.h and
// sim/instrument_core.h). Tests and the command-line tool pull and re-plug its USB cable.
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "link/device_info.h"
#include "link/hid_controller.h"
#include "sim/flaky_cable.h"
#include "sim/instrument_core.h"

namespace tq {

namespace sim {
class VirtualBench;
}

struct VirtualInstrumentOptions {
    bool StartPluggedIn = true;  // the USB cable is in when the controller is made
    bool StartAttached = true;   // Rd on CC1 at power-up: a capture arrives without any command
    // Simulated time runs this many times faster than the steady clock (tests use 10 or more; all
    // bench timings, live-reading periods and report pacing shrink with it).
    double TimeScale = 1.0;
    uint32_t Seed = 1;  // the same seed and commands give the same readings and captures
    sim::SourceProfile Profile = sim::SourceProfile::Standard;  // the charger on the bench
    sim::SourceFaults Faults;                                   // what the charger gets wrong
    uint32_t InfoKey = kDefaultInfoKey;
    sim::InstrumentIdentity Identity;   // serial, device id, versions, firmware checksum
    int64_t ReplyLatencyMicros = 1000;  // simulated time from a command to its answer
    int64_t LiveReadingsPeriodMicros = 200000;
    // Input reports leave one per interval of simulated time (a full-speed interrupt endpoint
    // polled every millisecond); tests slow it down to catch a capture half delivered.
    int64_t ReportIntervalMicros = 1000;
    // The USB identity it shows; tests of the device filter change them.
    uint16_t VendorId = kInstrumentVendorId;
    uint16_t ProductId = kInstrumentProductId;
    int InputReportLength = kInstrumentReportLength;
    sim::CableFaults Cable;  // commands the cable loses (none by default)
    // Where the instrument's flash is kept between runs (sim/kept_state_file.h): read when the
    // controller is made, written when it goes. Empty: every run starts from the options.
    std::filesystem::path KeptStateFile;
    // The checksum of the firmware it runs, whatever its kept flash says (the program's own firmware, so
    // that nothing asks for an update); none: the identity's or the kept one.
    std::optional<uint32_t> RunningFirmware;
};

class VirtualHidController : public HidController {
public:
    explicit VirtualHidController(const VirtualInstrumentOptions& options);
    ~VirtualHidController() override;

    void SetDeviceChangeHandler(std::function<void()> handler) override;
    std::unique_ptr<HidDevice> Claim(const std::function<bool(const HidDevice&)>& filter) override;

    // Pulls the USB cable: the claimed device reports unplugged, its reads return -1, queued reports
    // are lost, and the device-change handler runs (on the calling thread).
    void Unplug();
    // Plugs it back in: the instrument powers up anew (Rd attached again when StartAttached; flash
    // contents kept) as a new device to claim, and the device-change handler runs.
    void Replug();
    bool IsPluggedIn() const;

    // What the instrument holds in its flash, for tests.
    sim::InstrumentIdentity Identity() const;
    std::array<uint8_t, 2> ScreenSetup() const;
    std::array<int32_t, 6> Calibration() const;
    uint32_t EndTimeMs() const;
    // The firmware image of the last update the instrument accepted (empty before one), and the
    // boot picture it shows (0 x 0 before one was sent).
    std::vector<uint8_t> InstalledFirmware() const;
    sim::BootPicture ShownBootPicture() const;

private:
    void NotifyDeviceChange();

    const VirtualInstrumentOptions Options;
    std::shared_ptr<sim::VirtualBench> Bench;  // devices share it and may outlive the controller
    std::recursive_mutex HandlerMutex;         // held during every call of the handler
    std::function<void()> Handler;
};

std::unique_ptr<VirtualHidController> CreateVirtualHidController(
    const VirtualInstrumentOptions& options = {});

}  // namespace tq
