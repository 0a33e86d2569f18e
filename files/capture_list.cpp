/*
 * Holds the history and favourites lists in memory. Every change goes through CaptureList, which
 * stores copies of captures and sets the changed flag. SaveHistory and SaveFavourites check that
 * flag before rewriting the file through RewriteListFile. Names are GBK bytes in the header's Name
 * field, cut on a character boundary to at most 29 bytes both when a slot becomes a favourite and
 * on rename. The file also formats the rows the two lists draw.
 */
#include "files/capture_list.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "misc/text.h"

namespace tq {

namespace {

// The longest prefix of GBK text within limit bytes that does not end in the middle of a
// double-byte character (lead bytes 0x81..0xFE).
size_t GbkPrefixLength(const char* text, size_t length, size_t limit) {
    // Example with limit 29: 28 single bytes followed by lead byte 0xB0 stop at 28, because the
    // pair would need bytes 28 and 29. A lead byte as the last byte of the text counts two, which
    // the final min caps back to length.
    size_t pos = 0;
    while (pos < length && pos < limit) {
        auto byte = static_cast<uint8_t>(text[pos]);
        size_t width = (byte >= 0x81 && byte <= 0xFE) ? 2 : 1;
        if (pos + width > limit) break;
        pos += width;
    }
    return std::min(pos, length);
}

// Byte 29 of Name becomes NUL, so the name keeps at most 29 bytes; a double-byte character that
// would lose its second half there goes as a whole.
void CutFavouriteName(TStoredCaptureHeader& header) {
    // strnlen stops at kNameSize, so a Name without a NUL is measured to the end of the field.
    size_t length = strnlen(header.Name, kNameSize);
    size_t keep = GbkPrefixLength(header.Name, length, kFavouriteNameBytes);
    // Zeroes from keep through byte 29 (30 - keep bytes); bytes after 29 are left as they were.
    // With keep 28, bytes 28 and 29 become NUL.
    std::memset(header.Name + keep, 0, kFavouriteNameBytes + 1 - keep);
}

// RawLength is taken from raw's size, so the copy's header and data agree even when the source
// header said otherwise.
TStoredCapture CopyOf(const TStoredCaptureHeader& header, std::span<const uint8_t> raw) {
    TStoredCapture copy;
    copy.Header = header;
    copy.RawData.assign(raw.begin(), raw.end());
    copy.Header.RawLength = static_cast<int32_t>(raw.size());
    return copy;
}

}  // namespace

std::string DeleteOneQuestion(int language) {
    return PickText("确定要删除这条记录吗?", "確定要刪除這條記錄嗎?", "Are you sure to delete this record?",
                    language);
}

void CaptureList::Add(const TStoredCapture& capture, size_t keepAtMost) {
    entries_.push_back(CopyOf(capture.Header, capture.RawData));
    // At most one entry goes per call: 1005 loaded entries with a limit of 1000 become 1006 and
    // then 1005.
    if (entries_.size() > keepAtMost) entries_.erase(entries_.begin());
    changed_ = true;
}

bool CaptureList::Remove(size_t index) {
    if (index >= entries_.size()) return false;
    entries_.erase(entries_.begin() + static_cast<ptrdiff_t>(index));
    changed_ = true;
    return true;
}

void CaptureList::RemoveAll() {
    entries_.clear();
    changed_ = true;
}

bool CaptureList::Rename(size_t index, std::string_view utf8Name) {
    if (index >= entries_.size()) return false;
    std::string gbk = Utf8ToGbk(utf8Name);
    // Measuring to the first NUL lets an embedded NUL end the name early.
    size_t length = strnlen(gbk.c_str(), gbk.size());
    size_t keep = GbkPrefixLength(gbk.data(), length, kFavouriteNameBytes);
    // Only the first 30 bytes of Name are rewritten; byte 29 always ends the name.
    char* name = entries_[index].Header.Name;
    // Bytes of the old name beyond byte 29 stay in place; only the NUL at or before byte 29 hides
    // them.
    std::memset(name, 0, kFavouriteNameBytes + 1);
    std::memcpy(name, gbk.data(), keep);
    changed_ = true;
    return true;
}

void CaptureList::Assign(std::vector<TStoredCapture> entries) {
    entries_ = std::move(entries);
    changed_ = false;
}

bool CaptureList::Load(const std::filesystem::path& file) {
    ListFileContent content = ReadListFile(file);
    Assign(std::move(content.Entries));
    // Entries read from a damaged file are kept; only Unreadable gives false, and then the list is
    // empty.
    return content.Status != ListFileStatus::Unreadable;
}

bool CaptureList::Save(const std::filesystem::path& file) {
    // On failure changed_ stays set, so the next save tries again.
    if (!RewriteListFile(file, entries_)) return false;
    changed_ = false;
    return true;
}

void AddToHistory(CaptureList& history, const TStoredCapture& capture) {
    history.Add(capture, kHistoryLimit);
}

void AddToFavourites(CaptureList& favourites, TCaptureRecord& slot) {
    // The slot itself is cut, so its own name changes too, not only the stored copy.
    CutFavouriteName(slot.Header);
    favourites.Add(CopyOf(slot.Header, slot.RawData));
}

bool LoadHistory(CaptureList& history, const std::filesystem::path& dataFolder) {
    return history.Load(dataFolder / kHistoryFileName);
}

bool LoadFavourites(CaptureList& favourites, const std::filesystem::path& dataFolder) {
    return favourites.Load(dataFolder / kFavouritesFileName);
}

bool SaveHistory(CaptureList& history, const std::filesystem::path& dataFolder) {
    // An unchanged list writes nothing and reports success.
    return !history.Changed() || history.Save(dataFolder / kHistoryFileName);
}

bool SaveFavourites(CaptureList& favourites, const std::filesystem::path& dataFolder) {
    return !favourites.Changed() || favourites.Save(dataFolder / kFavouritesFileName);
}

// Each entry uses ListRecordHeader, whose RawLength comes from the data size, followed by its raw
// bytes: the same layout WriteEntries produces.
std::vector<uint8_t> CaptureListBytes(const CaptureList& list) {
    std::vector<uint8_t> bytes;
    for (const TStoredCapture& entry : list.Entries()) {
        auto headerBytes = ListRecordHeader(entry);
        bytes.insert(bytes.end(), headerBytes.begin(), headerBytes.end());
        bytes.insert(bytes.end(), entry.RawData.begin(), entry.RawData.end());
    }
    return bytes;
}

std::string HistoryEntryText(size_t index, const TStoredCaptureHeader& header) {
    char text[96];
    // Example: index 7, 03-15 09:05:02:40 and 1234 raw bytes give "007: 03-15 09:05:02:40   1234";
    // snprintf cuts anything past the 96-byte buffer.
    std::snprintf(text, sizeof text, "%03d: %02d-%02d %02d:%02d:%02d:%02d   %d", static_cast<int>(index),
                  header.Month, header.Day, header.Hour, header.Minute, header.Second, header.Hundredths,
                  header.RawLength);
    return text;
}

std::string FavouriteEntryText(size_t index, const TStoredCaptureHeader& header) {
    return std::to_string(index) + ": " + NameUtf8(header);
}

}  // namespace tq
