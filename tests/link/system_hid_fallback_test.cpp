// Without a udev monitor the system controller still sees the instrument go and come back.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <string>

#include "link/hid_controller.h"

namespace tq {
namespace {

using namespace std::chrono_literals;

TEST(SystemHidController, WithoutTheMonitorAnUnplugAndAReplugAreReported) {
    std::mutex nodesMutex;
    std::set<std::string> nodes = {"/dev/hidraw7"};
    SystemHidOptions options;
    options.UdevMonitor = false;
    options.PollInterval = 10ms;
    // The controller's polling reads the node set through this callback, so the set is guarded by
    // a mutex that the test also takes when it changes the set.
    options.ListNodes = [&] {
        std::lock_guard lock(nodesMutex);
        return nodes;
    };
    std::unique_ptr<HidController> controller = CreateSystemHidController(options);

    std::mutex changesMutex;
    std::condition_variable changed;
    int changes = 0;
    // The handler runs on the controller's side, so the counter is changed under its mutex and
    // waiters are notified.
    controller->SetDeviceChangeHandler([&] {
        std::lock_guard lock(changesMutex);
        ++changes;
        changed.notify_all();
    });
    auto reported = [&](int count) {
        std::unique_lock lock(changesMutex);
        // Gives up after 10 s and returns false, so a missed change fails the test instead of
        // hanging it.
        return changed.wait_for(lock, 10s, [&] { return changes >= count; });
    };
    ASSERT_TRUE(reported(1));  // the first call, right away

    auto setNodes = [&](std::set<std::string> now) {
        std::lock_guard lock(nodesMutex);
        nodes = std::move(now);
    };
    // With no udev monitor, only the 10 ms poll can notice that the node has gone.
    setNodes({});
    EXPECT_TRUE(reported(2)) << "unplug not seen";
    setNodes({"/dev/hidraw7"});
    EXPECT_TRUE(reported(3)) << "replug not seen";
    // Removes the handler, which holds references to this test's locals, before those locals are
    // destroyed.
    controller->SetDeviceChangeHandler({});
}

}  // namespace
}  // namespace tq
