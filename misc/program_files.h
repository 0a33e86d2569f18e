#pragma once
// Files the program ships with it (the help page, the demonstration store): in the build folder
// they lie beside the executable, once installed in <prefix>/share/tq740 beside <prefix>/bin.
#include <filesystem>
#include <optional>
#include <string_view>

namespace tq {

// The shipped file `name` for the given executable, looked for beside it and then in the installed
// data folder; nothing when it is in neither.
std::optional<std::filesystem::path> FindProgramFile(const std::filesystem::path& executable,
                                                     std::string_view name);

}  // namespace tq
