#pragma once
// Every file the program writes (settings, history, favourites, capture files, text exports) goes
// through here: the new content is written to a temporary file in the same folder, flushed to the
// disk and only then renamed over the old file. A full disk or any write error leaves the old file
// whole and no temporary file behind; a temporary file left by a crash is removed at the next start
// (RemoveStaleTemporaries). A target that is a symbolic link stays a link: its final target is
// what gets replaced. Only a regular file is ever replaced: a device, a FIFO or a socket, and "-"
// (standard output), are written in place, where a failed write is still a failure; a folder is
// never written.
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tq {

// Writes every byte to fd, going on after a signal interrupted the write unless the program was asked
// to stop (StopRequested); false on an error or a stop.
bool WriteAll(int fd, const uint8_t* data, size_t size);

// Writes the whole content to path, replacing an existing file only once everything is on disk.
// Returns false (and leaves the old file as it was) on any failure.
bool WriteFileAtomically(const std::filesystem::path& path, std::span<const uint8_t> content);
bool WriteFileAtomically(const std::filesystem::path& path, std::string_view content);
// The same; returns why it failed ("No space left on device", ...), empty when it was written.
std::string WriteFileAtomicallyOrWhy(const std::filesystem::path& path, std::string_view content);

// The same for content written in pieces (e.g. the entries of a list). Nothing is visible at path
// until Commit() succeeds; a writer destroyed without a successful Commit() removes its temporary
// file. After the first failed Write() every later call fails too.
// The file a path finally names: symbolic links followed (relative ones from the link's folder),
// whether or not that file exists yet. A path that is no link comes back as it is.
std::filesystem::path FinalTarget(const std::filesystem::path& path);

// True for the name of a temporary file the writer makes for a target called targetName
// ("<targetName>.<pid>.<n>.<hex>.<n>.tmp"); any targetName when it is empty. pid gets the
// writer's process.
bool IsTemporaryName(std::string_view fileName, std::string_view targetName, long* pid = nullptr);

// Removes the writer's temporary files in folder that no running writer holds (an interrupted save
// of an earlier run). Only names made for targetName are looked at, or every name of the writer's
// form when targetName is empty. Returns the names removed.
std::vector<std::filesystem::path> RemoveStaleTemporaries(const std::filesystem::path& folder,
                                                          std::string_view targetName = {});

// Writers of the same folder take turns while this is held (also across processes); a folder that
// cannot be opened is not locked and nothing waits.
class FolderLock {
public:
    explicit FolderLock(const std::filesystem::path& folder);
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

private:
    int fd_ = -1;
};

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
    // Commit in two steps, for several files that are replaced together: Prepare() puts every
    // byte on the disk (nothing visible yet), Publish() renames it over the target.
    bool Prepare();
    bool Publish();
    // Why the writer failed (an errno value; 0 while nothing failed), and the same as a text.
    int Error() const { return error_; }
    std::string ErrorText() const;

private:
    bool Flush();
    void Discard();
    bool Fail(int error);

    bool OpenInPlace();

    std::filesystem::path path_;
    std::filesystem::path temporary_;
    int fd_ = -1;
    bool ok_ = false;
    bool inPlace_ = false;  // fd_ is the target itself (not a regular file): nothing to rename
    bool prepared_ = false;
    int error_ = 0;
    std::vector<uint8_t> buffer_;
};

}  // namespace tq
