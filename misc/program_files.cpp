/*
 * Looks for a shipped file beside the executable, then in share/tq740 under the parent of the
 * executable's folder.
 */
#include "misc/program_files.h"

namespace tq {

std::optional<std::filesystem::path> FindProgramFile(const std::filesystem::path& executable,
                                                     std::string_view name) {
    const std::filesystem::path folder = executable.parent_path();
    for (const std::filesystem::path& candidate :
         {folder / name, folder.parent_path() / "share" / "tq740" / name}) {
        std::error_code error;
        // The error_code overload makes an unreadable candidate count as absent instead of
        // throwing.
        if (std::filesystem::is_regular_file(candidate, error)) return candidate;
    }
    return std::nullopt;
}

}  // namespace tq
