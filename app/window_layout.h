#pragma once
// Where the user left the main window: its place and size, whether it was maximised, the divider
// positions and the message grid's column widths. Kept in the settings file under a section of
// the program's own, so the designed keys stay as they are and a file without the section (or a
// value the program cannot take) leaves the layout as it was made.
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "misc/ini_file.h"

namespace tq {

inline constexpr const char* kWindowLayoutSection = "WindowLayout";

struct WindowLayout {
    struct Rect {
        int X = 0;
        int Y = 0;
        int Width = 0;
        int Height = 0;
        bool operator==(const Rect&) const = default;
    };
    std::optional<Rect> Normal;  // the window when not maximised
    bool Maximised = false;
    // The sizes of the splitters' panes and the grid's columns, by the control's name.
    std::map<std::string, std::vector<int>> Sizes;

    bool operator==(const WindowLayout&) const = default;
};

// Reads the place and the sizes of the controls named.
WindowLayout ReadWindowLayout(const IniFile& file, const std::vector<std::string>& sizeNames);
// Replaces the section's keys; the rest of the file stays.
void WriteWindowLayout(IniFile& file, const WindowLayout& layout);

WindowLayout LoadWindowLayout(const std::filesystem::path& settingsFile,
                              const std::vector<std::string>& sizeNames);
// False when the file cannot be written.
bool SaveWindowLayout(const std::filesystem::path& settingsFile, const WindowLayout& layout);

}  // namespace tq
