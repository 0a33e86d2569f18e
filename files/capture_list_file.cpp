/*
 * Reads and writes list files, which are a plain run of records: a header whose RawLength tells
 * how many raw bytes follow, then those bytes. ReadListFile streams records through ReadRecords
 * and BufferedFile; ParseCaptureList does the same over bytes in memory. Each change resolves
 * symbolic links with FinalTarget and holds a FolderLock on the target's folder. Under that lock
 * it appends in place, rewrites through AtomicFileWriter, merges, or copies the tail past the
 * oldest entries. KeepDamagedListFile gives a file's bytes a time-stamped second name or copy.
 */
#include "files/capture_list_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <system_error>

#include "files/atomic_file.h"
#include "files/whole_file.h"

namespace tq {

namespace {

// CopyRange moves data in 1 MiB pieces.
constexpr size_t kChunk = 1 << 20;

// Reads the records of a list from take(destination, count), which returns the bytes it gave (fewer
// at the end) or -1 on an error. False on an error.
template <typename Take>
bool ReadRecords(Take&& take, std::vector<TStoredCapture>& entries, bool& damaged) {
    std::array<uint8_t, kHeaderSize> head;
    for (;;) {
        ssize_t got = take(head.data(), head.size());
        if (got < 0) return false;
        // A short header read ends the list. Only 1 to 311 leftover bytes mark the file damaged;
        // an end exactly at a record boundary does not.
        if (got < kHeaderSize) {
            damaged = damaged || got > 0;
            return true;
        }
        TStoredCapture entry;
        entry.Header = HeaderFromBytes(head);
        if (entry.Header.RawLength < 0) {  // no length to skip: the next header follows
            damaged = true;
            continue;
        }
        // Only 400,000 raw bytes are taken, so the bytes past them are read as the next header.
        if (entry.Header.RawLength > kMaxRawLength) damaged = true;
        size_t length = std::min<size_t>(static_cast<size_t>(entry.Header.RawLength), kMaxRawLength);
        entry.RawData.resize(length);
        got = take(entry.RawData.data(), length);
        if (got < 0) return false;
        // A partly present entry is dropped, not kept short.
        if (static_cast<size_t>(got) < length) {  // cut off by the end of the file
            damaged = true;
            return true;
        }
        entry.Header.RawLength = static_cast<int32_t>(length);
        entries.push_back(std::move(entry));
    }
}

// Small reads (headers) come from a buffer; raw data goes straight into its entry.
class BufferedFile {
public:
    explicit BufferedFile(int fd) : fd_(fd), buffer_(std::make_unique_for_overwrite<uint8_t[]>(kBuffer)) {}

    // Example: count 312 with 100 bytes buffered copies those 100, refills up to 64 KiB and hands
    // over the other 212. A request still needing 64 KiB or more after draining the buffer, such
    // as large raw data, is read straight into the destination, and that read's count or -1 is
    // added to what the buffer gave.
    ssize_t operator()(uint8_t* destination, size_t count) {
        size_t done = std::min(count, end_ - pos_);
        if (done > 0) std::memcpy(destination, buffer_.get() + pos_, done);  // an empty entry has no storage
        pos_ += done;
        if (done == count) return static_cast<ssize_t>(done);
        if (count - done >= kBuffer) {
            ssize_t n = ReadUpTo(fd_, destination + done, count - done);
            return n < 0 ? -1 : static_cast<ssize_t>(done) + n;
        }
        ssize_t n = ReadUpTo(fd_, buffer_.get(), kBuffer);
        if (n < 0) return -1;
        pos_ = 0;
        // When the refill gives 0 bytes, more is 0, and the short count tells ReadRecords the file
        // has ended.
        end_ = static_cast<size_t>(n);
        size_t more = std::min(count - done, end_);
        std::memcpy(destination + done, buffer_.get(), more);
        pos_ = more;
        return static_cast<ssize_t>(done + more);
    }

private:
    static constexpr size_t kBuffer = 64 * 1024;
    int fd_;
    std::unique_ptr<uint8_t[]> buffer_;
    size_t pos_ = 0;
    size_t end_ = 0;
};

// Where each whole entry of the file begins, and where the records end.
struct RecordPlaces {
    std::vector<off_t> EntryStarts;
};

// Walks headers with pread using only their lengths and never reads raw data. A negative length
// skips just the header, as ReadRecords does. An entry counts only when its raw bytes end within
// st_size: with a size of 1000, a header at 0 with RawLength 700 reaches 1012 and is not counted.
std::optional<RecordPlaces> FindRecords(int fd) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) return std::nullopt;
    RecordPlaces places;
    std::array<uint8_t, kHeaderSize> head;
    off_t pos = 0;
    for (;;) {
        ssize_t got = ::pread(fd, head.data(), head.size(), pos);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return std::nullopt;
        if (got < kHeaderSize) break;
        TStoredCaptureHeader header = HeaderFromBytes(head);
        off_t start = pos;
        pos += kHeaderSize;
        if (header.RawLength < 0) continue;
        pos += std::min<off_t>(header.RawLength, kMaxRawLength);
        if (pos > info.st_size) break;  // cut off by the end: no entry
        places.EntryStarts.push_back(start);
    }
    return places;
}

