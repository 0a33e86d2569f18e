/*
 * MembersFitWhole decides whether every named member can be inflated whole; a MemberInflater then
 * inflates members into a ring of slots, on worker threads or on the reading thread itself, and
 * hands them out in member order. nextToInflate_ runs ahead of released_, the first member still
 * holding a slot, by at most the slot count, so a slot is reused only after Next has released its
 * member. Reads of the archive are serialised under archiveMutex_; inflating, the checksum and the
 * optional work run outside the state lock.
 */
#include "interchange/member_inflater.h"

#include <libdeflate.h>

#include <memory>

namespace tq {

namespace {

struct DecompressorFree {
    void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
};

bool FitsWhole(const zip_stat_t& stat) {
    constexpr zip_uint64_t kNeeded = ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_CRC |
                                     ZIP_STAT_COMP_METHOD | ZIP_STAT_ENCRYPTION_METHOD | ZIP_STAT_INDEX;
    if ((stat.valid & kNeeded) != kNeeded || stat.encryption_method != ZIP_EM_NONE) return false;
    if (stat.comp_method != ZIP_CM_DEFLATE && stat.comp_method != ZIP_CM_STORE) return false;
    return stat.size <= kMaxWholeMemberBytes && stat.comp_size <= kMaxWholeMemberBytes + (1 << 20);
}

}  // namespace

std::optional<std::vector<ZipMember>> MembersFitWhole(zip_t* archive, const std::vector<std::string>& names) {
    std::vector<ZipMember> members;
    for (const std::string& name : names) {
        zip_stat_t stat;
        if (zip_stat(archive, name.c_str(), 0, &stat) != 0 || !FitsWhole(stat)) return std::nullopt;
        members.push_back(
            {name, stat.index, stat.size, stat.comp_size, stat.crc, stat.comp_method == ZIP_CM_DEFLATE});
    }
    return members;
}

MemberInflater::MemberInflater(zip_t* archive, std::vector<ZipMember> members, int workers, size_t held,
                               MemberWork work)
    : archive_(archive),
      members_(std::move(members)),
      work_(std::move(work)),
      slots_(std::max<size_t>(held, 1)) {
    for (int i = 0; i < std::max(workers, 1); ++i) threads_.emplace_back([this] { Work(); });
}

MemberInflater::~MemberInflater() {
    {
        std::lock_guard lock(mutex_);
        // stopped_ wakes workers waiting for a free slot; a worker in the middle of a member
        // finishes it before it sees the flag and returns, and join waits for that.
        stopped_ = true;
    }
    changed_.notify_all();
    for (std::thread& thread : threads_) thread.join();
}

std::optional<std::span<const uint8_t>> MemberInflater::Next() {
    std::unique_lock lock(mutex_);
    // The member handed out by the last call is released only now, because its bytes stay valid
    // until this call: with nextToHand_ 5 and 3 slots, slot 1 becomes free and a worker may start
    // member 7.
    if (released_ < nextToHand_) {
        slots_[released_ % slots_.size()].Ready = false;
        released_ = nextToHand_;
        changed_.notify_all();
    }
    // Once a member has failed, every later call returns nothing without waiting.
    if (nextToHand_ >= members_.size() || !problem_.empty()) return std::nullopt;
    Slot& slot = slots_[nextToHand_ % slots_.size()];
    // A member no worker has taken yet is inflated here: on a busy machine, waiting for a worker
    // to be woken costs more than the inflating.
    if (nextToInflate_ == nextToHand_) InflateNext(lock, ownCompressed_);
    // This slot still belongs to member nextToHand_: since released_ equals nextToHand_ here,
    // workers start members only up to nextToHand_ + slots - 1, none of which maps to this slot.
    changed_.wait(lock, [&] { return slot.Ready; });
    if (!slot.Problem.empty()) {
        problem_ = slot.Problem;
        return std::nullopt;
    }
    ++nextToHand_;
    return std::span<const uint8_t>(slot.Bytes);
}

// Takes the next member whose slot is free and inflates it.
void MemberInflater::Work() {
    std::vector<uint8_t> compressed;
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] {
            return stopped_ || nextToInflate_ >= members_.size() ||
                   nextToInflate_ < released_ + slots_.size();
        });
        if (stopped_ || nextToInflate_ >= members_.size()) return;
        InflateNext(lock, compressed);
    }
}

// Called with the lock held and the next member's slot free: inflates the member outside the lock
// and marks it ready.
void MemberInflater::InflateNext(std::unique_lock<std::mutex>& lock, std::vector<uint8_t>& compressed) {
    const size_t m = nextToInflate_++;
    Slot& slot = slots_[m % slots_.size()];
    // The slot's old vector is reused as the output, so its capacity carries over and later
    // members rarely allocate.
    std::vector<uint8_t> out = std::move(slot.Bytes);
    lock.unlock();
    std::string problem = Inflate(members_[m], compressed, out);
    if (problem.empty() && work_) problem = work_(m, out);
    lock.lock();
    slot.Bytes = std::move(out);
    slot.Problem = std::move(problem);
    slot.Ready = true;
    changed_.notify_all();
}

std::string MemberInflater::Inflate(const ZipMember& member, std::vector<uint8_t>& compressed,
                                    std::vector<uint8_t>& out) {
    const std::string damaged = "the logic chunk \"" + member.Name + "\" is damaged or cut short";
    // A stored member must have equal sizes, since its bytes are read straight into the output.
    if (!member.Deflated && member.Size != member.CompressedSize) return damaged;
    // A stored member is read straight into its place; a deflated one beside it first.
    std::vector<uint8_t>& stored = member.Deflated ? compressed : out;
    stored.resize(static_cast<size_t>(member.CompressedSize));
    {
        std::lock_guard lock(archiveMutex_);
        std::unique_ptr<zip_file_t, int (*)(zip_file_t*)> file(
            zip_fopen_index(archive_, member.Index, ZIP_FL_COMPRESSED), zip_fclose);
        if (!file) return "cannot read the logic chunk \"" + member.Name + "\"";
        zip_int64_t got = zip_fread(file.get(), stored.data(), stored.size());
        if (got < 0 || static_cast<uint64_t>(got) != member.CompressedSize) return damaged;
    }
    if (member.Deflated) {
        out.resize(static_cast<size_t>(member.Size));
        // One decompressor per member is cheap beside inflating megabytes.
        std::unique_ptr<libdeflate_decompressor, DecompressorFree> inflater(libdeflate_alloc_decompressor());
        if (!inflater) return "out of memory while inflating \"" + member.Name + "\"";
        if (libdeflate_deflate_decompress(inflater.get(), compressed.data(), compressed.size(), out.data(),
                                          out.size(), nullptr) != LIBDEFLATE_SUCCESS) {
            return damaged;
        }
    }
    // The CRC is checked on the final bytes for both methods, so a stored member is verified too.
    if (libdeflate_crc32(0, out.data(), out.size()) != member.Crc) return damaged;
    return {};
}

}  // namespace tq
