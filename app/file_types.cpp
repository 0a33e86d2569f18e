#include "app/file_types.h"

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
    if (!in) return {};
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool WriteWhenDifferent(const std::filesystem::path& path, const std::string& content) {
    if (ReadText(path) == content) return false;
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    return WriteFileAtomically(path, content);
}

}  // namespace

std::string MimePackageText() {
    std::ostringstream out;
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        << "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
        << "  <mime-type type=\"" << kPdwMimeType << "\">\n"
        << "    <comment>TQ-740 capture</comment>\n"
        << "    <glob pattern=\"*.pdw\"/>\n"
        << "  </mime-type>\n"
        << "  <mime-type type=\"" << kGirMimeType << "\">\n"
        << "    <comment>TQ-740 data file</comment>\n"
        << "    <glob pattern=\"*.gir\"/>\n"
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
                quoted += "\\\\";
                quoted += c;
                break;
            case '\\':
                quoted += "\\\\\\\\";
                break;
            case '%':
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
        << "MimeType=" << kPdwMimeType << ";" << kGirMimeType << ";\n"
        << "Terminal=false\n"
        << "NoDisplay=true\n"
        << "Categories=Development;Electronics;\n";
    return out.str();
}

FileTypePaths FileTypePathsUnder(const std::filesystem::path& xdgDataHome) {
    return {xdgDataHome / "mime" / "packages" / "tq740.xml", xdgDataHome / "applications" / "tq740.desktop"};
}

FileTypeRegistration RegisterFileTypes(const std::filesystem::path& executable,
                                       const std::filesystem::path& xdgDataHome) {
    FileTypePaths paths = FileTypePathsUnder(xdgDataHome);
    FileTypeRegistration result;
    result.MimePackageWritten = WriteWhenDifferent(paths.MimePackage, MimePackageText());
    result.DesktopEntryWritten = WriteWhenDifferent(paths.DesktopEntry, DesktopEntryText(executable));
    return result;
}

}  // namespace tq
