#pragma once
// The user's runtime folder: where the instance lock, the hand-over socket and the device lock live.
#include <filesystem>

namespace tq {

// $XDG_RUNTIME_DIR when set; otherwise PrivateRuntimeFolder in the temporary folder. Empty when
// there is no folder only this user can use: the program then runs without the locks.
std::filesystem::path UserRuntimeFolder();

// parent/tq740-runtime-<uid>, made with mode 0700 when missing. Empty when what stands there is not
// a folder of this user's own closed to everyone else (a link, or a folder another user made
// first): its locks and socket could be held or read by someone else.
std::filesystem::path PrivateRuntimeFolder(const std::filesystem::path& parent);

}  // namespace tq
