#include "files/atomic_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <system_error>

#include "misc/stop_request.h"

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

bool WriteAll(int fd, const uint8_t* data, size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR && !StopRequested()) continue;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
        // A signal may cut a write short instead of failing it: a stop ends the writing there too.
        if (size > 0 && StopRequested()) {
            errno = EINTR;
            return false;
        }
    }
    return true;
}

std::filesystem::path FinalTarget(const std::filesystem::path& path) {
    std::filesystem::path current = path;
    for (int hop = 0; hop < 40; ++hop) {  // as many links as the system itself follows
        std::error_code error;
        if (!std::filesystem::is_symlink(current, error)) return current;
        std::filesystem::path next = std::filesystem::read_symlink(current, error);
        if (error) return current;
        current = next.is_absolute() ? next : current.parent_path() / next;
    }
    return current;
}

namespace {

// The number in text from pos up to the next '.', which must be all digits; pos moves past it.
bool TakeNumber(std::string_view text, size_t& pos, int base, unsigned long long* value) {
    size_t end = text.find('.', pos);
    if (end == std::string_view::npos || end == pos) return false;
    unsigned long long number = 0;
    auto [stop, error] = std::from_chars(text.data() + pos, text.data() + end, number, base);
    if (error != std::errc() || stop != text.data() + end) return false;
    if (value) *value = number;
    pos = end + 1;
    return true;
}

}  // namespace

bool IsTemporaryName(std::string_view fileName, std::string_view targetName, long* pid) {
    constexpr std::string_view kEnd = "tmp";
    // From the end: <pid>.<n>.<hex>.<n>.tmp needs at least "1.1.1.1.tmp".
    if (fileName.size() < 12 || !fileName.ends_with(".tmp")) return false;
    size_t pos = 0;
    if (targetName.empty()) {
        // The target's name itself may hold dots: the last five dot-separated parts are the suffix.
        size_t dots = 0;
        pos = fileName.size();
        while (pos > 0 && dots < 5) {
            --pos;
            if (fileName[pos] == '.') ++dots;
        }
        if (dots < 5 || pos == 0) return false;
        ++pos;
    } else {
        if (!fileName.starts_with(targetName) || fileName.size() <= targetName.size() ||
            fileName[targetName.size()] != '.') {
            return false;
        }
        pos = targetName.size() + 1;
    }
    unsigned long long process = 0;
    if (!TakeNumber(fileName, pos, 10, &process) || !TakeNumber(fileName, pos, 10, nullptr) ||
        !TakeNumber(fileName, pos, 16, nullptr) || !TakeNumber(fileName, pos, 10, nullptr)) {
        return false;
    }
    if (fileName.substr(pos) != kEnd) return false;
    if (pid) *pid = static_cast<long>(process);
    return true;
}

std::vector<std::filesystem::path> RemoveStaleTemporaries(const std::filesystem::path& folder,
                                                          std::string_view targetName) {
    std::vector<std::filesystem::path> removed;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        std::string name = entry.path().filename().string();
        long pid = 0;
        if (!IsTemporaryName(name, targetName, &pid)) continue;
        std::error_code kind;
        if (!entry.is_regular_file(kind) || entry.is_symlink(kind)) continue;
        // A running writer holds a lock on its file; a file that nobody holds and whose writer
        // process is gone is left from an interrupted save.
        int fd = ::open(entry.path().c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        bool unheld = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
        bool writerGone = pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
        if (unheld && writerGone && ::unlink(entry.path().c_str()) == 0) removed.push_back(entry.path());
        ::close(fd);
    }
    return removed;
}

FolderLock::FolderLock(const std::filesystem::path& folder) {
    std::filesystem::path name = folder.empty() ? std::filesystem::path(".") : folder;
    fd_ = ::open(name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0) return;
    while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
    }
}

FolderLock::~FolderLock() {
    if (fd_ >= 0) ::close(fd_);
}

