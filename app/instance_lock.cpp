/*
 * Owns the lock file's descriptor and releases the lock by closing it. A move hands the descriptor
 * over and leaves -1 behind, so only one object closes it. The hand-over helpers build and parse
 * the message a later copy sends. The decoder can be fed a growing buffer and says whether to
 * wait, accept or reject.
 */
#include "app/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <system_error>
#include <utility>

namespace tq {

std::optional<InstanceLock> InstanceLock::TryAcquire(const std::filesystem::path& runtimeFolder) {
    if (runtimeFolder.empty()) return std::nullopt;
    std::filesystem::path path = runtimeFolder / (std::string(kInstanceName) + ".lock");
    // Never through a link: the lock file is this user's own.
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return std::nullopt;
    // LOCK_NB makes a held lock fail at once instead of waiting, and the descriptor is closed so
    // this copy holds nothing.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        close(fd);
        return std::nullopt;
    }
    return InstanceLock(fd);
}

InstanceLock::InstanceLock(InstanceLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

InstanceLock& InstanceLock::operator=(InstanceLock&& other) noexcept {
    if (this != &other) {
        // Closing the old descriptor releases the lock it held.
        if (fd_ >= 0) close(fd_);
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

InstanceLock::~InstanceLock() {
    if (fd_ >= 0) close(fd_);
}

std::vector<uint8_t> EncodeHandOver(const std::string& fileName) {
    std::vector<uint8_t> message;
    message.reserve(4 + fileName.size() + 1);
    for (int shift = 0; shift < 32; shift += 8)
        message.push_back(static_cast<uint8_t>(kHandOverTag >> shift));
    message.insert(message.end(), fileName.begin(), fileName.end());
    message.push_back(0);
    return message;
}

HandOverMessage DecodeHandOver(std::span<const uint8_t> received) {
    size_t tagBytes = std::min<size_t>(received.size(), 4);
    for (size_t i = 0; i < tagBytes; ++i) {
        // Only the tag bytes received so far are checked, so a wrong first byte is rejected before
        // the rest arrives.
        if (received[i] != static_cast<uint8_t>(kHandOverTag >> (8 * i)))
            return {HandOverStatus::Invalid, {}};
    }
    // A complete message needs the four tag bytes and the terminator at least, so the name may be
    // empty.
    if (received.size() < 5) return {};
    auto end = std::find(received.begin() + 4, received.end(), uint8_t{0});
    if (end == received.end()) return {};
    return {HandOverStatus::Complete, std::string(received.begin() + 4, end)};
}

}  // namespace tq
