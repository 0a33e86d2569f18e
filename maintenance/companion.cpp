/*
 * Passes sample deviations over a Unix socket in the user's runtime folder to a separate companion
 * process, and provides the companion's listening side. The companion holds an exclusive flock on
 * a lock file while its listener lives. Senders probe that lock before connecting, so a socket
 * file left by a dead companion is never tried. A message is a 4-byte little-endian byte count
 * followed by that many bytes of int32 deviations; the listener answers one byte, 1 for accepted
 * and 0 otherwise. Every wait on the sending side counts against one deadline.
 */
#include "maintenance/companion.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>

#include "link/report_framing.h"

namespace tq {
namespace {

std::filesystem::path LockPath(const std::filesystem::path& folder) {
    return folder / (std::string(kCompanionName) + ".lock");
}
std::filesystem::path SocketPath(const std::filesystem::path& folder) {
    return folder / kCompanionName;
}

// Fails when the path plus its terminating NUL does not fit sun_path; callers then treat the
// companion as absent.
bool MakeAddress(const std::filesystem::path& path, sockaddr_un& address) {
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    const std::string text = path.string();
    if (text.size() >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
    return true;
}

// True when someone holds the companion's lock; the probe takes nothing it keeps.
bool CompanionLockHeld(const std::filesystem::path& folder) {
    if (folder.empty()) return false;  // no private runtime folder: nowhere to meet
    // With O_NOFOLLOW, a symbolic link at the lock path fails to open, which counts as not held.
    const int fd = open(LockPath(folder).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return false;  // never made (no companion ever ran here), or a link
    // A shared non-blocking lock fails with EWOULDBLOCK only while another process holds the
    // exclusive lock. If it succeeds, closing the descriptor drops it at once.
    const bool held = flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    close(fd);
    return held;
}

int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Waits for the descriptor until the deadline (-1: no deadline).
bool WaitFor(int fd, short events, int64_t deadline) {
    while (true) {
        // The remaining time is recomputed on each pass, so retries after EINTR never wait past
        // the deadline; a passed deadline polls once with 0.
        const int wait = deadline < 0 ? -1 : static_cast<int>(std::max<int64_t>(0, deadline - NowMs()));
        pollfd p{fd, events, 0};
        const int r = poll(&p, 1, wait);
        // Any returned event counts, including an error or hang-up; the following send or recv
        // then reports the failure.
        if (r > 0) return true;
        if (r == 0 || errno != EINTR) return false;
    }
}

bool SendAll(int fd, std::span<const uint8_t> bytes, int64_t deadline) {
    size_t sent = 0;
    while (sent < bytes.size()) {
        if (!WaitFor(fd, POLLOUT, deadline)) return false;
        // With MSG_NOSIGNAL, a peer that has closed gives an error return instead of a SIGPIPE.
        const ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        sent += static_cast<size_t>(n);
    }
    return true;
}

// Closes its descriptor on scope exit; setting Value to -1 hands ownership elsewhere.
struct Fd {
    int Value = -1;
    ~Fd() {
        if (Value >= 0) close(Value);
    }
};

}  // namespace

std::vector<int32_t> SampleDeviations(std::span<const uint16_t> samples) {
    if (samples.empty()) return {};
    uint64_t sum = 0;
    for (uint16_t s : samples) sum += s;
    // Integer mean, truncated: samples 10, 11 and 13 sum to 34, mean 11, deviations -1, 0, 2.
    const auto mean = static_cast<int32_t>(sum / samples.size());
    std::vector<int32_t> deviations;
    deviations.reserve(samples.size());
    for (uint16_t s : samples) deviations.push_back(static_cast<int32_t>(s) - mean);
    return deviations;
}

std::vector<uint8_t> EncodeCompanionMessage(std::span<const int32_t> deviations) {
    std::vector<uint8_t> message;
    message.reserve(4 + 4 * deviations.size());
    auto add = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) message.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    // The head is the payload size in bytes, not the count: 3 deviations give a head of 12, then
    // 12 bytes, 16 in all.
    add(static_cast<uint32_t>(4 * deviations.size()));
    for (int32_t d : deviations) add(static_cast<uint32_t>(d));
    return message;
}

CompanionMessage DecodeCompanionMessage(std::span<const uint8_t> received) {
    CompanionMessage message;
    // Fewer than 4 bytes, or fewer than the head announces, leave Result as constructed, so a
    // stream reader can decode again with more bytes.
    if (received.size() < 4) return message;
    const uint32_t bytes = LoadU32(received, 0);
    // A byte count that is not a multiple of 4, or exceeds kMaxCompanionSamples values, is Invalid
    // at once without waiting for the body.
    if (bytes % 4 != 0 || bytes / 4 > kMaxCompanionSamples) {
        message.Result = CompanionMessage::Status::Invalid;
        return message;
    }
    if (received.size() < 4 + size_t{bytes}) return message;
    // Bytes beyond the announced count are ignored.
    for (size_t at = 4; at < 4 + size_t{bytes}; at += 4) message.Deviations.push_back(LoadI32(received, at));
    message.Result = CompanionMessage::Status::Complete;
    return message;
}

std::string CompanionMemoLine(CompanionResult result) {
    switch (result) {
        case CompanionResult::NotRunning:
            return "TQ-750没有运行.";
        case CompanionResult::Accepted:
            return "发送成功！";
        case CompanionResult::Refused:
            return "发送失败，可能没有连接TQ-750！";
    }
    return {};
}

CompanionResult HandOffToCompanion(const std::filesystem::path& runtimeFolder,
                                   std::span<const int32_t> deviations, int timeoutMs) {
    // Because the lock is checked first, a leftover socket file without a live companion yields
    // NotRunning rather than a connection attempt.
    if (!CompanionLockHeld(runtimeFolder)) return CompanionResult::NotRunning;
    sockaddr_un address;
    if (!MakeAddress(SocketPath(runtimeFolder), address)) return CompanionResult::NotRunning;
    // Non-blocking, so connect cannot stall past the deadline; poll does the waiting instead.
    Fd socketFd{socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0)};
    if (socketFd.Value < 0) return CompanionResult::NotRunning;
    const int64_t deadline = NowMs() + timeoutMs;
    if (connect(socketFd.Value, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        // An immediate connect error other than in-progress, such as a missing socket file, means
        // NotRunning. A connect that does not finish in time counts as Refused.
        if (errno != EAGAIN && errno != EINPROGRESS) return CompanionResult::NotRunning;
        if (!WaitFor(socketFd.Value, POLLOUT, deadline)) return CompanionResult::Refused;
    }
    if (!SendAll(socketFd.Value, EncodeCompanionMessage(deviations), deadline))
        return CompanionResult::Refused;
    uint8_t answer = 0;
    while (true) {
        if (!WaitFor(socketFd.Value, POLLIN, deadline)) return CompanionResult::Refused;
        const ssize_t n = recv(socketFd.Value, &answer, 1, 0);
        // EAGAIN can appear on this non-blocking socket even after poll; the loop then waits again
        // within the same deadline.
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n != 1) return CompanionResult::Refused;
        // A closed connection or a read error is Refused; any non-zero answer byte is Accepted.
        return answer != 0 ? CompanionResult::Accepted : CompanionResult::Refused;
    }
}

std::unique_ptr<CompanionListener> CompanionListener::Start(const std::filesystem::path& runtimeFolder,
                                                            std::string& error) {
    if (runtimeFolder.empty()) {
        error = "no private runtime folder (set XDG_RUNTIME_DIR)";
        return nullptr;
    }
    // Never through a link: the lock file is this user's own.
    Fd lock{open(LockPath(runtimeFolder).c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600)};
    // The exclusive lock marks this process as the running companion; lockFd_ keeps it held until
    // destruction.
    if (lock.Value < 0 || flock(lock.Value, LOCK_EX | LOCK_NB) != 0) {
        error = "TQ-750 already runs (or its lock file cannot be made)";
        return nullptr;
    }
    sockaddr_un address;
    const std::filesystem::path path = SocketPath(runtimeFolder);
    Fd listener{socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)};
    if (!MakeAddress(path, address) || listener.Value < 0) {
        error = "cannot make the socket " + path.string();
        return nullptr;
    }
    unlink(path.c_str());  // left by a companion that ended without cleaning up; the lock says it is gone
    if (bind(listener.Value, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        listen(listener.Value, 4) != 0) {
        error = "cannot listen on " + path.string() + ": " + std::strerror(errno);
        return nullptr;
    }
    // The socket file gets owner-only permissions, as the lock file does.
    chmod(path.c_str(), 0600);
    auto made = std::unique_ptr<CompanionListener>(new CompanionListener(lock.Value, listener.Value, path));
    // Ownership has moved to the object, so the Fd guards must not close these descriptors.
    lock.Value = listener.Value = -1;
    return made;
}

CompanionListener::CompanionListener(int lockFd, int socketFd, std::filesystem::path socketPath)
    : lockFd_(lockFd), socketFd_(socketFd), socketPath_(std::move(socketPath)) {}

CompanionListener::~CompanionListener() {
    // The socket file is removed before the lock is released. A companion starting afterwards can
    // therefore never have its new socket file deleted by this one.
    unlink(socketPath_.c_str());
    close(socketFd_);
    close(lockFd_);
}

bool CompanionListener::ServeOne(const std::function<bool(const std::vector<int32_t>&)>& accept,
                                 int timeoutMs) {
    const int64_t deadline = timeoutMs < 0 ? -1 : NowMs() + timeoutMs;
    if (!WaitFor(socketFd_, POLLIN, deadline)) return false;
    // Each call accepts at most one peer; its descriptor closes when ServeOne returns.
    Fd peer{accept4(socketFd_, nullptr, nullptr, SOCK_CLOEXEC)};
    if (peer.Value < 0) return false;
    // A peer that stalls is dropped after the hand-off's own time limit.
    const int64_t readDeadline = NowMs() + kCompanionAnswerTimeoutMs;
    std::vector<uint8_t> received;
    CompanionMessage message;
    uint8_t chunk[4096];
    // After each chunk the whole buffer is decoded again. Reading continues until the message is
    // complete or invalid, or the peer stops sending.
    while (message.Result == CompanionMessage::Status::Incomplete) {
        if (!WaitFor(peer.Value, POLLIN, readDeadline)) break;
        const ssize_t n = recv(peer.Value, chunk, sizeof chunk, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        received.insert(received.end(), chunk, chunk + n);
        message = DecodeCompanionMessage(received);
    }
    // accept is called only for a complete message; a timed-out, closed or invalid message is
    // answered 0.
    const uint8_t answer =
        message.Result == CompanionMessage::Status::Complete && accept(message.Deviations) ? 1 : 0;
    // The answer is sent within the same read deadline and a send failure is ignored. The return
    // value is true whenever a peer was served, whatever the answer.
    SendAll(peer.Value, std::span(&answer, 1), readDeadline);
    return true;
}

}  // namespace tq
