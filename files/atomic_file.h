#pragma once
// Every file the program writes (settings, history, favourites, capture files, text exports) goes
// through here: the new content is written to a temporary file in the same folder, flushed to the
// disk and only then renamed over the old file. A crash, a full disk or any write error leaves the
// old file whole and no temporary file behind.
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tq {

// Writes the whole content to path, replacing an existing file only once everything is on disk.
// Returns false (and leaves the old file as it was) on any failure.
bool WriteFileAtomically(const std::filesystem::path& path, std::span<const uint8_t> content);
bool WriteFileAtomically(const std::filesystem::path& path, std::string_view content);

// The same for content written in pieces (e.g. the entries of a list). Nothing is visible at path
// until Commit() succeeds; a writer destroyed without a successful Commit() removes its temporary
// file. After the first failed Write() every later call fails too.
class AtomicFileWriter {
public:
    explicit AtomicFileWriter(std::filesystem::path path);
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    bool Write(std::span<const uint8_t> bytes);
    bool Write(std::string_view bytes);
    bool Commit();  // flush, sync, rename over the target, sync the folder
    bool Ok() const { return ok_; }

private:
    bool Flush();
    void Discard();

    std::filesystem::path path_;
    std::filesystem::path temporary_;
    int fd_ = -1;
    bool ok_ = false;
    std::vector<uint8_t> buffer_;
};

}  // namespace tq
