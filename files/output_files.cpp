/*
 * Gathers the outputs of one command. Add checks each path against the inputs, the earlier outputs
 * and the format its ending names, then opens an AtomicFileWriter for it. Write passes bytes on to
 * that writer. Commit prepares every writer before it publishes any. Refuse records only the first
 * failure, and any recorded failure makes Commit drop every writer.
 */
#include "files/output_files.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <system_error>

namespace tq {

namespace {

// The path with every link followed as far as it exists, made absolute: two names of one file
// that does not exist yet compare equal.
std::filesystem::path Resolved(const std::filesystem::path& path) {
    std::error_code error;
    // weakly_canonical resolves the part of the path that exists and appends the rest lexically.
    // If that fails, the absolute, lexically normal path is used.
    std::filesystem::path resolved = std::filesystem::weakly_canonical(FinalTarget(path), error);
    return error ? std::filesystem::absolute(path, error).lexically_normal() : resolved;
}

}  // namespace

bool SameFile(const std::filesystem::path& a, const std::filesystem::path& b) {
    struct stat first {};
    struct stat second {};
    // stat follows links, so two links to one existing file match on device and inode. When
    // neither path exists, the resolved paths are compared: "d/../a.txt" and "a.txt" are equal.
    const bool firstExists = ::stat(a.c_str(), &first) == 0;
    const bool secondExists = ::stat(b.c_str(), &second) == 0;
    if (firstExists && secondExists) return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
    if (firstExists != secondExists) return false;
    return Resolved(a) == Resolved(b);
}

std::string FormatNamed(const std::filesystem::path& path) {
    static constexpr std::array<std::string_view, 12> kKnown = {
        "pdw", "txt", "sr", "vcd", "pcapng", "pcap", "html", "csv", "json", "png", "lua", "gir"};
    std::string ending = path.extension().string();
    // An ending of "" or "." yields no format. "x.PCAP" yields "pcap".
    if (ending.size() < 2) return {};
    ending.erase(0, 1);
    std::transform(ending.begin(), ending.end(), ending.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return std::find(kKnown.begin(), kKnown.end(), ending) != kKnown.end() ? ending : std::string();
}

OutputFiles::OutputFiles(std::vector<std::filesystem::path> inputs) : inputs_(std::move(inputs)) {}

bool OutputFiles::Refuse(const std::filesystem::path& path, const std::string& why) {
    if (problem_.empty()) problem_ = path.string() + ": " + why;
    return false;
}

bool OutputFiles::Add(const std::filesystem::path& path, std::string_view format, bool force) {
    // "-" is exempt from the input, duplicate and format checks, and earlier "-" outputs are never
    // compared.
    if (path != "-") {
        for (const std::filesystem::path& input : inputs_) {
            if (SameFile(path, input)) return Refuse(path, "is one of the inputs; name an output file");
        }
        for (const std::filesystem::path& earlier : paths_) {
            if (earlier != "-" && SameFile(path, earlier)) return Refuse(path, "is named for two outputs");
        }
        const std::string named = FormatNamed(path);
        // An empty format or an unknown ending passes. "out.txt" written as "csv" is refused.
        if (!force && !format.empty() && !named.empty() && named != format) {
            return Refuse(path, "the name says ." + named + ", but " + std::string(format) +
                                    " is written here (--force writes it anyway)");
        }
    }
    auto writer = std::make_unique<AtomicFileWriter>(path);
    if (!writer->Ok()) return Refuse(path, writer->ErrorText());
    // A path is stored only together with its writer, so indexes into paths_ and writers_ stay
    // aligned.
    paths_.push_back(path);
    writers_.push_back(std::move(writer));
    return true;
}

bool OutputFiles::Write(size_t index, std::string_view bytes) {
    // index must be below Size(); it is not checked.
    if (writers_[index]->Write(bytes)) return true;
    return Refuse(paths_[index], writers_[index]->ErrorText());
}

bool OutputFiles::Commit() {
    if (!problem_.empty()) {
        writers_.clear();  // every temporary file goes
        return false;
    }
    for (size_t i = 0; i < writers_.size(); ++i) {
        // A failure here comes before anything is published, so no target has been touched yet.
        if (!writers_[i]->Prepare()) {
            Refuse(paths_[i], writers_[i]->ErrorText());
            writers_.clear();  // every temporary file goes
            return false;
        }
    }
    for (size_t i = 0; i < writers_.size(); ++i) {
        // Publishing goes on after a failure, and only the first failure stays in Problem().
        if (!writers_[i]->Publish()) Refuse(paths_[i], writers_[i]->ErrorText());
    }
    writers_.clear();
    return problem_.empty();
}

}  // namespace tq
