/*
 * Reads the settings file, refusing folders, other non-regular files, files over kProfileMaxBytes
 * and files with a line over kProfileMaxLineBytes before IniFile::Parse sees the text. A missing
 * file gives a default ProfileFileRead. Every refusal gives Exists true, Readable false and a
 * reason.
 */
#include "files/profile_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "files/whole_file.h"

namespace tq {

namespace {

// The number (from 1) of the first line longer than maxBytes, or 0.
size_t FirstLongLine(std::string_view text, size_t maxBytes) {
    size_t number = 1;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) end = text.size();
        // end - start is the line's length without its break.
        if (end - start > maxBytes) return number;
        start = end + 1;
        if (end < text.size() && text[end] == '\r' && start < text.size() && text[start] == '\n') ++start;
        ++number;
    }
    return 0;
}

ProfileFileRead Unreadable(std::string problem) {
    ProfileFileRead read;
    read.Exists = true;
    read.Readable = false;
    read.Problem = std::move(problem);
    return read;
}

}  // namespace

ProfileFileRead ReadProfileFile(const std::filesystem::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        if (errno == ENOENT) return {};  // no file yet: every key takes its default
        return Unreadable(std::strerror(errno));
    }
    if (S_ISDIR(info.st_mode)) return Unreadable("a folder, not a file");
    if (!S_ISREG(info.st_mode)) return Unreadable("not a regular file");
    // errno is cleared so that a failure setting no errno reports "reading failed" rather than a
    // stale code.
    errno = 0;
    // Reading at most one byte past the limit is enough to detect an oversized file without
    // reading all of it.
    std::optional<FileContent> content = ReadWholeFile(path, kProfileMaxBytes + 1);
    if (!content) return Unreadable(errno != 0 ? std::strerror(errno) : "reading failed");
    if (content->Size() > kProfileMaxBytes)
        return Unreadable("larger than " + std::to_string(kProfileMaxBytes >> 20) +
                          " MB; no settings file is");
    const std::string_view text(reinterpret_cast<const char*>(content->Bytes().data()), content->Size());
    if (size_t line = FirstLongLine(text, kProfileMaxLineBytes)) {
        return Unreadable("line " + std::to_string(line) + " is longer than " +
                          std::to_string(kProfileMaxLineBytes >> 10) + " KB");
    }
    ProfileFileRead read;
    read.Exists = true;
    read.File = IniFile::Parse(text);
    return read;
}

}  // namespace tq
