/*
 * Picks the data folder in a fixed order: the --data-dir value made absolute, then a "data" folder
 * beside the executable if it can be created and written, then tq740/data under the XDG data home.
 * Creation failures are swallowed, and only the portable choice depends on the folder being
 * usable.
 */
#include "app/data_folder.h"

#include <unistd.h>

#include <system_error>

namespace tq {

namespace {

bool IsWritableFolder(const std::filesystem::path& folder) {
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec)) return false;
    // Creating entries inside a directory needs execute permission as well as write.
    return access(folder.c_str(), W_OK | X_OK) == 0;
}

// Creates the folder (with its missing parents) and tells whether it can be written.
bool MakeWritableFolder(const std::filesystem::path& folder) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    return IsWritableFolder(folder);
}

}  // namespace

std::filesystem::path XdgDataHomeFolder(const std::string& xdgDataHome, const std::string& home) {
    std::filesystem::path xdg(xdgDataHome);
    if (!xdgDataHome.empty() && xdg.is_absolute()) return xdg;
    return std::filesystem::path(home) / ".local" / "share";
}

std::filesystem::path ResolveDataFolder(const DataFolderChoice& choice) {
    if (!choice.DataDirOption.empty()) {
        // Made absolute against the current working directory at the time of the call.
        std::filesystem::path chosen = std::filesystem::absolute(choice.DataDirOption);
        MakeWritableFolder(chosen);
        return chosen;
    }
    std::filesystem::path portable = choice.ProgramFolder / "data";
    if (!choice.ProgramFolder.empty() && MakeWritableFolder(portable)) return portable;

    std::filesystem::path user = XdgDataHomeFolder(choice.XdgDataHome, choice.Home) / "tq740" / "data";
    MakeWritableFolder(user);
    return user;
}

}  // namespace tq
