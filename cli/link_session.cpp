/*
 * Sets up and drives the instrument link for one command. The constructor picks a virtual or
 * system HID controller and wraps it with tracing. It then builds an InstrumentLink whose tasks
 * are posted onto queue_; they run only when Connect or RunUntil drains that queue.
 * CatchInterrupts installs a handler that sets a process-wide flag and requests a stop, and
 * RunUntil checks that flag between short time slices. When the instrument cannot be used, Connect
 * says why, including any hidraw node of the instrument that this user lacks permission to open.
 */
#include "cli/link_session.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cli/trace_option.h"
#include "misc/stop_request.h"

namespace tq::cli {
namespace {

using namespace std::chrono_literals;

// Set only by OnInterrupt and never reset. Once it is set, every later RunUntil with
// stopAtInterrupt skips its loop and returns at once.
std::atomic<bool> interrupted{false};

void OnInterrupt(int) {
    // Besides the flag, RequestStop lets code that checks for a stop request give up as well.
    interrupted.store(true);
    RequestStop();
}

// The vendor and product part of a uevent's HID_ID line ("0003:00001130:00000960").
std::string InstrumentHidId() {
    // ":" plus two 8-digit uppercase hex fields is 18 characters plus the terminator, which fits
    // the 32-byte buffer.
    char id[32];
    std::snprintf(id, sizeof id, ":%08X:%08X", kInstrumentVendorId, kInstrumentProductId);
    return id;
}

// hidraw nodes of the instrument that this user may not open: the udev rule is missing.
std::vector<std::string> InaccessibleInstrumentNodes() {
    std::vector<std::string> nodes;
    std::error_code ec;
    // Passing ec means a missing or unreadable /sys/class/hidraw constructs an end iterator
    // instead of throwing, so the result is simply empty.
    for (const auto& entry : std::filesystem::directory_iterator("/sys/class/hidraw", ec)) {
        std::ifstream uevent(entry.path() / "device" / "uevent");
        std::string line;
        bool instrument = false;
        // A uevent file that cannot be opened leaves the stream failed, so that node counts as not
        // being the instrument.
        while (std::getline(uevent, line)) {
            // rfind(..., 0) == 0 is a starts-with test; the id is then searched anywhere in the
            // line, which is past the bus field.
            if (line.rfind("HID_ID=", 0) == 0 && line.find(InstrumentHidId()) != std::string::npos)
                instrument = true;
        }
        const std::string node = "/dev/" + entry.path().filename().string();
        // Lists a node only when it is the instrument and fails the read-write access check;
        // accessible nodes and other devices are skipped.
        if (instrument && access(node.c_str(), R_OK | W_OK) != 0) nodes.push_back(node);
    }
    return nodes;
}

}  // namespace

void CatchInterrupts() {
    // Without SA_RESTART: a signal interrupts a blocking call (a write into a FIFO nobody reads any
    // more), which then gives up since a stop was requested.
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART; an empty sa_mask blocks no other signals while the handler runs.
    action.sa_flags = 0;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

bool Interrupted() {
    return interrupted.load();
}

LinkSession::LinkSession(LinkEvents& events, std::optional<VirtualInstrumentOptions> virtualInstrument,
                         std::shared_ptr<LinkTrace> trace)
    : simulate_(virtualInstrument.has_value()), trace_(std::move(trace)) {
    LinkOptions options;
    // Only the virtual instrument gets a private lock folder as its LockFolder; the real one keeps
    // whatever LinkOptions holds by default.
    if (virtualInstrument) {
        controller_ = CreateVirtualHidController(*virtualInstrument);
        virtualLockFolder_ = std::make_unique<PrivateLockFolder>();
        options.LockFolder = virtualLockFolder_->Path();
    } else {
        controller_ = CreateSystemHidController();
    }
    controller_ = WithTrace(std::move(controller_), trace_);
    // The link never runs tasks itself: each goes through this lambda into queue_. The lambda
    // captures this, so link_ must be gone before queue_ is.
    link_ = std::make_unique<InstrumentLink>(
        *controller_, events, [this](InstrumentLink::Task task) { queue_.Post(std::move(task)); }, options);
}

LinkSession::~LinkSession() {
    // Teardown order: first the link (it refers to controller_ and posts into queue_), then the
    // tasks still pending, then the controller, and last the trace, so the trace is closed after
    // every traced call.
    link_.reset();
    queue_.Clear();
    controller_.reset();
    CloseTrace(trace_);
}

bool LinkSession::Connect(const std::function<void()>& started) {
    link_->Start();
    // Runs the tasks posted by Start, so the state read below already reflects that first round of
    // work.
    queue_.RunPending();
    if (started) started();
    switch (link_->State()) {
        case ConnectionState::Connected:
            return true;
        case ConnectionState::InUse:
            std::fprintf(stderr, "%s: another copy of the program uses the instrument\n",
                         ConnectionStatusText(ConnectionState::InUse).c_str());
            return false;
        case ConnectionState::NotConnected:
            std::fprintf(stderr, "%s\n", ConnectionStatusText(ConnectionState::NotConnected).c_str());
            // The permission hint is printed only for the real instrument.
            if (!simulate_) {
                for (const std::string& node : InaccessibleInstrumentNodes()) {
                    std::fprintf(stderr,
                                 "%s is the instrument, but this user may not open it: install "
                                 "packaging/70-tq740.rules into /etc/udev/rules.d and plug it in again\n",
                                 node.c_str());
                }
            }
            return false;
    }
    // Reached only for a state outside the three cases above.
    return false;
}

bool LinkSession::RunUntil(SessionClock::time_point deadline, const std::function<bool()>& done,
                           bool stopAtInterrupt) {
    while (!stopAtInterrupt || !Interrupted()) {
        // Slices last at most 100 ms, so the interrupt flag is checked at least that often.
        // Example: with the deadline 250 ms away, slices end at +100, +200 and +250 ms, and the
        // loop stops after the slice that reached the deadline.
        const SessionClock::time_point slice = std::min(deadline, SessionClock::now() + 100ms);
        if (queue_.RunUntil(slice, done)) return true;
        if (slice >= deadline) break;
    }
    // On deadline or interrupt, done() is evaluated once more; without done the call just waits
    // and returns false.
    return done && done();
}

}  // namespace tq::cli
