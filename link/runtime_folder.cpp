/*
 * Picks the per-user folder for the locks and the socket. XDG_RUNTIME_DIR is used when it is an
 * absolute path. Otherwise a folder named by the effective uid is used under the temporary folder,
 * made with mode 0700 and accepted only when lstat shows a directory of this uid with no group or
 * other bits.
 */
#include "link/runtime_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <system_error>

namespace tq {

std::filesystem::path UserRuntimeFolder() {
    const char* xdg = std::getenv("XDG_RUNTIME_DIR");
    if (xdg && *xdg && std::filesystem::path(xdg).is_absolute()) return xdg;
    std::error_code error;
    std::filesystem::path temporary = std::filesystem::temp_directory_path(error);
    if (error) temporary = "/tmp";
    return PrivateRuntimeFolder(temporary);
}

std::filesystem::path PrivateRuntimeFolder(const std::filesystem::path& parent) {
    const std::filesystem::path folder = parent / ("tq740-runtime-" + std::to_string(geteuid()));
    // EEXIST goes on to the same checks as a new folder, so an existing folder is accepted only on
    // ownership and mode.
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return {};
    // lstat: a link is refused, not followed.
    struct stat info {};
    if (lstat(folder.c_str(), &info) != 0) return {};
    // Any group or other permission bit refuses the folder, even one this user owns.
    if (!S_ISDIR(info.st_mode) || info.st_uid != geteuid() || (info.st_mode & 077) != 0) return {};
    return folder;
}

}  // namespace tq
