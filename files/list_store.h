#pragma once
// Keeps a capture list and its file in step while the program runs, so that the file is the
// record: a capture accepted into the history is appended as it arrives; a change of the
// favourites, or a delete in the history, replaces the file at once; the close only removes the
// history entries the 1,000-entry limit let go. A second copy of the program on the same folder
// appends its own captures to the same file, and neither copy loses the other's.
//
// What goes wrong is told once per run and list (TakeNotices): a file that cannot be read is never
// written over in that run; a damaged file is kept beside the new one before the first write; a
// failed write keeps the entries in memory, and the next change or the close tries again.
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "capture/stored_capture.h"
#include "files/capture_list.h"

namespace tq {

enum class ListNoticeKind {
    Unreadable,  // the file exists but could not be read: it is left alone this run
    Damaged,     // the file was damaged; Kept names the original, kept beside it
    SaveFailed,  // writing failed; the entries stay in memory
};

struct ListNotice {
    ListNoticeKind Kind;
    std::filesystem::path File;  // the list file
    std::filesystem::path Kept;  // Damaged: where the original is
};

// The text the user is shown for a notice.
std::string ListNoticeText(const ListNotice& notice);

class CaptureListStore {
public:
    // keepAtMost: the history's 1,000; SIZE_MAX for the favourites. mergeOnRewrite: a rewrite
    // first merges what another copy wrote into the file meanwhile (MergeIntoListFile), and the
    // list then holds the merged entries (the favourites).
    CaptureListStore(CaptureList& list, std::filesystem::path file, size_t keepAtMost = SIZE_MAX,
                     bool mergeOnRewrite = false);

    CaptureList& List() const { return list_; }
    const std::filesystem::path& File() const { return file_; }

    // LoadHistory / LoadFavourites: replaces the list with the file's entries.
    void Load();
    // AddToHistory: appends to the list (the oldest entry goes beyond the limit) and to the file.
    void Add(const TStoredCapture& capture);
    // The list was changed in another way (a favourite added, renamed or deleted, the history
    // cleared): the file is replaced with what the list holds (merged, see mergeOnRewrite). True
    // when the merge changed the list beyond this change (views of it must be redrawn whole).
    bool ListChanged();
    // At close: what is still unwritten is tried once more; the history file loses the oldest
    // entries this run let go beyond the limit.
    void Close();

    // What the user has to be told since the last call; each kind at most once per run.
    std::vector<ListNotice> TakeNotices();

    // Clock for the name of a kept damaged file (tests set it).
    void SetClock(std::function<std::time_t()> now) { now_ = std::move(now); }

private:
    void Flush();
    bool Rewrite(bool afterDamage);
    bool KeepDamagedOriginal();
    void Tell(ListNoticeKind kind, std::filesystem::path kept = {});

    CaptureList& list_;
    std::filesystem::path file_;
    size_t keepAtMost_;
    bool mergeOnRewrite_;
    std::vector<ListMark> base_;  // what the file held when last read or written (mergeOnRewrite)
    bool mergedFromElsewhere_ = false;
    bool readable_ = true;  // false: the file is never written this run
    bool damaged_ = false;  // the original is kept before the first write
    bool rewrite_ = false;  // the file must be replaced with the whole list
    size_t unwritten_ = 0;  // entries at the list's end not yet appended to the file
    size_t letGo_ = 0;      // entries the limit removed from the list, still in the file
    std::vector<ListNotice> notices_;
    std::vector<ListNoticeKind> told_;
    std::function<std::time_t()> now_;
};

}  // namespace tq
