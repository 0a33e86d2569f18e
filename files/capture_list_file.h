#pragma once
// History.Dat and Lib.Dat on disk: 312-byte headers each followed by RawLength raw bytes, nothing
// else. Reading goes record by record straight into the entries, so a full history needs little
// more memory than its entries. Writing appends (history) or replaces the file as a whole; a list
// file that is a symbolic link keeps being the link, and its target is what changes. Copies of the
// program on the same folder take turns through a lock on the target's folder.
#include <array>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

#include "capture/stored_capture.h"
#include "files/list_merge.h"

namespace tq {

enum class ListFileStatus {
    Missing,     // no such file: the list starts empty
    Read,        // read (perhaps with damage, see Damaged)
    Unreadable,  // exists but cannot be read: not a regular file, no permission, an I/O error,
                 // not enough memory
};

struct ListFileContent {
    ListFileStatus Status = ListFileStatus::Missing;
    std::vector<TStoredCapture> Entries;
    // Bytes the records do not account for: a negative or too large RawLength, or a record cut
    // off by the end of the file. What comes after such a place is lost to the reader.
    bool Damaged = false;
};

// The record rules: a stored RawLength above 400,000 is read as 400,000; a record cut off by the
// end is dropped and ends the list; a record with a negative RawLength is dropped and reading goes
// on after its header.
ListFileContent ReadListFile(const std::filesystem::path& file);
std::vector<TStoredCapture> ParseCaptureList(std::span<const uint8_t> file, bool* damaged = nullptr);

// An entry's header as the file keeps it: RawLength is the number of raw bytes that follow.
std::array<uint8_t, kHeaderSize> ListRecordHeader(const TStoredCapture& entry);

// Appends the entries to the end of the file (created when missing). On failure the file is cut
// back to what it held before.
bool AppendToListFile(const std::filesystem::path& file, std::span<const TStoredCapture> entries);
// Replaces the file with exactly these entries, only once the new content is complete on disk.
bool RewriteListFile(const std::filesystem::path& file, std::span<const TStoredCapture> entries);
// Replaces the file with the merge of what it holds now and this copy's entries (MergeLists, with
// `base` what the file held when this copy last read or wrote it), read and written under the
// folder's write lock so that no other copy writes in between. A missing file takes `mine` as it
// is. Returns the entries written, or nothing when the file could not be read or written.
std::optional<std::vector<TStoredCapture>> MergeIntoListFile(const std::filesystem::path& file,
                                                             const std::vector<ListMark>& base,
                                                             const std::vector<TStoredCapture>& mine);
// Removes the oldest entries the file holds beyond keepAtMost, but no more than atMost of them.
// The other records stay byte for byte.
bool DropOldestFromListFile(const std::filesystem::path& file, size_t atMost, size_t keepAtMost);

// Keeps the file as it is under the name "<file>.damaged-YYYYMMDD-HHMMSS" (local time) beside it
// (beside a link's target). Returns that name, or nothing when it could not be kept.
std::optional<std::filesystem::path> KeepDamagedListFile(const std::filesystem::path& file, std::time_t now);

}  // namespace tq
