#include "link/runtime_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <system_error>

namespace tq {

std::filesystem::path UserRuntimeFolder() {
    const char* xdg = std::getenv("XDG_RUNTIME_DIR");
    if (xdg && *xdg && std::filesystem::path(xdg).is_absolute()) return xdg;
    std::error_code ec;
    std::filesystem::path folder =
        std::filesystem::temp_directory_path(ec) / ("tq740-runtime-" + std::to_string(getuid()));
    mkdir(folder.c_str(), 0700);
    return folder;
}

}  // namespace tq
