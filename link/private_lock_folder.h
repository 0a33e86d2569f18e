#pragma once
// A folder for the device lock of an instrument that belongs to one copy of the program alone (the
// virtual instrument): other copies, each with their own, must not see it as in use.
#include <filesystem>

namespace tq {

class PrivateLockFolder {
public:
    PrivateLockFolder();  // a fresh folder under the temporary folder; empty path when none could be made
    PrivateLockFolder(const PrivateLockFolder&) = delete;
    PrivateLockFolder& operator=(const PrivateLockFolder&) = delete;
    ~PrivateLockFolder();  // removes the folder and its lock file

    const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
};

}  // namespace tq
