// The system HID controller: hidapi (hidraw backend) for the devices, a libudev monitor of the
// "hidraw" subsystem in a small thread for arrival and removal (or, without a monitor, a look at
// the device set once a second).
#include <hidapi/hidapi.h>
#include <libudev.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "link/hid_controller.h"
#include "link/report_descriptor.h"

namespace tq {
namespace {

// Devices claimed by this controller, by hidraw node, with the plug flag each device object reads.
struct ClaimRegistry {
    // Guards Claimed; the device destructors, Claim on the caller's thread and the watcher thread
    // all reach the map through it.
    std::mutex Mutex;
    // hidraw node path to the plug flag of the device that claimed it: Open adds the entry and the
    // device's destructor erases it, so a node is claimable again once its device object is gone.
    std::map<std::string, std::shared_ptr<std::atomic<bool>>> Claimed;

    // Clearing the shared flag makes that device's Read and Write fail from then on; a node nobody
    // claimed is ignored.
    void MarkRemoved(const std::string& node) {
        std::lock_guard lock(Mutex);
        auto it = Claimed.find(node);
        if (it != Claimed.end()) it->second->store(false);
    }
};

// The report descriptor of a hidraw node, as the kernel shows it in sysfs (readable without access
// to the node itself).
InputReportLayout LayoutOfNode(const std::string& node) {
    // Built from the node's file name: "/dev/hidraw3" becomes
    // /sys/class/hidraw/hidraw3/device/report_descriptor.
    const std::filesystem::path sysfs = std::filesystem::path("/sys/class/hidraw") /
                                        std::filesystem::path(node).filename() / "device" /
                                        "report_descriptor";
    std::ifstream file(sysfs, std::ios::binary);
    // An unreadable descriptor gives the default layout rather than an error, so the device can
    // still be offered to the filter.
    if (!file) return {};
    const std::vector<uint8_t> descriptor((std::istreambuf_iterator<char>(file)),
                                          std::istreambuf_iterator<char>());
    return ReadInputReportLayout(descriptor);
}

// One claimed hidraw node: vendor, product and path come from the enumeration entry, report sizes
// from the sysfs descriptor, and the plug flag is shared with the controller's registry.
class HidrawDevice final : public HidDevice {
public:
    HidrawDevice(const hid_device_info& info, const InputReportLayout& layout)
        : vendorId_(info.vendor_id), productId_(info.product_id), path_(info.path), layout_(layout) {}

    // Erasing the registry entry by path makes the node claimable again by a later Claim.
    ~HidrawDevice() override {
        if (handle_) hid_close(handle_);
        if (registry_) {
            std::lock_guard lock(registry_->Mutex);
            registry_->Claimed.erase(path_);
        }
    }

    // Opens the node and enters it in the registry; false when it cannot be opened.
    bool Open(std::shared_ptr<ClaimRegistry> registry) {
        handle_ = hid_open_path(path_.c_str());
        if (!handle_) return false;
        // The registry is taken only after a successful open, so a failed Open leaves no entry and
        // the destructor erases nothing.
        registry_ = std::move(registry);
        std::lock_guard lock(registry_->Mutex);
        // The registry holds the same flag object, so MarkRemoved on the watcher thread is seen
        // here by IsPluggedIn, Read and Write.
        registry_->Claimed[path_] = plugged_;
        return true;
    }

    uint16_t VendorId() const override { return vendorId_; }
    uint16_t ProductId() const override { return productId_; }
    int InputReportLength() const override { return layout_.InputReportLength; }
    std::string Path() const override { return path_; }
    bool IsPluggedIn() const override { return plugged_->load(); }

    int Read(uint8_t* buffer, size_t size, int timeoutMs) override {
        if (!handle_ || size == 0 || !plugged_->load()) return -1;
        // hidraw gives a report without its id byte when the device does not number its reports;
        // callers always get the id first.
        const bool prependId = !layout_.NumberedReports;
        // For a device without numbered reports and a 65-byte buffer: up to 64 bytes are read at
        // buffer+1, buffer[0] is set to 0, and 65 comes back.
        uint8_t* data = prependId ? buffer + 1 : buffer;
        const size_t room = prependId ? size - 1 : size;
        const int count = hid_read_timeout(handle_, data, room, timeoutMs);
        // A read error is taken as an unplug: every later Read and Write fails at once without
        // touching the handle.
        if (count < 0) {
            plugged_->store(false);
            return -1;
        }
        // Zero is a timeout with no report; the id byte is not written then.
        if (count == 0) return 0;
        if (prependId) buffer[0] = 0;
        return prependId ? count + 1 : count;
    }

    bool Write(const uint8_t* report, size_t size) override {
        if (!handle_ || !plugged_->load()) return false;
        // Only a write of the whole report counts as success.
        return hid_write(handle_, report, size) == static_cast<int>(size);
    }

private:
    uint16_t vendorId_;
    uint16_t productId_;
    std::string path_;
    InputReportLayout layout_;
    hid_device* handle_ = nullptr;
    std::shared_ptr<std::atomic<bool>> plugged_ = std::make_shared<std::atomic<bool>>(true);
    std::shared_ptr<ClaimRegistry> registry_;
};

// The hidraw nodes in /dev.
std::set<std::string> HidrawNodes() {
    std::set<std::string> nodes;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/dev", error)) {
        // A prefix test on the file name. With the error_code form, a /dev that cannot be opened
        // gives an empty set instead of throwing.
        if (entry.path().filename().string().rfind("hidraw", 0) == 0) nodes.insert(entry.path().string());
    }
    return nodes;
}

class SystemHidController final : public HidController {
public:
    explicit SystemHidController(SystemHidOptions options) : options_(std::move(options)) {
        hid_init();
        // Tests can supply their own listing; the default scans /dev.
        if (!options_.ListNodes) options_.ListNodes = HidrawNodes;
        stopEvent_ = eventfd(0, EFD_CLOEXEC);
        // Without the stop event no watcher thread is started, and the destructor finds nothing to
        // join.
        if (stopEvent_ < 0) return;
        if (options_.UdevMonitor) {
            udev_ = udev_new();
            if (udev_) monitor_ = udev_monitor_new_from_netlink(udev_, "udev");
        }
        // Both filter and receiving must succeed before the monitor is trusted; any failure drops
        // to polling.
        if (monitor_ && udev_monitor_filter_add_match_subsystem_devtype(monitor_, "hidraw", nullptr) >= 0 &&
            udev_monitor_enable_receiving(monitor_) >= 0) {
            watcher_ = std::thread([this] { Watch(); });
        } else {
            // Without a monitor an unplug would never be seen: look at the device set instead.
            watcher_ = std::thread([this, nodes = options_.ListNodes()] { Poll(nodes); });
        }
    }

