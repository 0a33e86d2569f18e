/*
 * Holds waiting file paths in arrival order and collects open failures. Both dropped pushes and
 * failures past kMaxListedFailures fold into one count, which TakeFailures reports after the
 * listed messages.
 */
#include "app/hand_over_queue.h"

#include "misc/text.h"

namespace tq {

bool HandOverQueue::Push(std::filesystem::path file) {
    if (waiting_.size() >= kMaxWaiting) {
        ++unlisted_;
        return false;
    }
    waiting_.push_back(std::move(file));
    return true;
}

std::optional<std::filesystem::path> HandOverQueue::Pop() {
    if (waiting_.empty()) return std::nullopt;
    std::filesystem::path next = std::move(waiting_.front());
    waiting_.pop_front();
    return next;
}

void HandOverQueue::Failed(std::string message) {
    if (failures_.size() < kMaxListedFailures) {
        failures_.push_back(std::move(message));
    } else {
        ++unlisted_;
    }
}

std::string HandOverQueue::TakeFailures() {
    std::string text;
    // Messages are joined with newlines, with none before the first.
    for (const std::string& failure : failures_) text += (text.empty() ? "" : "\n") + failure;
    if (unlisted_ > 0) {
        const std::string count = std::to_string(unlisted_);
        // For example, 11 failures with no dropped files list 8 messages, then the line for 3 more
        // files.
        text += (text.empty() ? "" : "\n") + PickText("另有" + count + "个文件无法打开。",
                                                      "另有" + count + "個檔案無法開啟。",
                                                      count + " more files could not be opened.");
    }
    failures_.clear();
    unlisted_ = 0;
    return text;
}

}  // namespace tq
