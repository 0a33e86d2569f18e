/*
 * Keeps a CaptureList and its file in step. Load reads the file and resets the counters. Add and
 * ListChanged record what the file lacks: unwritten_ is the list's unwritten tail, and rewrite_
 * means the whole list must be written. Flush then either appends that tail or replaces the file,
 * merging first when mergeOnRewrite_ is set. Close flushes and trims the entries the limit let go.
 * Tell reports each notice kind only once.
 */
#include "files/list_store.h"

#include <algorithm>
#include <optional>
#include <span>
#include <utility>

#include "files/capture_file.h"
#include "files/capture_list_file.h"
#include "misc/text.h"

namespace tq {

std::string ListNoticeText(const ListNotice& notice) {
    switch (notice.Kind) {
        case ListNoticeKind::Unreadable:
            return kFileErrorPrefix + notice.File.string();
        case ListNoticeKind::Damaged:
            return PickText("文件已损坏：", "檔案已損壞：", "The file is damaged: ") + notice.File.string() +
                   "\n" + PickText("原文件保存为：", "原檔案保存為：", "The original is kept as: ") +
                   notice.Kept.string();
        case ListNoticeKind::SaveFailed:
            return std::string(kSaveFailMessage) + "\n" + notice.File.string();
    }
    return {};
}

CaptureListStore::CaptureListStore(CaptureList& list, std::filesystem::path file, size_t keepAtMost,
                                   bool mergeOnRewrite)
    : list_(list), file_(std::move(file)), keepAtMost_(keepAtMost), mergeOnRewrite_(mergeOnRewrite), now_([] {
          return std::time(nullptr);
      }) {}

void CaptureListStore::Load() {
    ListFileContent content = ReadListFile(file_);
    list_.Assign(std::move(content.Entries));
    readable_ = content.Status != ListFileStatus::Unreadable;
    damaged_ = content.Damaged;
    // The loaded entries become the base that the first merge compares against.
    if (mergeOnRewrite_) base_ = MarkList(list_.Entries());
    rewrite_ = false;
    unwritten_ = 0;
    letGo_ = 0;
    if (!readable_) Tell(ListNoticeKind::Unreadable);
}

void CaptureListStore::Add(const TStoredCapture& capture) {
    const size_t before = list_.Count();
    list_.Add(capture, keepAtMost_);
    // An unchanged count means the limit dropped the oldest entry. If every entry was still
    // unwritten, the dropped one never reached the file, so it leaves the unwritten count.
    // Otherwise the file still holds it.
    if (list_.Count() == before) {
        if (unwritten_ == before) {
            // The entry let go never reached the file either.
            --unwritten_;
        } else {
            ++letGo_;
        }
    }
    ++unwritten_;
    Flush();
}

bool CaptureListStore::ListChanged() {
    rewrite_ = true;
    mergedFromElsewhere_ = false;
    Flush();
    // The flag is cleared before Flush, so the value returned reports only this flush's merge.
    return std::exchange(mergedFromElsewhere_, false);
}

void CaptureListStore::Close() {
    Flush();
    // Trimming is only correct when the file holds the list plus the let-go entries. A pending
    // rewrite or append, left by a failed flush, means the file is not in that state.
    if (!readable_ || rewrite_ || unwritten_ > 0 || letGo_ == 0) return;
    if (DropOldestFromListFile(file_, letGo_, keepAtMost_)) letGo_ = 0;
}

std::vector<ListNotice> CaptureListStore::TakeNotices() {
    return std::exchange(notices_, {});
}

void CaptureListStore::Flush() {
    if (!readable_ || (!rewrite_ && unwritten_ == 0)) return;
    // After a damaged load the file is replaced too: appending behind the damage would lose the
    // new entries to the next reader as well.
    const bool whole = rewrite_ || damaged_;
    // This is captured before KeepDamagedOriginal clears damaged_.
    const bool afterDamage = damaged_;
    if (damaged_ && !KeepDamagedOriginal()) {
        Tell(ListNoticeKind::SaveFailed);
        return;
    }
    bool ok =
        whole ? Rewrite(afterDamage) : AppendToListFile(file_, std::span(list_.Entries()).last(unwritten_));
    if (!ok) {
        Tell(ListNoticeKind::SaveFailed);
        return;
    }
    // After an append the file still holds the entries that were let go, so letGo_ stays as it is.
    if (whole) {
        letGo_ = 0;  // the file now holds exactly the list
        damaged_ = false;
        rewrite_ = false;
    }
    unwritten_ = 0;
}

bool CaptureListStore::Rewrite(bool afterDamage) {
    // After damage the file's entries are not to be trusted: the list replaces them as it is.
    if (!mergeOnRewrite_ || afterDamage) {
        if (!RewriteListFile(file_, list_.Entries())) return false;
        if (mergeOnRewrite_) base_ = MarkList(list_.Entries());
        return true;
    }
    std::optional<std::vector<TStoredCapture>> merged = MergeIntoListFile(file_, base_, list_.Entries());
    if (!merged) return false;
    std::vector<ListMark> marks = MarkList(*merged);
    const std::vector<ListMark> mine = MarkList(list_.Entries());
    // Entries are compared by identity and by name. The list is replaced only when the merge
    // brought changes from the file.
    const bool same =
        marks.size() == mine.size() &&
        std::equal(marks.begin(), marks.end(), mine.begin(), [](const ListMark& a, const ListMark& b) {
            return a.Identity == b.Identity && a.Name == b.Name;
        });
    if (!same) {
        list_.Assign(std::move(*merged));  // as it is on disk now
        mergedFromElsewhere_ = true;
    }
    base_ = std::move(marks);
    return true;
}

bool CaptureListStore::KeepDamagedOriginal() {
    std::error_code error;
    // When the file is missing there is nothing to keep, and the write that follows creates the
    // file anew.
    if (!std::filesystem::exists(file_, error)) {
        damaged_ = false;  // gone meanwhile: nothing to keep
        return true;
    }
    std::optional<std::filesystem::path> kept = KeepDamagedListFile(file_, now_());
    if (!kept) return false;
    damaged_ = false;
    Tell(ListNoticeKind::Damaged, *kept);
    return true;
}

void CaptureListStore::Tell(ListNoticeKind kind, std::filesystem::path kept) {
    // A failure that repeats, such as every flush failing, adds no further notice of that kind.
    if (std::find(told_.begin(), told_.end(), kind) != told_.end()) return;
    told_.push_back(kind);
    notices_.push_back({kind, file_, std::move(kept)});
}

}  // namespace tq
