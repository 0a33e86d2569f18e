#pragma once
// The history (every capture accepted from the instrument, oldest first) and the favourites (named
// captures the user keeps) as data: entries, changed flags, the files History.Dat and Lib.Dat, and
// the texts the two lists draw. The window only shows them and asks its questions.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "capture/capture_record.h"
#include "capture/stored_capture.h"
#include "files/capture_list_file.h"
#include "misc/text.h"

namespace tq {

inline constexpr size_t kHistoryLimit = 1000;
inline constexpr const char* kHistoryFileName = "History.Dat";
inline constexpr const char* kFavouritesFileName = "Lib.Dat";
// Favourite names keep at most this many bytes (GBK: a Chinese character takes two).
inline constexpr size_t kFavouriteNameBytes = 29;
// Asked before "全部删除" of either list; English in every language.
inline constexpr const char* kDeleteAllQuestion = "Are you sure to delete all records?";
// Asked before the Delete key removes the selected favourite (the key is quick to hit by mistake).
std::string DeleteOneQuestion(int language = CurrentLanguage);

class CaptureList {
public:
    size_t Count() const { return entries_.size(); }
    bool Empty() const { return entries_.empty(); }
    const TStoredCapture& operator[](size_t index) const { return entries_[index]; }
    const std::vector<TStoredCapture>& Entries() const { return entries_; }

    // HistoryChanged / FavouritesChanged: set by every change, clear after loading and saving.
    bool Changed() const { return changed_; }

    // Appends a copy; then, while keeping at most keepAtMost entries, removes the oldest one (one
    // entry at most per addition, so a longer list loaded from a file shrinks one by one).
    void Add(const TStoredCapture& capture, size_t keepAtMost = SIZE_MAX);
    bool Remove(size_t index);  // false (and no change) for an index without an entry
    void RemoveAll();
    // Replaces the favourite's name with the first 29 GBK bytes of the UTF-8 text (never half a
    // character). False for an index without an entry.
    bool Rename(size_t index, std::string_view utf8Name);

    // Replaces the entries; Changed() is clear afterwards.
    void Assign(std::vector<TStoredCapture> entries);
    // Replaces the entries with those of a file; Changed() stays clear. A missing file gives an
    // empty list (and true); false when the file exists but cannot be read.
    bool Load(const std::filesystem::path& file);
    // Writes every entry (header, then its raw bytes) in list order; the old file is replaced only
    // once the new one is complete. Clears Changed() on success.
    bool Save(const std::filesystem::path& file);

private:
    std::vector<TStoredCapture> entries_;
    bool changed_ = false;
};

// AddToHistory: a copy of an accepted capture; the oldest entry goes beyond 1,000 entries.
void AddToHistory(CaptureList& history, const TStoredCapture& capture);
// AddToFavourites: cuts the slot's own Name to 29 bytes, then appends a copy of the slot.
void AddToFavourites(CaptureList& favourites, TCaptureRecord& slot);

// LoadHistory / LoadFavourites and SaveHistory / SaveFavourites with the files in dataFolder.
// Saving does nothing (and succeeds) when the list has not changed.
bool LoadHistory(CaptureList& history, const std::filesystem::path& dataFolder);
bool LoadFavourites(CaptureList& favourites, const std::filesystem::path& dataFolder);
bool SaveHistory(CaptureList& history, const std::filesystem::path& dataFolder);
bool SaveFavourites(CaptureList& favourites, const std::filesystem::path& dataFolder);

// The bytes Save writes.
std::vector<uint8_t> CaptureListBytes(const CaptureList& list);

// The drawn texts: "%03d: %02d-%02d %02d:%02d:%02d:%02d   %d" of a history entry, and
// "i: Name" (Name as UTF-8) of a favourite.
std::string HistoryEntryText(size_t index, const TStoredCaptureHeader& header);
std::string FavouriteEntryText(size_t index, const TStoredCaptureHeader& header);

}  // namespace tq
