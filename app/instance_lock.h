#pragma once
// The single-instance rule: the first copy of the program holds an exclusive lock on the file
// "TQ-740.lock" in the user's runtime folder for as long as it runs; a later copy finds the lock
// taken. The kernel drops the lock when the process ends, so a crash leaves nothing stale.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "link/runtime_folder.h"

namespace tq {

inline constexpr const char* kInstanceName = "TQ-740";
// Tag of a hand-over message, as the earlier instance expects it.
inline constexpr uint32_t kHandOverTag = 0x33333333;

class InstanceLock {
public:
    // Takes the lock in the folder, or returns nothing when another copy holds it (or the lock
    // file cannot be opened, is a link, or there is no folder).
    static std::optional<InstanceLock> TryAcquire(const std::filesystem::path& runtimeFolder);

    InstanceLock(InstanceLock&& other) noexcept;
    InstanceLock& operator=(InstanceLock&& other) noexcept;
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;
    ~InstanceLock();

private:
    explicit InstanceLock(int fd) : fd_(fd) {}
    int fd_ = -1;
};

// The message a later copy sends to the first: the tag (4 bytes, little-endian), the file name in
// UTF-8 and a terminating zero.
std::vector<uint8_t> EncodeHandOver(const std::string& fileName);
enum class HandOverStatus {
    Incomplete,  // more bytes may follow
    Complete,    // FileName holds the name
    Invalid,     // not a hand-over message: wrong tag
};
struct HandOverMessage {
    HandOverStatus Status = HandOverStatus::Incomplete;
    std::string FileName;
};
// Reads the bytes received so far.
HandOverMessage DecodeHandOver(std::span<const uint8_t> received);

}  // namespace tq