// Copies from start to the end of the file, retrying reads interrupted by a signal; the first
// failed read or write stops it with false.
bool CopyRange(int from, off_t start, AtomicFileWriter& to) {
    std::vector<uint8_t> chunk(kChunk);
    for (off_t pos = start;;) {
        ssize_t n = ::pread(from, chunk.data(), chunk.size(), pos);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) return true;
        if (!to.Write(std::span(chunk.data(), static_cast<size_t>(n)))) return false;
        pos += n;
    }
}

}  // namespace

// RawLength comes from the data size, so the header always matches the bytes written after it.
std::array<uint8_t, kHeaderSize> ListRecordHeader(const TStoredCapture& entry) {
    TStoredCaptureHeader header = entry.Header;
    header.RawLength = static_cast<int32_t>(entry.RawData.size());
    return HeaderBytes(header);
}

ListFileContent ReadListFile(const std::filesystem::path& file) {
    ListFileContent content;
    std::error_code error;
    // A file that is surely absent gives an empty list; an error while checking falls through to
    // the open.
    if (!std::filesystem::exists(file, error) && !error) return content;
    // Set before the open, so every early return below reports Unreadable.
    content.Status = ListFileStatus::Unreadable;
    FileDescriptor fd(OpenRegularFile(file));
    if (fd.get() < 0) return content;
    try {
        BufferedFile reader(fd.get());
        // A read error discards every entry read so far.
        if (!ReadRecords(reader, content.Entries, content.Damaged)) {
            content.Entries.clear();
            return content;
        }
    } catch (const std::bad_alloc&) {
        content.Entries = {};
        content.Damaged = false;
        return content;
    }
    content.Status = ListFileStatus::Read;
    return content;
}

std::vector<TStoredCapture> ParseCaptureList(std::span<const uint8_t> file, bool* damaged) {
    std::vector<TStoredCapture> entries;
    bool cut = false;
    size_t pos = 0;
    auto take = [&](uint8_t* destination, size_t count) {
        size_t n = std::min(count, file.size() - pos);
        if (n > 0) std::memcpy(destination, file.data() + pos, n);
        pos += n;
        return static_cast<ssize_t>(n);
    };
    // Taking from memory never fails, so ReadRecords' result is not needed.
    ReadRecords(take, entries, cut);
    if (damaged) *damaged = cut;
    return entries;
}

bool AppendToListFile(const std::filesystem::path& file, std::span<const TStoredCapture> entries) {
    std::filesystem::path target = FinalTarget(file);
    FolderLock lock(target.parent_path());
    // Never a FIFO or a device: O_NONBLOCK keeps the open from waiting, the check refuses it.
    FileDescriptor fd(::open(target.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666));
    struct stat info {};
    if (fd.get() < 0 || ::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
    ::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK);
    bool ok = true;
    for (const TStoredCapture& entry : entries) {
        auto head = ListRecordHeader(entry);
        ok = WriteAll(fd.get(), head.data(), head.size()) &&
             WriteAll(fd.get(), entry.RawData.data(), entry.RawData.size());
        if (!ok) break;
    }
    // Success also needs the appended bytes synced to the disk.
    ok = ok && ::fsync(fd.get()) == 0;
    // Half a record would shift every later one: the file goes back to its earlier end.
    if (!ok && ::ftruncate(fd.get(), info.st_size) == 0) ::fsync(fd.get());
    return ok;
}

