#pragma once
// A queue of calls for one owner thread, for users of the link without an event loop (the
// command-line tool, tests): any thread posts, the owner runs the calls in order.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

namespace tq {

class OwnerQueue {
public:
    using Task = std::function<void()>;

    // Any thread.
    void Post(Task task);
    // Owner thread: runs the calls queued until `deadline`, waiting for more while the deadline is
    // ahead; returns early once `done` (checked after every call) says so. Returns done().
    bool RunUntil(std::chrono::steady_clock::time_point deadline, const std::function<bool()>& done = {});
    // Owner thread: runs what is queued now, without waiting.
    void RunPending();
    // Drops what is queued (before the objects the calls refer to go away).
    void Clear();

private:
    bool TakeOne(Task& task, std::chrono::steady_clock::time_point deadline);

    std::mutex mutex_;
    std::condition_variable posted_;
    std::deque<Task> tasks_;
};

}  // namespace tq
