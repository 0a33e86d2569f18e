#pragma once
// The user's runtime folder: where the instance lock, the hand-over socket and the device locks live.
#include <filesystem>

namespace tq {

// $XDG_RUNTIME_DIR when set; otherwise a private folder (mode 0700) in the temporary folder.
std::filesystem::path UserRuntimeFolder();

}  // namespace tq