namespace {

bool WriteEntries(const std::filesystem::path& target, std::span<const TStoredCapture> entries) {
    AtomicFileWriter writer(target);
    for (const TStoredCapture& entry : entries) {
        // After a failed Write every later call and Commit fail too, so checking Commit alone is
        // enough.
        writer.Write(ListRecordHeader(entry));
        writer.Write(entry.RawData);
    }
    return writer.Commit();
}

}  // namespace

bool RewriteListFile(const std::filesystem::path& file, std::span<const TStoredCapture> entries) {
    std::filesystem::path target = FinalTarget(file);
    FolderLock lock(target.parent_path());
    return WriteEntries(target, entries);
}

std::optional<std::vector<TStoredCapture>> MergeIntoListFile(const std::filesystem::path& file,
                                                             const std::vector<ListMark>& base,
                                                             const std::vector<TStoredCapture>& mine) {
    std::filesystem::path target = FinalTarget(file);
    FolderLock lock(target.parent_path());
    // Reading under the same lock as the write keeps other writers from changing the file in
    // between.
    ListFileContent now = ReadListFile(target);
    if (now.Status == ListFileStatus::Unreadable) return std::nullopt;
    std::vector<TStoredCapture> merged =
        now.Status == ListFileStatus::Missing ? mine : MergeLists(base, mine, std::move(now.Entries));
    if (!WriteEntries(target, merged)) return std::nullopt;
    return merged;
}

bool DropOldestFromListFile(const std::filesystem::path& file, size_t atMost, size_t keepAtMost) {
    std::filesystem::path target = FinalTarget(file);
    FolderLock lock(target.parent_path());
    FileDescriptor fd(OpenRegularFile(target));
    if (fd.get() < 0) return false;
    std::optional<RecordPlaces> places = FindRecords(fd.get());
    if (!places) return false;
    size_t count = places->EntryStarts.size();
    // Example: 1010 whole entries, keepAtMost 1000 and atMost 5 give drop 5, so the copy starts at
    // entry 5. With 998 entries drop is 0 and nothing is written. The copy runs to the end of the
    // file, bytes after the last whole entry included.
    size_t drop = std::min(atMost, count > keepAtMost ? count - keepAtMost : 0);
    if (drop == 0) return true;
    AtomicFileWriter writer(target);
    return CopyRange(fd.get(), places->EntryStarts[drop], writer) && writer.Commit();
}

std::optional<std::filesystem::path> KeepDamagedListFile(const std::filesystem::path& file, std::time_t now) {
    std::filesystem::path target = FinalTarget(file);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[40];
    // The name becomes the file's name plus ".damaged-" and the local date and time as digits.
    std::strftime(stamp, sizeof stamp, ".damaged-%Y%m%d-%H%M%S", &local);
    // A second name for the same bytes costs nothing; where the file system has no such names the
    // bytes are copied.
    std::filesystem::path kept;
    // The first attempt has no suffix and later ones add "-2" through "-99". A taken name moves
    // on; any other link error goes to copying.
    for (int attempt = 1; attempt < 100; ++attempt) {
        kept = target;
        kept += stamp;
        if (attempt > 1) kept += "-" + std::to_string(attempt);
        if (::link(target.c_str(), kept.c_str()) == 0) return kept;
        if (errno != EEXIST) break;
    }
    std::error_code error;
    // Only when all 99 names were taken does the last one exist, and then nothing is kept.
    if (std::filesystem::exists(kept, error)) return std::nullopt;
    FileDescriptor from(OpenRegularFile(target));
    if (from.get() < 0) return std::nullopt;
    AtomicFileWriter writer(kept);
    // The copy is itself written atomically, so a partial copy never appears under the kept name.
    if (!CopyRange(from.get(), 0, writer) || !writer.Commit()) return std::nullopt;
    return kept;
}

}  // namespace tq
