#pragma once
// Files handed over by later copies of the program wait here and are opened one at a time from the
// event loop. What could not be opened is collected and said in one message, never in a box per
// file: a flood of files that cannot be opened costs one message, not a stack of modal boxes. The
// queue is bounded; a file beyond it is not opened and is counted among the failures.
#include <cstddef>
#include <deque>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tq {

class HandOverQueue {
public:
    static constexpr size_t kMaxWaiting = 64;
    static constexpr size_t kMaxListedFailures = 8;

    // False when kMaxWaiting files already wait: this one is dropped (and said with the failures).
    bool Push(std::filesystem::path file);
    std::optional<std::filesystem::path> Pop();
    bool Empty() const { return waiting_.empty(); }
    size_t Waiting() const { return waiting_.size(); }

    // A file that could not be opened, with the message that says why.
    void Failed(std::string message);
    bool HasFailures() const { return !failures_.empty() || unlisted_ > 0; }
    // The collected failures as one text: the first kMaxListedFailures messages, then how many more
    // files could not be opened. The collection starts again empty.
    std::string TakeFailures();

private:
    std::deque<std::filesystem::path> waiting_;
    std::vector<std::string> failures_;
    size_t unlisted_ = 0;
};

}  // namespace tq
