#pragma once
// Reading a profile (INI) file from disk with bounds: the settings file is small, so a file far
// larger than any the program writes, or with a line longer than any it writes, is not read at all
// (it would only cost memory) and says why. A missing file reads as empty.
#include <cstddef>
#include <filesystem>
#include <string>

#include "misc/ini_file.h"

namespace tq {

inline constexpr size_t kProfileMaxBytes = size_t{1} << 20;
inline constexpr size_t kProfileMaxLineBytes = size_t{64} << 10;

struct ProfileFileRead {
    IniFile File;          // empty unless Readable
    bool Exists = false;   // something is at the path
    bool Readable = true;  // false: Problem says why; File is empty
    std::string Problem;
};

ProfileFileRead ReadProfileFile(const std::filesystem::path& path);

}  // namespace tq