    ~SystemHidController() override {
        // Clearing the handler first, under its mutex, means an event arriving during shutdown
        // calls nothing; the eventfd write then wakes the thread's poll so join returns.
        SetDeviceChangeHandler({});
        if (watcher_.joinable()) {
            const uint64_t one = 1;
            [[maybe_unused]] ssize_t written = write(stopEvent_, &one, sizeof one);
            watcher_.join();
        }
        if (monitor_) udev_monitor_unref(monitor_);
        if (udev_) udev_unref(udev_);
        if (stopEvent_ >= 0) close(stopEvent_);
    }

    // The new handler runs once at once, under the same lock FireChange takes, so calls never
    // overlap; a handler that calls SetDeviceChangeHandler would deadlock on the non-recursive
    // mutex.
    void SetDeviceChangeHandler(std::function<void()> handler) override {
        std::lock_guard lock(handlerMutex_);
        handler_ = std::move(handler);
        if (handler_) handler_();
    }

    std::unique_ptr<HidDevice> Claim(const std::function<bool(const HidDevice&)>& filter) override {
        // Vendor and product 0 list every HID device; the list is freed on every path after the
        // loop.
        hid_device_info* all = hid_enumerate(0, 0);
        std::set<std::string> offered;  // a node is listed once per usage
        std::unique_ptr<HidrawDevice> claimed;
        for (const hid_device_info* info = all; info && !claimed; info = info->next) {
            // Nodes already held by this controller are skipped, so two Claims never return the
            // same node.
            if (!info->path || !offered.insert(info->path).second || IsClaimed(info->path)) continue;
            auto device = std::make_unique<HidrawDevice>(*info, LayoutOfNode(info->path));
            // The filter sees the device before it is opened; a device that passes but will not
            // open is dropped and the search goes on.
            if (filter(*device) && device->Open(registry_)) claimed = std::move(device);
        }
        hid_free_enumeration(all);
        return claimed;
    }

private:
    bool IsClaimed(const std::string& node) {
        std::lock_guard lock(registry_->Mutex);
        return registry_->Claimed.count(node) != 0;
    }

    void FireChange() {
        std::lock_guard lock(handlerMutex_);
        if (handler_) handler_();
    }

    // Blocks on the monitor and the stop event together. Any udev event, add or remove, fires the
    // handler; a remove first clears the device's plug flag so the handler already sees it
    // unplugged.
    void Watch() {
        pollfd fds[2] = {{udev_monitor_get_fd(monitor_), POLLIN, 0}, {stopEvent_, POLLIN, 0}};
        for (;;) {
            if (poll(fds, 2, -1) < 0) {
                if (errno == EINTR) continue;
                return;
            }
            // The stop event is checked before the monitor, so pending events are left unread
            // during shutdown.
            if (fds[1].revents) return;
            if (!(fds[0].revents & POLLIN)) continue;
            udev_device* device = udev_monitor_receive_device(monitor_);
            if (!device) continue;
            const char* action = udev_device_get_action(device);
            const char* node = udev_device_get_devnode(device);
            if (action && node && std::string_view(action) == "remove") registry_->MarkRemoved(node);
            udev_device_unref(device);
            FireChange();
        }
    }

    // Lists the nodes every PollInterval; a change is reported once, after marking the removed ones.
    void Poll(std::set<std::string> known) {
        // PollInterval's count is used as the poll timeout in milliseconds.
        const int timeoutMs = static_cast<int>(options_.PollInterval.count());
        pollfd stop = {stopEvent_, POLLIN, 0};
        for (;;) {
            const int ready = poll(&stop, 1, timeoutMs);
            if (ready < 0 && errno != EINTR) return;
            // A ready stop event ends the thread; EINTR falls through to one listing earlier than
            // planned.
            if (ready > 0) return;
            std::set<std::string> now = options_.ListNodes();
            if (now == known) continue;
            // With known {hidraw0, hidraw1} and now {hidraw0, hidraw2}, hidraw1 is marked removed
            // and a single change fires.
            for (const std::string& node : known) {
                if (!now.count(node)) registry_->MarkRemoved(node);
            }
            known = std::move(now);
            FireChange();
        }
    }

    SystemHidOptions options_;
    std::mutex handlerMutex_;
    std::function<void()> handler_;
    std::shared_ptr<ClaimRegistry> registry_ = std::make_shared<ClaimRegistry>();
    udev* udev_ = nullptr;
    udev_monitor* monitor_ = nullptr;
    int stopEvent_ = -1;
    std::thread watcher_;
};

}  // namespace

// The watcher thread is running by the time this returns.
std::unique_ptr<HidController> CreateSystemHidController(SystemHidOptions options) {
    return std::make_unique<SystemHidController>(std::move(options));
}

}  // namespace tq
