/*
 * mkdtemp makes a folder with a unique name under the temporary folder; the destructor removes it
 * with all it holds.
 */
#include "link/private_lock_folder.h"

#include <stdlib.h>

#include <string>
#include <system_error>

namespace tq {

PrivateLockFolder::PrivateLockFolder() {
    std::error_code error;
    std::filesystem::path base = std::filesystem::temp_directory_path(error);
    if (error) base = "/tmp";
    std::string pattern = (base / "tq740-virtual-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place; when it fails path_ stays empty.
    if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
}

PrivateLockFolder::~PrivateLockFolder() {
    if (path_.empty()) return;
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

}  // namespace tq
