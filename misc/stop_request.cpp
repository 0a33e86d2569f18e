#include "misc/stop_request.h"

#include <atomic>

namespace tq {
namespace {

// Lock-free, so that a signal handler may set it.
std::atomic<bool> stopRequested{false};
static_assert(std::atomic<bool>::is_always_lock_free);

}  // namespace

void RequestStop() {
    stopRequested.store(true);
}

bool StopRequested() {
    return stopRequested.load();
}

}  // namespace tq
