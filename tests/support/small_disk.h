#pragma once
// A folder on a disk of its own that holds only a few pages (a tmpfs), to see what a full disk does
// to a save. Mounting needs the right to mount (the CI runs as root); where it is not given,
// Mounted() is false and a test skips with that reason instead of faking the disk.
#include <sys/mount.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/engine/temp_folder.h"

namespace tq::testing {

class SmallDisk {
public:
    explicit SmallDisk(size_t bytes) {
        const std::string options = "size=" + std::to_string(bytes) + ",mode=0700";
        mounted_ = ::mount("tmpfs", folder_.Path().c_str(), "tmpfs", MS_NOSUID | MS_NODEV | MS_NOEXEC,
                           options.c_str()) == 0;
    }
    ~SmallDisk() {
        if (mounted_) ::umount2(folder_.Path().c_str(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool Mounted() const { return mounted_; }
    const std::filesystem::path& Path() const { return folder_.Path(); }
    std::filesystem::path operator/(const std::string& name) const { return folder_ / name; }
    std::vector<std::string> FileNames() const { return folder_.FileNames(); }

private:
    TempFolder folder_;
    bool mounted_ = false;
};

inline constexpr const char* kNoSmallDisk =
    "no tmpfs can be mounted here (it needs root); a full disk is not faked";

}  // namespace tq::testing
