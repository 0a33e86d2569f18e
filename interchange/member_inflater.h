#pragma once
// Inflates the members of a zip archive on worker threads, each member whole and independent of the
// others, and hands them out in archive order. Only a few members are held at a time, so memory is
// bounded by a few members' sizes whatever the archive's length; members too large to hold whole
// are left to a streaming reader (see MembersFitWhole).
#include <zip.h>

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

namespace tq {

// A member that holds more than this is not inflated whole.
inline constexpr uint64_t kMaxWholeMemberBytes = uint64_t{64} << 20;
// Threads that inflate beside the reading one, and members inflated ahead of it at most.
inline constexpr int kInflateThreads = 2;
inline constexpr size_t kHeldMembers = 4;

struct ZipMember {
    std::string Name;
    zip_uint64_t Index = 0;
    uint64_t Size = 0;            // inflated
    uint64_t CompressedSize = 0;  // as stored
    uint32_t Crc = 0;
    bool Deflated = false;  // false: stored as it is
};

// The members, by name, when each of them can be inflated whole here (stored or deflated, not
// encrypted, sizes and checksum known, no larger than kMaxWholeMemberBytes); nothing otherwise.
std::optional<std::vector<ZipMember>> MembersFitWhole(zip_t* archive, const std::vector<std::string>& names);

// Work on a member's bytes done by the thread that inflated it, before the member is handed out, so
// that members are looked through side by side too; returns a problem (empty when all is well).
using MemberWork = std::function<std::string(size_t member, std::span<const uint8_t> bytes)>;

class MemberInflater {
public:
    // The archive is read by the workers (one at a time) until the inflater is destroyed.
    MemberInflater(zip_t* archive, std::vector<ZipMember> members, int workers, size_t held,
                   MemberWork work = {});
    ~MemberInflater();
    MemberInflater(const MemberInflater&) = delete;
    MemberInflater& operator=(const MemberInflater&) = delete;

    // The next member's bytes, valid until the next call; nothing after the last member or at the
    // first member that could not be inflated (Problem() then says why).
    std::optional<std::span<const uint8_t>> Next();
    std::string Problem() const { return problem_; }

private:
    struct Slot {
        std::vector<uint8_t> Bytes;
        bool Ready = false;
        std::string Problem;
    };

    void Work();
    void InflateNext(std::unique_lock<std::mutex>& lock, std::vector<uint8_t>& compressed);
    std::string Inflate(const ZipMember& member, std::vector<uint8_t>& compressed, std::vector<uint8_t>& out);

    zip_t* archive_;
    std::vector<ZipMember> members_;
    MemberWork work_;
    std::mutex archiveMutex_;  // libzip reads one archive on one thread at a time
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Slot> slots_;
    size_t nextToInflate_ = 0;
    size_t nextToHand_ = 0;  // the member the reader gets next
    size_t released_ = 0;    // members before this one no longer hold a slot
    bool stopped_ = false;
    std::string problem_;
    std::vector<uint8_t> ownCompressed_;  // the reading thread's, for the members it inflates itself
    std::vector<std::thread> threads_;
};

}  // namespace tq
