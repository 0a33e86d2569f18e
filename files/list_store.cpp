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

CaptureListStore::CaptureListStore(CaptureList& list, std::filesystem::path file, size_t keepAtMost)
    : list_(list), file_(std::move(file)), keepAtMost_(keepAtMost), now_([] { return std::time(nullptr); }) {}

void CaptureListStore::Load() {
    ListFileContent content = ReadListFile(file_);
    list_.Assign(std::move(content.Entries));
    readable_ = content.Status != ListFileStatus::Unreadable;
    damaged_ = content.Damaged;
    rewrite_ = false;
    unwritten_ = 0;
    letGo_ = 0;
    if (!readable_) Tell(ListNoticeKind::Unreadable);
}

void CaptureListStore::Add(const TStoredCapture& capture) {
    const size_t before = list_.Count();
    list_.Add(capture, keepAtMost_);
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

void CaptureListStore::ListChanged() {
    rewrite_ = true;
    Flush();
}

void CaptureListStore::Close() {
    Flush();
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
    if (damaged_ && !KeepDamagedOriginal()) {
        Tell(ListNoticeKind::SaveFailed);
        return;
    }
    bool ok = whole ? RewriteListFile(file_, list_.Entries())
                    : AppendToListFile(file_, std::span(list_.Entries()).last(unwritten_));
    if (!ok) {
        Tell(ListNoticeKind::SaveFailed);
        return;
    }
    if (whole) {
        letGo_ = 0;  // the file now holds exactly the list
        damaged_ = false;
        rewrite_ = false;
    }
    unwritten_ = 0;
}

bool CaptureListStore::KeepDamagedOriginal() {
    std::error_code error;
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
    if (std::find(told_.begin(), told_.end(), kind) != told_.end()) return;
    told_.push_back(kind);
    notices_.push_back({kind, file_, std::move(kept)});
}

}  // namespace tq
