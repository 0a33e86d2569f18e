/*
 * Builds the text of a shared-mime-info package and a desktop entry, and keeps copies of them
 * under the user's data home in step with the running executable. RegisterFileTypes first asks
 * InstalledFileTypesCover whether the system's data folders already declare the capture types. If
 * they do, it removes only the user copies that IsOwnMimePackage or IsOwnDesktopEntry recognise;
 * otherwise it rewrites each file whose content differs. IsOwnDesktopEntry compares against
 * DesktopEntryText itself, so changing any line other than Exec and MimeType changes which older
 * entries count as this program's.
 */
#include "app/file_types.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <system_error>

#include "files/atomic_file.h"

namespace tq {

namespace {

// The file's content, or an empty text when it cannot be read (a missing file differs from any
// content this program writes).
std::string ReadText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    // Unreadable and missing files both give an empty text, so WriteWhenDifferent writes them,
    // since the generated texts are never empty.
    if (!in) return {};
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool WriteWhenDifferent(const std::filesystem::path& path, const std::string& content) {
    // Reading first leaves an unchanged file untouched and reports false, so no desktop cache
    // needs refreshing.
    if (ReadText(path) == content) return false;
    std::error_code ec;
    // Errors here are ignored; only the result of the write is reported.
    std::filesystem::create_directories(path.parent_path(), ec);
    return WriteFileAtomically(path, content);
}

bool StartsWith(const std::string& text, const char* prefix) {
    return text.rfind(prefix, 0) == 0;
}

// The entry without the lines that differ between copies and versions of the program: where it
// runs from and which types it opens.
std::string WithoutExecAndTypes(const std::string& entry) {
    std::istringstream in(entry);
    std::string kept;
    for (std::string line; std::getline(in, line);) {
        // Each line is compared with a newline added, so a last line without one still matches the
        // generated text.
        if (!StartsWith(line, "Exec=") && !StartsWith(line, "MimeType=")) kept += line + "\n";
    }
    return kept;
}

// A desktop entry this program wrote for a copy run from its folder: the same text but for the
// executable and the list of types.
bool IsOwnDesktopEntry(const std::string& entry) {
    // The empty executable path gives the reference text; an empty or missing file is never taken
    // for this program's.
    return !entry.empty() && WithoutExecAndTypes(entry) == WithoutExecAndTypes(DesktopEntryText({}));
}

// A mime package this program wrote: it declares only types this program registers.
bool IsOwnMimePackage(const std::string& package) {
    static const std::string own[] = {kPdwMimeType, kGirMimeType, kTextCaptureMimeType,
                                      kSigrokSessionMimeType, kVcdMimeType};
    const std::string opening = "<mime-type type=\"";
    size_t declared = 0;
    // Each declared type is the text between the opening quote and the next '"'. A package with
    // even one foreign type, or with none at all, is not treated as this program's.
    for (size_t at = package.find(opening); at != std::string::npos; at = package.find(opening, at + 1)) {
        const size_t start = at + opening.size();
        const std::string type = package.substr(start, package.find('"', start) - start);
        if (std::find(std::begin(own), std::end(own), type) == std::end(own)) return false;
        ++declared;
    }
    return declared > 0;
}

bool RemoveWhenOwn(const std::filesystem::path& path, bool (*isOwn)(const std::string&)) {
    // A missing file reads as empty, which neither check accepts, so nothing is removed.
    if (!isOwn(ReadText(path))) return false;
    std::error_code ec;
    return std::filesystem::remove(path, ec);
}

}  // namespace

std::string MimePackageText() {
    std::ostringstream out;
    // The installed package's text (packaging/tq740-mime.xml, compared by a test): a capture is
    // known by its first bytes too, "PDW", 1, 0, or "N=PDW" for the text form, also when renamed.
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        << "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
        << "  <mime-type type=\"" << kPdwMimeType << "\">\n"
        << "    <comment>TQ-740 capture</comment>\n"
        << "    <comment xml:lang=\"zh_CN\">TQ-740 波形文件</comment>\n"
        << "    <comment xml:lang=\"zh_TW\">TQ-740 波形檔案</comment>\n"
        << "    <generic-icon name=\"tq740\"/>\n"
        << "    <magic priority=\"60\">\n"
        << "      <match type=\"string\" offset=\"0\" value=\"PDW\\001\">\n"
        << "        <match type=\"byte\" offset=\"4\" value=\"0\"/>\n"
        << "      </match>\n"
        << "    </magic>\n"
        << "    <glob pattern=\"*.pdw\"/>\n"
        << "  </mime-type>\n"
        << "  <mime-type type=\"" << kGirMimeType << "\">\n"
        << "    <comment>TQ-740 data file</comment>\n"
        << "    <comment xml:lang=\"zh_CN\">TQ-740 数据文件</comment>\n"
        << "    <comment xml:lang=\"zh_TW\">TQ-740 資料檔案</comment>\n"
        << "    <generic-icon name=\"tq740\"/>\n"
        << "    <glob pattern=\"*.gir\"/>\n"
        << "  </mime-type>\n"
        << "  <mime-type type=\"" << kTextCaptureMimeType << "\">\n"
        << "    <comment>TQ-740 capture as text</comment>\n"
        << "    <comment xml:lang=\"zh_CN\">TQ-740 文本波形</comment>\n"
        << "    <comment xml:lang=\"zh_TW\">TQ-740 文字波形</comment>\n"
        << "    <sub-class-of type=\"text/plain\"/>\n"
        << "    <generic-icon name=\"tq740\"/>\n"
        << "    <magic priority=\"60\">\n"
        << "      <match type=\"string\" offset=\"0\" value=\"N=PDW\\r\\n\"/>\n"
        << "      <match type=\"string\" offset=\"0\" value=\"N=PDW\\n\"/>\n"
        << "    </magic>\n"
        << "  </mime-type>\n"
        << "  <mime-type type=\"" << kSigrokSessionMimeType << "\">\n"
        << "    <comment>sigrok session</comment>\n"
        << "    <glob pattern=\"*.sr\"/>\n"
        << "  </mime-type>\n"
        << "  <mime-type type=\"" << kVcdMimeType << "\">\n"
        << "    <comment>value change dump</comment>\n"
        << "    <sub-class-of type=\"text/plain\"/>\n"
        << "    <glob pattern=\"*.vcd\"/>\n"
        << "  </mime-type>\n"
        << "</mime-info>\n";
    return out.str();
}

std::string QuoteExecArgument(const std::string& argument) {
    // Inside a quoted argument ", `, $ and \ take a backslash; the value as a whole then escapes
    // each backslash once more, and a literal % is written %%.
    std::string quoted = "\"";
    for (char c : argument) {
        switch (c) {
            case '"':
            case '`':
            case '$':
                // "\\\\" in the source is two backslashes: one escapes the character inside the
                // quotes, and the other survives the value's own unescaping. For a$b the entry
                // holds "a\\$b".
                quoted += "\\\\";
                quoted += c;
                break;
            case '\\':
                // A backslash becomes four: two for the quoted-argument rule, doubled again for
                // the value.
                quoted += "\\\\\\\\";
                break;
            case '%':
                // Exec field codes start with %, so a literal percent is doubled.
                quoted += "%%";
                break;
            default:
                quoted += c;
        }
    }
    quoted += '"';
    return quoted;
}

std::string DesktopEntryText(const std::filesystem::path& executable) {
    std::ostringstream out;
    out << "[Desktop Entry]\n"
        << "Type=Application\n"
        << "Name=TQ-740\n"
        << "Comment=USB PD captures of the TQ-740 tester\n"
        << "Exec=" << QuoteExecArgument(executable.string()) << " %f\n"
        << "MimeType=" << kPdwMimeType << ";" << kGirMimeType << ";" << kTextCaptureMimeType << ";"
        << kSigrokSessionMimeType << ";" << kVcdMimeType << ";\n"
        << "Terminal=false\n"
        << "NoDisplay=true\n"
        << "Categories=Development;Electronics;\n";
    return out.str();
}

FileTypePaths FileTypePathsUnder(const std::filesystem::path& xdgDataHome) {
    return {xdgDataHome / "mime" / "packages" / "tq740.xml", xdgDataHome / "applications" / "tq740.desktop"};
}

std::vector<std::filesystem::path> SystemDataFolders(const char* xdgDataDirs) {
    // An unset or empty variable falls back to the two standard folders.
    std::string list = xdgDataDirs && *xdgDataDirs ? xdgDataDirs : "/usr/local/share:/usr/share";
    std::vector<std::filesystem::path> folders;
    size_t start = 0;
    // The <= lets the text after the last colon be taken, even when it is empty. For "/a::b" the
    // parts are "/a", "" and "b", and only "/a" is kept.
    while (start <= list.size()) {
        const size_t end = std::min(list.find(':', start), list.size());
        const std::filesystem::path folder = list.substr(start, end - start);
        if (folder.is_absolute()) folders.push_back(folder);  // relative entries are ignored
        start = end + 1;
    }
    return folders;
}

std::vector<std::filesystem::path> SystemDataFolders() {
    return SystemDataFolders(std::getenv("XDG_DATA_DIRS"));
}

bool InstalledFileTypesCover(const std::vector<std::filesystem::path>& dataFolders) {
    // Only the three capture types are required; the sigrok and VCD types are not looked for.
    const char* types[] = {kPdwMimeType, kGirMimeType, kTextCaptureMimeType};
    bool mime = false;
    bool desktop = false;
    for (const std::filesystem::path& folder : dataFolders) {
        // The desktop entry is looked for under its installed name, which differs from the
        // tq740.desktop this program writes.
        const std::string package = ReadText(folder / "mime" / "packages" / kInstalledMimePackage);
        const std::string entry = ReadText(folder / "applications" / kInstalledDesktopEntry);
        // Each flag latches once any folder satisfies it, so the package and the entry may come
        // from different folders.
        mime = mime || std::all_of(std::begin(types), std::end(types), [&](const char* type) {
                   return package.find(std::string("type=\"") + type + "\"") != std::string::npos;
               });
        desktop = desktop || std::all_of(std::begin(types), std::end(types), [&](const char* type) {
                      return entry.find(std::string(type) + ";") != std::string::npos;
                  });
    }
    return mime && desktop;
}

FileTypeRegistration RegisterFileTypes(const std::filesystem::path& executable,
                                       const std::filesystem::path& xdgDataHome,
                                       const std::vector<std::filesystem::path>& dataFolders) {
    FileTypeRegistration result;
    FileTypePaths paths = FileTypePathsUnder(xdgDataHome);
    if (InstalledFileTypesCover(dataFolders)) {
        // What a copy run from its folder registered earlier would shadow the installed files.
        result.MimePackageChanged = RemoveWhenOwn(paths.MimePackage, IsOwnMimePackage);
        result.DesktopEntryChanged = RemoveWhenOwn(paths.DesktopEntry, IsOwnDesktopEntry);
        return result;
    }
    // The two files are written independently; a failed package write does not stop the entry.
    result.MimePackageChanged = WriteWhenDifferent(paths.MimePackage, MimePackageText());
    result.DesktopEntryChanged = WriteWhenDifferent(paths.DesktopEntry, DesktopEntryText(executable));
    return result;
}

}  // namespace tq
