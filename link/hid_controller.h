#pragma once
// The USB HID side of the instrument link, as two small interfaces: a controller that watches the
// device set and hands out devices, and one claimed device. The system implementation uses hidapi
// (hidraw) and a libudev monitor; the virtual instrument in sim/ implements the same interfaces.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>

namespace tq {

// The instrument's USB identity and report size (report id byte + 64-byte body).
inline constexpr uint16_t kInstrumentVendorId = 0x1130;
inline constexpr uint16_t kInstrumentProductId = 0x0960;
inline constexpr int kInstrumentReportLength = 65;

// One claimed device. Destroying it releases the claim and closes the device.
// Thread safety: Read is called from one reader thread while Write is called from another thread;
// IsPluggedIn and the identity getters may be called from any thread.
class HidDevice {
public:
    virtual ~HidDevice() = default;

    virtual uint16_t VendorId() const = 0;
    virtual uint16_t ProductId() const = 0;
    // Length of an input report including the report id byte (65 for the instrument).
    virtual int InputReportLength() const = 0;
    // Where the device lives (a hidraw node, or a name for a virtual device); for messages only.
    virtual std::string Path() const = 0;
    // False once the device has been removed or failed.
    virtual bool IsPluggedIn() const = 0;

    // Reads one input report (byte 0 report id, bytes 1..64 the body), waiting at most timeoutMs.
    // Copies at most size bytes. Returns the byte count, 0 on time-out, -1 when the device is gone
    // or failed.
    virtual int Read(uint8_t* buffer, size_t size, int timeoutMs) = 0;
    // Writes one output report (byte 0 report id, then the body; 65 bytes for the instrument).
    // Returns false when the device is gone or the write failed.
    virtual bool Write(const uint8_t* report, size_t size) = 0;
};

class HidController {
public:
    virtual ~HidController() = default;

    // Sets the handler called once right after it is set (also with no device present) and again on
    // every change of the device set (arrival or removal). It may be called on any thread; the
    // receiver marshals it to where it belongs. Setting an empty handler stops the calls; once
    // SetDeviceChangeHandler returns after setting an empty handler, no call is running any more.
    virtual void SetDeviceChangeHandler(std::function<void()> handler) = 0;

    // Offers each present device that is not claimed yet to the filter and returns the first one
    // the filter accepts (and that can be opened), claimed until it is destroyed. The filter looks
    // at the identity, report length and path only; the offered device is not open yet. Returns
    // nullptr when none is accepted.
    virtual std::unique_ptr<HidDevice> Claim(const std::function<bool(const HidDevice&)>& filter) = 0;
};

struct SystemHidOptions {
    // false: no udev monitor, as on a system where none can be started.
    bool UdevMonitor = true;
    // Without a monitor, the device set is looked at this often.
    std::chrono::milliseconds PollInterval{1000};
    // The hidraw nodes present; /dev/hidraw* when empty.
    std::function<std::set<std::string>()> ListNodes;
};

// hidapi (hidraw backend) plus a libudev monitor of the "hidraw" subsystem. When the monitor cannot
// be started, the device set is listed once per PollInterval and a change is reported as the
// monitor would (a node gone marks its claimed device as removed).
std::unique_ptr<HidController> CreateSystemHidController(SystemHidOptions options = {});

}  // namespace tq
