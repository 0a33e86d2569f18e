#pragma once
// Registration of the capture file types with the desktop: a shared-mime-info package for *.pdw and
// *.gir and a desktop entry that opens them with this program, both under $XDG_DATA_HOME. Each file
// is rewritten only when its content differs from what this executable would write.
#include <filesystem>
#include <string>
#include <vector>

namespace tq {

inline constexpr const char* kPdwMimeType = "application/x-tq740-pdw";
inline constexpr const char* kGirMimeType = "application/x-tq740-gir";
inline constexpr const char* kTextCaptureMimeType = "application/x-tq740-pdw-text";
// The installed desktop entry and mime package (see packaging/).
inline constexpr const char* kInstalledDesktopEntry = "org.tq740.TQ740.desktop";
inline constexpr const char* kInstalledMimePackage = "tq740.xml";
// Recordings of logic analysers that the program opens too.
inline constexpr const char* kSigrokSessionMimeType = "application/vnd.sigrok.session";
inline constexpr const char* kVcdMimeType = "text/x-vcd";

std::string MimePackageText();
// The desktop entry; its Exec line runs the given executable with the file as its one argument.
std::string DesktopEntryText(const std::filesystem::path& executable);
// One Exec argument quoted as the desktop entry format wants it (quotes, escapes, "%%").
std::string QuoteExecArgument(const std::string& argument);

struct FileTypePaths {
    std::filesystem::path MimePackage;   // <data home>/mime/packages/tq740.xml
    std::filesystem::path DesktopEntry;  // <data home>/applications/tq740.desktop
};
FileTypePaths FileTypePathsUnder(const std::filesystem::path& xdgDataHome);

struct FileTypeRegistration {
    bool MimePackageChanged = false;   // written or removed: the desktop's mime database needs an update
    bool DesktopEntryChanged = false;  // written or removed: the desktop's application cache needs an update
};

// The system's data folders: $XDG_DATA_DIRS, or /usr/local/share and /usr/share when it is unset.
std::vector<std::filesystem::path> SystemDataFolders(const char* xdgDataDirs);
std::vector<std::filesystem::path> SystemDataFolders();

// True when an installed package (a desktop entry and a mime package in one of the folders) already
// declares every type this program opens.
bool InstalledFileTypesCover(const std::vector<std::filesystem::path>& dataFolders);

// Writes the two files when their content differs, unless the installed files cover the types (a
// program run from its build folder, portable use, registers itself). When they do, the files an
// earlier copy run from its folder wrote are removed; files of other origin are left alone.
// Failures are not reported: the program then runs without the registration.
FileTypeRegistration RegisterFileTypes(
    const std::filesystem::path& executable, const std::filesystem::path& xdgDataHome,
    const std::vector<std::filesystem::path>& dataFolders = SystemDataFolders());

}  // namespace tq
