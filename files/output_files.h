#pragma once
// The files one command (or one dialog) writes, opened before any work starts and replaced together:
// each is written whole or not at all, and when one cannot be written no old file is touched. An
// output that is one of the inputs, or that is named twice, is refused before anything is read or
// driven; so is one whose name says another format than the one written, unless forced.
#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "files/atomic_file.h"
#include "files/capture_file.h"

namespace tq {

// The window's "Save to disk fail." with the file and the reason on lines of their own.
inline std::string SaveFailText(const std::filesystem::path& path, const std::string& why) {
    return std::string(kSaveFailMessage) + "\n" + path.string() + (why.empty() ? "" : "\n" + why);
}

// True when a and b name the same file, symbolic links followed, whether or not it exists yet.
bool SameFile(const std::filesystem::path& a, const std::filesystem::path& b);

// The format a name's ending stands for ("pdw", "txt", "sr", "vcd", "pcapng", "html", "csv",
// "json", ...), lower case without the dot; empty for an ending the program gives no meaning.
std::string FormatNamed(const std::filesystem::path& path);

class OutputFiles {
public:
    explicit OutputFiles(std::vector<std::filesystem::path> inputs = {});

    // Opens path for writing now (a temporary file beside it; a device, or a FIFO that has a reader,
    // in place). False, with Problem() set, when it cannot be written, names an input or an earlier
    // output, or its name says another format than format (unless force).
    bool Add(const std::filesystem::path& path, std::string_view format = {}, bool force = false);
    bool Write(size_t index, std::string_view bytes);
    // Every file on the disk first, then each renamed over its target. False, with Problem() set,
    // when any could not be written; then no target was replaced.
    bool Commit();

    size_t Size() const { return paths_.size(); }
    const std::filesystem::path& Path(size_t index) const { return paths_[index]; }
    // "<path>: <why>" of the first failure; empty while nothing failed.
    const std::string& Problem() const { return problem_; }

private:
    bool Refuse(const std::filesystem::path& path, const std::string& why);

    std::vector<std::filesystem::path> inputs_;
    std::vector<std::filesystem::path> paths_;
    std::vector<std::unique_ptr<AtomicFileWriter>> writers_;
    std::string problem_;
};

}  // namespace tq
