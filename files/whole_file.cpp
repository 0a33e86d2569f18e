#include "files/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace tq {

FileDescriptor::~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
}

std::optional<FileContent> ReadWholeFile(const std::filesystem::path& path, size_t maxBytes) {
    FileDescriptor fd(OpenRegularFile(path));
    if (fd.get() < 0) return std::nullopt;
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) return std::nullopt;

    // Read in one go at the file's size, plus one byte to notice a file that grew meanwhile.
    size_t capacity = std::min(static_cast<size_t>(info.st_size) + 1, maxBytes);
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

int OpenRegularFile(const std::filesystem::path& path) {
    // A FIFO would block the open until a writer comes, a device may act on being opened: neither
    // is opened at all. The second look, on the open file, catches a swap in between.
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return -1;
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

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

}  // namespace tq