AtomicFileWriter::AtomicFileWriter(std::filesystem::path path) : path_(FinalTarget(path)) {
    if (path_ == "-") {
        inPlace_ = true;
        fd_ = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
        ok_ = fd_ >= 0;
        if (!ok_) error_ = errno;
        return;
    }
    if (path_.empty() || !path_.has_filename()) {
        error_ = ENOENT;
        return;
    }
    // Still a link after every hop: a loop (or a chain too long to follow). Renaming over it would
    // put a plain file where the link was.
    struct stat link {};
    if (::lstat(path_.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
        error_ = ELOOP;
        return;
    }
    // A file the user made read-only stays protected, as it would be when written in place.
    struct stat old {};
    bool replacing = ::stat(path_.c_str(), &old) == 0;
    if (replacing && S_ISDIR(old.st_mode)) {
        error_ = EISDIR;
        return;
    }
    if (replacing && ::access(path_.c_str(), W_OK) != 0) {
        error_ = errno;
        return;
    }
    // Renaming over a device or a FIFO would put a plain file in its place.
    if (replacing && !S_ISREG(old.st_mode)) {
        ok_ = OpenInPlace();
        if (!ok_) error_ = errno ? errno : EINVAL;
        return;
    }
    for (int attempt = 0; attempt < 16 && fd_ < 0; ++attempt) {
        temporary_ = TemporaryName(path_, attempt);
        // 0666 before the umask, as any newly created file of the program.
        fd_ = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd_ < 0 && errno != EEXIST) break;
    }
    if (fd_ < 0) {
        error_ = errno;
        return;
    }
    // Held while the file is being written: the start-up clean-up leaves it alone.
    ::flock(fd_, LOCK_EX | LOCK_NB);
    if (replacing && S_ISREG(old.st_mode)) ::fchmod(fd_, old.st_mode & 07777);  // keep its permissions
    ok_ = true;
    buffer_.reserve(kBufferSize);
}

bool AtomicFileWriter::OpenInPlace() {
    inPlace_ = true;
    // Without a reader a FIFO would hold the open for ever: it fails at once instead (ENXIO).
    fd_ = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd_ < 0) return false;
    struct stat info {};
    if (::fstat(fd_, &info) != 0 || S_ISREG(info.st_mode) || S_ISDIR(info.st_mode)) {
        // Swapped for a regular file meanwhile: writing into it in place would not be atomic.
        ::close(fd_);
        fd_ = -1;
        errno = EAGAIN;
        return false;
    }
    ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
    return true;
}

std::string AtomicFileWriter::ErrorText() const {
    if (error_ == ENXIO && inPlace_) return "a FIFO that nobody reads; start its reader first";
    if (error_ == ELOOP) return "a loop of symbolic links";
    return std::strerror(error_ ? error_ : EIO);
}

bool AtomicFileWriter::Fail(int error) {
    if (error_ == 0) error_ = error ? error : EIO;
    Discard();
    return false;
}

AtomicFileWriter::~AtomicFileWriter() {
    Discard();
}

void AtomicFileWriter::Discard() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
        if (!inPlace_) ::unlink(temporary_.c_str());
    }
    ok_ = false;
}

bool AtomicFileWriter::Flush() {
    if (!ok_) return false;
    if (!buffer_.empty() && !WriteAll(fd_, buffer_.data(), buffer_.size())) return Fail(errno);
    buffer_.clear();
    return true;
}

bool AtomicFileWriter::Write(std::span<const uint8_t> bytes) {
    if (!ok_ || prepared_) return false;
    if (buffer_.size() + bytes.size() <= kBufferSize) {
        buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
        return true;
    }
    if (!Flush()) return false;
    if (bytes.size() >= kBufferSize) {
        if (!WriteAll(fd_, bytes.data(), bytes.size())) return Fail(errno);
        return true;
    }
    buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
    return true;
}

bool AtomicFileWriter::Write(std::string_view bytes) {
    return Write(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}

bool AtomicFileWriter::Prepare() {
    if (prepared_) return ok_;
    if (!Flush()) return false;
    if (inPlace_) {
        // A device or a pipe has nothing to sync or rename; closing may still report a lost write.
        const bool closed = ::close(fd_) == 0;
        const int error = errno;
        fd_ = -1;
        if (!closed) return Fail(error);
        prepared_ = true;
        return true;
    }
    if (::fsync(fd_) != 0) return Fail(errno);
    // The descriptor stays open (and locked) until Publish(): the start-up clean-up leaves it be.
    prepared_ = true;
    return true;
}

bool AtomicFileWriter::Publish() {
    if (!prepared_ || !ok_) return false;
    ok_ = false;  // committed or failed: the writer takes no more bytes
    if (inPlace_) return true;
    const bool closed = ::close(fd_) == 0;
    int error = errno;
    fd_ = -1;
    if (closed && ::rename(temporary_.c_str(), path_.c_str()) == 0) {
        SyncFolder(path_);
        return true;
    }
    if (closed) error = errno;
    error_ = error ? error : EIO;
    ::unlink(temporary_.c_str());
    return false;
}

bool AtomicFileWriter::Commit() {
    return Prepare() && Publish();
}

bool WriteFileAtomically(const std::filesystem::path& path, std::span<const uint8_t> content) {
    AtomicFileWriter writer(path);
    return writer.Write(content) && writer.Commit();
}

bool WriteFileAtomically(const std::filesystem::path& path, std::string_view content) {
    AtomicFileWriter writer(path);
    return writer.Write(content) && writer.Commit();
}

std::string WriteFileAtomicallyOrWhy(const std::filesystem::path& path, std::string_view content) {
    AtomicFileWriter writer(path);
    if (writer.Write(content) && writer.Commit()) return {};
    return writer.ErrorText();
}

}  // namespace tq
