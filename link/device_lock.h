#pragma once
// The device lock "TQ-740Device": a lock file in the user's runtime folder that this copy of the
// program holds while it uses the instrument. A second copy finds it taken and leaves the
// instrument alone. The kernel drops the lock with the process, so a crash leaves nothing stale.
#include <filesystem>

namespace tq {

inline constexpr const char* kDeviceLockName = "TQ-740Device";

class DeviceLock {
public:
    enum class Outcome {
        Held,         // this copy holds the lock now
        InUse,        // another copy (or another link in this process) holds it
        Unavailable,  // the lock file cannot be opened; nothing is held
    };

    explicit DeviceLock(std::filesystem::path folder);
    DeviceLock(const DeviceLock&) = delete;
    DeviceLock& operator=(const DeviceLock&) = delete;
    ~DeviceLock();

    Outcome Acquire();
    void Release();
    bool IsHeld() const { return fd_ >= 0; }

private:
    std::filesystem::path path_;
    int fd_ = -1;
};

}  // namespace tq
