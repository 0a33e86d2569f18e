#pragma once
// The history (tab "历史记录", lbHistory) and favourites (tab "收藏夹", lbLib) lists: list models
// over the engine's capture lists, owner-drawn entries, a click loads a copy of the entry into the
// capture slots, "全部删除" with its question, the favourites' rename and delete buttons.
#include <QAbstractListModel>
#include <QStyledItemDelegate>
#include <QWidget>

#include <functional>

#include "capture/stored_capture.h"

class QListView;
class QMenu;

namespace tq {

class CaptureList;
class TfmEdit;

enum class CaptureListKind { History, Favourites };

// The entries of a capture list; each row's text is the engine's drawn entry text.
class CaptureListModel : public QAbstractListModel {
    Q_OBJECT
public:
    CaptureListModel(CaptureList& list, CaptureListKind kind, QObject* parent = nullptr);

    CaptureList& List() const { return list_; }

    // The list was changed outside the model (an addition to the history): show what it holds now.
    void Refresh();
    // The list changed anywhere (merged with another copy's file): every row is drawn anew.
    void Reload();
    // Changes made through the model, announced to the views.
    void Remove(int row);
    void RemoveAll();
    void Rename(int row, const QString& name);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

signals:
    // Remove, RemoveAll or Rename changed the list (the file is to follow).
    void ChangedByUser();

private:
    CaptureList& list_;
    CaptureListKind kind_;
    int rows_ = 0;  // the rows the views know
};

// Draws an entry's text 2 pixels right of and below the item's corner, over the item's background.
class CaptureEntryDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
};

// "Are you sure to delete all records?" with Yes, No and Cancel; true for Yes.
bool AskDeleteAll(QWidget* parent);
// DeleteOneQuestion with Yes, No and Cancel; true for Yes.
bool AskDeleteOne(QWidget* parent);

using StoreCaptureFn = std::function<void(const TStoredCapture& capture)>;

class HistoryPanel : public QWidget {
    Q_OBJECT
public:
    HistoryPanel(CaptureList& history, StoreCaptureFn store, QWidget* parent = nullptr);
    CaptureListModel* Model() const { return model_; }
    QListView* ListBox() const { return lbHistory_; }

    void lbHistoryListBoxClick();
    void menuDeleteOneClick();  // "删除": the selected entry
    void menuReturnClick();     // "全部删除"

signals:
    // Every entry of the history into one pcapng file ("全部导出为pcapng…").
    void ExportPcapngRequested();

private:
    CaptureListModel* model_ = nullptr;
    QListView* lbHistory_ = nullptr;
    QMenu* PopupMenu2_ = nullptr;
    StoreCaptureFn store_;
};

class FavouritesPanel : public QWidget {
    Q_OBJECT
public:
    FavouritesPanel(CaptureList& favourites, StoreCaptureFn store, QWidget* parent = nullptr);
    CaptureListModel* Model() const { return model_; }
    QListView* ListBox() const { return lbLib_; }
    TfmEdit* EditDialog() const { return fmEdit_; }

    // An entry was appended to the favourites ("添加到收藏夹(&A)"): the list shows it, scrolled to
    // its end.
    void ShowAddedEntry();

    void lbLibListBoxClick();
    void FlatSpeedButton8Click();   // "重命名"
    void FlatSpeedButton9Click();   // "删    除"
    void FlatSpeedButton10Click();  // "全部删除"
    // The Delete key on the list: asks, then removes the selected entry as "删    除" does.
    void DeleteKeyPressed();

private:
    int SelectedRow() const;

    CaptureListModel* model_ = nullptr;
    QListView* lbLib_ = nullptr;
    TfmEdit* fmEdit_ = nullptr;
    StoreCaptureFn store_;
};

}  // namespace tq
