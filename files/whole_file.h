#pragma once
// Reading a file in one go: one allocation and as few reads as the system allows, no per-record
// small reads. The capture file readers parse the bytes in memory. Only regular files are opened.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>

#include <sys/types.h>

namespace tq {

// Closes its descriptor when it goes.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd = -1) : fd_(fd) {}
    ~FileDescriptor();
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

class FileContent {
public:
    FileContent() = default;
    FileContent(std::unique_ptr<uint8_t[]> data, size_t size) : data_(std::move(data)), size_(size) {}
    std::span<const uint8_t> Bytes() const { return {data_.get(), size_}; }
    size_t Size() const { return size_; }

private:
    std::unique_ptr<uint8_t[]> data_;
    size_t size_ = 0;
};

// The file's content, or nothing when it cannot be opened or read (not a regular file, no
// permission, an I/O error). At most maxBytes are read; the rest of a longer file is left unread.
std::optional<FileContent> ReadWholeFile(const std::filesystem::path& path,
                                         size_t maxBytes = static_cast<size_t>(1) << 31);

// A read-only descriptor of a regular file, or -1 (anything else is never opened: a FIFO or a
// device would block or act). The caller closes it.
int OpenRegularFile(const std::filesystem::path& path);

// Reads until size bytes are in or the file ends; the count read, or -1 on an error.
ssize_t ReadUpTo(int fd, uint8_t* data, size_t size);

}  // namespace tq
