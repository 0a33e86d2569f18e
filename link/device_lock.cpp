/*
 * Holds an exclusive, non-blocking flock on a named file in the given folder; the open descriptor
 * is the lock. Release and the destructor drop the lock by closing it. Acquire while holding the
 * lock returns Held without reopening.
 */
#include "link/device_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

namespace tq {

DeviceLock::DeviceLock(std::filesystem::path folder) : path_(std::move(folder) / kDeviceLockName) {}

DeviceLock::~DeviceLock() {
    Release();
}

DeviceLock::Outcome DeviceLock::Acquire() {
    if (fd_ >= 0) return Outcome::Held;
    // An empty folder leaves the lock name with no parent.
    if (path_.parent_path().empty()) return Outcome::Unavailable;  // no runtime folder
    const int fd = open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return Outcome::Unavailable;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // errno is read before close, which may change it. Only EWOULDBLOCK means another holder;
        // any other failure is Unavailable.
        const bool taken = errno == EWOULDBLOCK;
        close(fd);
        return taken ? Outcome::InUse : Outcome::Unavailable;
    }
    fd_ = fd;
    return Outcome::Held;
}

void DeviceLock::Release() {
    if (fd_ < 0) return;
    close(fd_);  // closing drops the lock; the file stays for the next copy
    fd_ = -1;
}

}  // namespace tq
