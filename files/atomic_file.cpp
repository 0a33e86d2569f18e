#include "files/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

namespace tq {

namespace {

constexpr size_t kBufferSize = 1 << 20;  // big writes go straight through; small ones are gathered

// A name beside the target that no other writer (thread or process) picks at the same time.
std::filesystem::path TemporaryName(const std::filesystem::path& target, int attempt) {
    static std::atomic<unsigned> counter{0};
    auto now = std::chrono::steady_clock::now().time_since_epoch().count();
    char suffix[80];
    std::snprintf(suffix, sizeof suffix, ".%ld.%u.%llx.%d.tmp", static_cast<long>(getpid()), counter++,
                  static_cast<unsigned long long>(now), attempt);
    std::filesystem::path name = target;
    name += suffix;
    return name;
}

bool WriteAll(int fd, const uint8_t* data, size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// Makes the rename itself durable; a folder that cannot be synced does not fail the save.
void SyncFolder(const std::filesystem::path& file) {
    std::filesystem::path folder = file.parent_path();
    if (folder.empty()) folder = ".";
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

AtomicFileWriter::AtomicFileWriter(std::filesystem::path path) : path_(std::move(path)) {
    if (path_.empty() || !path_.has_filename()) return;
    // A file the user made read-only stays protected, as it would be when written in place.
    struct stat old {};
    bool replacing = ::stat(path_.c_str(), &old) == 0;
    if (replacing && ::access(path_.c_str(), W_OK) != 0) return;
    for (int attempt = 0; attempt < 16 && fd_ < 0; ++attempt) {
        temporary_ = TemporaryName(path_, attempt);
        // 0666 before the umask, as any newly created file of the program.
        fd_ = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd_ < 0 && errno != EEXIST) break;
    }
    if (fd_ < 0) return;
    if (replacing && S_ISREG(old.st_mode)) ::fchmod(fd_, old.st_mode & 07777);  // keep its permissions
    ok_ = true;
    buffer_.reserve(kBufferSize);
}

AtomicFileWriter::~AtomicFileWriter() {
    Discard();
}

void AtomicFileWriter::Discard() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
        ::unlink(temporary_.c_str());
    }
    ok_ = false;
}

bool AtomicFileWriter::Flush() {
    if (!ok_) return false;
    if (!buffer_.empty() && !WriteAll(fd_, buffer_.data(), buffer_.size())) {
        Discard();
        return false;
    }
    buffer_.clear();
    return true;
}

bool AtomicFileWriter::Write(std::span<const uint8_t> bytes) {
    if (!ok_) return false;
    if (buffer_.size() + bytes.size() <= kBufferSize) {
        buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
        return true;
    }
    if (!Flush()) return false;
    if (bytes.size() >= kBufferSize) {
        if (!WriteAll(fd_, bytes.data(), bytes.size())) {
            Discard();
            return false;
        }
        return true;
    }
    buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
    return true;
}

bool AtomicFileWriter::Write(std::string_view bytes) {
    return Write(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}

bool AtomicFileWriter::Commit() {
    if (!Flush()) return false;
    if (::fsync(fd_) != 0) {
        Discard();
        return false;
    }
    if (::close(fd_) != 0) {
        fd_ = -1;
        ::unlink(temporary_.c_str());
        ok_ = false;
        return false;
    }
    fd_ = -1;
    if (::rename(temporary_.c_str(), path_.c_str()) != 0) {
        ::unlink(temporary_.c_str());
        ok_ = false;
        return false;
    }
    SyncFolder(path_);
    ok_ = false;  // committed: the writer takes no more bytes
    return true;
}

bool WriteFileAtomically(const std::filesystem::path& path, std::span<const uint8_t> content) {
    AtomicFileWriter writer(path);
    return writer.Write(content) && writer.Commit();
}

bool WriteFileAtomically(const std::filesystem::path& path, std::string_view content) {
    AtomicFileWriter writer(path);
    return writer.Write(content) && writer.Commit();
}

}  // namespace tq
