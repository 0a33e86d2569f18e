#include "files/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tq {

namespace {

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// Reads until size bytes are in or the file ends; returns the count read, or -1 on an error.
ssize_t ReadUpTo(int fd, uint8_t* data, size_t size) {
    size_t done = 0;
    while (done < size) {
        ssize_t n = ::read(fd, data + done, size - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        if (n == 0) break;
        done += static_cast<size_t>(n);
    }
    return static_cast<ssize_t>(done);
}

}  // namespace

std::optional<FileContent> ReadWholeFile(const std::filesystem::path& path, size_t maxBytes) {
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) return std::nullopt;
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0 || S_ISDIR(info.st_mode)) return std::nullopt;

    // A regular file is read in one go at its size (plus one byte, to notice a file that grew);
    // a pipe or device grows its buffer as the data comes.
    size_t capacity = S_ISREG(info.st_mode) ? static_cast<size_t>(info.st_size) + 1 : 64 * 1024;
    capacity = std::min(capacity, maxBytes);
    auto data = std::make_unique_for_overwrite<uint8_t[]>(capacity);
    size_t size = 0;
    for (;;) {
        ssize_t n = ReadUpTo(fd.get(), data.get() + size, capacity - size);
        if (n < 0) return std::nullopt;
        size += static_cast<size_t>(n);
        if (size < capacity || capacity == maxBytes) break;
        size_t larger = std::min(capacity * 2, maxBytes);
        auto grown = std::make_unique_for_overwrite<uint8_t[]>(larger);
        std::memcpy(grown.get(), data.get(), size);
        data = std::move(grown);
        capacity = larger;
    }
    return FileContent(std::move(data), size);
}

}  // namespace tq
