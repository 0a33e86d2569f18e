// The history and favourites files: interrupted saves cleaned up and the lists loaded at start,
// the files written as the lists change, the history trimmed at close; what went wrong is told
// once the window is up.
#include <QTimer>

#include "app/ui/main_window.h"
#include "misc/ui/skin_message.h"
#include "files/atomic_file.h"
#include "files/ui/history_panel.h"

namespace tq {

void TfmMain::LoadLists() {
    RemoveStaleTemporaries(options_.DataFolder);
    for (const CaptureListStore* store : {&historyStore_, &favouritesStore_}) {
        // A list file linked elsewhere has its temporary files beside its target.
        std::filesystem::path target = FinalTarget(store->File());
        if (target.parent_path() != store->File().parent_path()) {
            RemoveStaleTemporaries(target.parent_path(), target.filename().string());
        }
    }
    historyStore_.Load();
    favouritesStore_.Load();
    // The list views were made before the files were read: they show what the lists hold now.
    historyPanel_->Model()->Refresh();
    favouritesPanel_->Model()->Refresh();
    ShowListNotices();
}

void TfmMain::CloseLists() {
    historyStore_.Close();
    favouritesStore_.Close();
}

void TfmMain::ShowListNotices() {
    for (CaptureListStore* store : {&historyStore_, &favouritesStore_}) {
        for (ListNotice& notice : store->TakeNotices()) listNotices_.push_back(std::move(notice));
    }
    // Shown over the window once it is up, and after the handler that found it has finished.
    if (!firstShown_ || closed_ || listNotices_.empty() || showingNotices_) return;
    showingNotices_ = true;
    QTimer::singleShot(0, this, [this] {
        while (!listNotices_.empty() && !closed_) {
            ListNotice notice = listNotices_.front();
            listNotices_.erase(listNotices_.begin());
            ShowSkinMessage(ListNoticeText(notice), this);
        }
        showingNotices_ = false;
    });
}

}  // namespace tq
