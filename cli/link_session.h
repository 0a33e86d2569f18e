#pragma once
// The instrument link of one command of tq740-cli: the controller (real, or the virtual instrument
// with its own device lock), the owner queue the link's calls run on, and the link itself.
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "link/hid_controller.h"
#include "link/instrument_link.h"
#include "link/link_events.h"
#include "link/link_trace.h"
#include "link/owner_queue.h"
#include "link/private_lock_folder.h"
#include "sim/virtual_instrument.h"

namespace tq::cli {

using SessionClock = std::chrono::steady_clock;

// Ctrl-C and SIGTERM from now on set the flag the sessions stop at.
void CatchInterrupts();
bool Interrupted();

class LinkSession {
public:
    // virtualInstrument: the virtual instrument's options, or nothing for the real instrument.
    LinkSession(LinkEvents& events, std::optional<VirtualInstrumentOptions> virtualInstrument,
                std::shared_ptr<LinkTrace> trace = {});
    ~LinkSession();

    // Looks for the instrument; false (with the reason on stderr) when it cannot be used. started
    // runs once the first device change has been handled.
    bool Connect(const std::function<void()>& started = {});
    // Runs the link's calls until done() or the deadline (or Ctrl-C, unless stopAtInterrupt is
    // false). Returns done().
    bool RunUntil(SessionClock::time_point deadline, const std::function<bool()>& done = {},
                  bool stopAtInterrupt = true);

    InstrumentLink& Link() { return *link_; }

private:
    bool simulate_;
    std::shared_ptr<LinkTrace> trace_;
    std::unique_ptr<PrivateLockFolder> virtualLockFolder_;  // the virtual instrument's own device lock
    std::unique_ptr<HidController> controller_;
    OwnerQueue queue_;
    std::unique_ptr<InstrumentLink> link_;
};

}  // namespace tq::cli
