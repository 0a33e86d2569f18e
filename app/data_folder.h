#pragma once
// Where the program keeps its settings, history and favourites. The folder "data" beside the
// executable is kept when it can be created and written (portable use); otherwise the user's data
// folder $XDG_DATA_HOME/tq740/data is used. "--data-dir DIR" overrides both.
#include <filesystem>
#include <string>

namespace tq {

struct DataFolderChoice {
    std::filesystem::path ProgramFolder;  // folder of the running executable
    std::string DataDirOption;            // value of --data-dir, empty when not given
    std::string XdgDataHome;              // $XDG_DATA_HOME, empty when unset
    std::string Home;                     // $HOME
};

// $XDG_DATA_HOME when it is an absolute path, else $HOME/.local/share (the XDG rule).
std::filesystem::path XdgDataHomeFolder(const std::string& xdgDataHome, const std::string& home);

// Picks the data folder and creates it when missing. A folder that cannot be created is still
// returned: the settings and lists are then simply not found or not written.
std::filesystem::path ResolveDataFolder(const DataFolderChoice& choice);

}  // namespace tq
