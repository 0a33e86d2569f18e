/*
 * Posted calls wait in a deque under one mutex. TakeOne waits on the condition variable until a
 * call is queued or the deadline passes, and the owner runs each call after the lock is released,
 * so a call may post further calls.
 */
#include "link/owner_queue.h"

namespace tq {

void OwnerQueue::Post(Task task) {
    {
        std::lock_guard lock(mutex_);
        tasks_.push_back(std::move(task));
    }
    posted_.notify_one();
}

bool OwnerQueue::TakeOne(Task& task, std::chrono::steady_clock::time_point deadline) {
    std::unique_lock lock(mutex_);
    if (!posted_.wait_until(lock, deadline, [this] { return !tasks_.empty(); })) return false;
    task = std::move(tasks_.front());
    tasks_.pop_front();
    return true;
}

bool OwnerQueue::RunUntil(std::chrono::steady_clock::time_point deadline, const std::function<bool()>& done) {
    if (done && done()) return true;
    Task task;
    while (TakeOne(task, deadline)) {
        task();
        if (done && done()) return true;
    }
    return done && done();
}

void OwnerQueue::RunPending() {
    Task task;
    while (TakeOne(task, std::chrono::steady_clock::now())) task();
}

void OwnerQueue::Clear() {
    std::deque<Task> dropped;
    {
        std::lock_guard lock(mutex_);
        // Swapped out under the lock, the dropped calls are destroyed only after it is released.
        dropped.swap(tasks_);
    }
}

}  // namespace tq
