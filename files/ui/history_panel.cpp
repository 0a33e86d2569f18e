/*
 * Shows two capture lists, history and favourites, as list views over one shared model type.
 * Clicks, menu items, buttons and the Delete key become changes to the underlying CaptureList.
 * CaptureListModel keeps its own row count in rows_ and notifies views of every change it makes
 * itself; a change made to the list elsewhere shows only after Refresh or Reload. A click on an
 * entry passes a copy of that capture to the store callback, and every removal or rename emits
 * ChangedByUser. CaptureEntryDelegate draws each entry's text itself on top of the style's item
 * background.
 */
#include "files/ui/history_panel.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

#include "files/capture_list.h"
#include "files/ui/edit_dialog.h"
#include "misc/text.h"

namespace tq {

namespace {

QListView* MakeListBox(const char* name, CaptureListModel* model, QWidget* parent) {
    auto* list = new QListView(parent);
    list->setObjectName(QString::fromLatin1(name));
    list->setModel(model);
    list->setItemDelegate(new CaptureEntryDelegate(list));
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    // Entries are never edited in place; renaming goes through the favourites' dialog instead.
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setUniformItemSizes(true);
    return list;
}

}  // namespace

// ---- CaptureListModel

CaptureListModel::CaptureListModel(CaptureList& list, CaptureListKind kind, QObject* parent)
    : QAbstractListModel(parent), list_(list), kind_(kind), rows_(static_cast<int>(list.Count())) {}

// Compares the list's count with rows_. Exactly one more row means an append: for example, rows_ 5
// and a count of 6 inserts only row 5, which keeps the selection and scroll position. Any other
// difference, such as a removal or several appends, resets the whole model.
void CaptureListModel::Refresh() {
    const int count = static_cast<int>(list_.Count());
    if (count == rows_ + 1 && count > 0) {
        // One entry was appended and none removed: the rows before it are unchanged.
        beginInsertRows({}, rows_, rows_);
        rows_ = count;
        endInsertRows();
        return;
    }
    beginResetModel();
    rows_ = count;
    endResetModel();
}

void CaptureListModel::Reload() {
    beginResetModel();
    rows_ = static_cast<int>(list_.Count());
    endResetModel();
}

// Out-of-range rows are ignored, including the -1 that means no selection.
void CaptureListModel::Remove(int row) {
    if (row < 0 || row >= rows_) return;
    // The entries after it move up, and with them the numbers they are drawn with.
    beginResetModel();
    list_.Remove(static_cast<size_t>(row));
    rows_ = static_cast<int>(list_.Count());
    endResetModel();
    emit ChangedByUser();
}

void CaptureListModel::RemoveAll() {
    beginResetModel();
    list_.RemoveAll();
    rows_ = 0;
    endResetModel();
    emit ChangedByUser();
}

void CaptureListModel::Rename(int row, const QString& name) {
    if (row < 0 || row >= rows_) return;
    list_.Rename(static_cast<size_t>(row), name.toStdString());
    // Only this row's text changes, so the other rows keep their numbers and only it is redrawn.
    emit dataChanged(index(row), index(row));
    emit ChangedByUser();
}

int CaptureListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : rows_;
}

QVariant CaptureListModel::data(const QModelIndex& index, int role) const {
    // Invalid indexes, child indexes and any role other than display give an empty value, so the
    // model supplies only the text.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) return {};
    if (role != Qt::DisplayRole) return {};
    const size_t row = static_cast<size_t>(index.row());
    const TStoredCaptureHeader& header = list_[row].Header;
    // Both texts take the row, so an entry's number follows its current position in the list.
    return QString::fromStdString(kind_ == CaptureListKind::History ? HistoryEntryText(row, header)
                                                                    : FavouriteEntryText(row, header));
}

// ---- CaptureEntryDelegate

void CaptureEntryDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const {
    QStyleOptionViewItem background = option;
    initStyleOption(&background, index);
    // The style draws the background, selection and focus with the text cleared. The text is then
    // drawn here with a 2-pixel inset, in the highlighted colour when the row is selected.
    background.text.clear();
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &background, painter, widget);

    painter->save();
    const bool selected = option.state.testFlag(QStyle::State_Selected);
    painter->setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
    painter->setFont(option.font);
    painter->drawText(option.rect.adjusted(2, 2, 0, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                      index.data(Qt::DisplayRole).toString());
    painter->restore();
}

bool AskDeleteAll(QWidget* parent) {
    // No is the default button. Only Yes deletes; No, Cancel and closing the box all keep the
    // entries.
    const QMessageBox::StandardButton answer = QMessageBox::question(
        parent, QApplication::applicationDisplayName(), QString::fromUtf8(kDeleteAllQuestion),
        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::No);
    return answer == QMessageBox::Yes;
}

// ---- HistoryPanel

HistoryPanel::HistoryPanel(CaptureList& history, StoreCaptureFn store, QWidget* parent)
    : QWidget(parent), store_(std::move(store)) {
    setObjectName(QStringLiteral("pnlHistory"));
    model_ = new CaptureListModel(history, CaptureListKind::History, this);
    lbHistory_ = MakeListBox("lbHistory", model_, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(lbHistory_);

    PopupMenu2_ = new QMenu(this);
    PopupMenu2_->setObjectName(QStringLiteral("PopupMenu2"));
    // The selected entry, then all of them.
    QAction* deleteOne = PopupMenu2_->addAction(QStringLiteral("删除"));
    deleteOne->setObjectName(QStringLiteral("menuDeleteOne"));
    connect(deleteOne, &QAction::triggered, this, &HistoryPanel::menuDeleteOneClick);
    QAction* deleteAll = PopupMenu2_->addAction(QStringLiteral("全部删除"));
    deleteAll->setObjectName(QStringLiteral("menuReturn"));
    connect(deleteAll, &QAction::triggered, this, &HistoryPanel::menuReturnClick);
    PopupMenu2_->addSeparator();
    QAction* exportAll = PopupMenu2_->addAction(QString::fromStdString(
        PickText("全部导出为pcapng…", "全部匯出為pcapng…", "Export all as pcapng...")));
    exportAll->setObjectName(QStringLiteral("menuExportPcapng"));
    // An empty history requests no export.
    connect(exportAll, &QAction::triggered, this, [this] {
        if (model_->rowCount() > 0) emit ExportPcapngRequested();
    });
    lbHistory_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(lbHistory_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMenu2_->popup(lbHistory_->viewport()->mapToGlobal(at)); });
    connect(lbHistory_, &QListView::clicked, this, &HistoryPanel::lbHistoryListBoxClick);
}

void HistoryPanel::lbHistoryListBoxClick() {
    const QModelIndex current = lbHistory_->currentIndex();
    if (!current.isValid()) return;
    // A copy goes into the slots; the entry stays where it is.
    const TStoredCapture capture = model_->List()[static_cast<size_t>(current.row())];
    store_(capture);
}

void HistoryPanel::menuDeleteOneClick() {
    const QModelIndex current = lbHistory_->currentIndex();
    // Only an entry that is both current and selected is removed, so a current row whose selection
    // was cleared stays.
    if (current.isValid() && lbHistory_->selectionModel()->isSelected(current)) model_->Remove(current.row());
}

void HistoryPanel::menuReturnClick() {
    if (AskDeleteAll(window())) model_->RemoveAll();
}

// ---- FavouritesPanel

FavouritesPanel::FavouritesPanel(CaptureList& favourites, StoreCaptureFn store, QWidget* parent)
    : QWidget(parent), store_(std::move(store)) {
    setObjectName(QStringLiteral("pnlFavourites"));
    model_ = new CaptureListModel(favourites, CaptureListKind::Favourites, this);
    lbLib_ = MakeListBox("lbLib", model_, this);
    fmEdit_ = new TfmEdit(this);

    auto* buttons = new QVBoxLayout();
    struct Button {
        const char* Name;
        const char* Caption;
        void (FavouritesPanel::*Click)();
    };
    // Each button is built from a name, a caption and a member function, and its clicks go
    // straight to that member.
    for (const Button& b :
         {Button{"FlatSpeedButton8", "重命名", &FavouritesPanel::FlatSpeedButton8Click},
          Button{"FlatSpeedButton9", "删    除", &FavouritesPanel::FlatSpeedButton9Click},
          Button{"FlatSpeedButton10", "全部删除", &FavouritesPanel::FlatSpeedButton10Click}}) {
        auto* button = new QPushButton(QString::fromUtf8(b.Caption), this);
        button->setObjectName(QString::fromLatin1(b.Name));
        connect(button, &QPushButton::clicked, this, b.Click);
        buttons->addWidget(button);
    }
    buttons->addStretch(1);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(lbLib_, 1);
    row->addLayout(buttons);
    connect(lbLib_, &QListView::clicked, this, &FavouritesPanel::lbLibListBoxClick);
    // The shortcut is widget-scoped, so the Delete key acts only while the favourites list has
    // focus.
    auto* deleteKey = new QShortcut(QKeySequence::Delete, lbLib_, nullptr, nullptr, Qt::WidgetShortcut);
    connect(deleteKey, &QShortcut::activated, this, &FavouritesPanel::DeleteKeyPressed);
}

bool AskDeleteOne(QWidget* parent) {
    const QMessageBox::StandardButton answer = QMessageBox::question(
        parent, QApplication::applicationDisplayName(), QString::fromStdString(DeleteOneQuestion()),
        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::No);
    return answer == QMessageBox::Yes;
}

void FavouritesPanel::DeleteKeyPressed() {
    // The key asks before deleting, while the delete button removes the selected entry without
    // asking.
    if (SelectedRow() >= 0 && AskDeleteOne(window())) FlatSpeedButton9Click();
}

int FavouritesPanel::SelectedRow() const {
    const QModelIndex current = lbLib_->currentIndex();
    // Returns -1 when no row is current or the current row is not selected; the click, rename and
    // delete actions rely on this.
    if (!current.isValid() || !lbLib_->selectionModel()->isSelected(current)) return -1;
    return current.row();
}

void FavouritesPanel::ShowAddedEntry() {
    model_->Refresh();
    // New entries are appended at the end, so scrolling to the bottom brings the added one into
    // view.
    lbLib_->scrollToBottom();
}

void FavouritesPanel::lbLibListBoxClick() {
    const int row = SelectedRow();
    if (row < 0) return;
    const TStoredCapture capture = model_->List()[static_cast<size_t>(row)];
    store_(capture);
}

void FavouritesPanel::FlatSpeedButton8Click() {
    const int row = SelectedRow();
    if (row < 0) return;
    // The dialog is filled with the entry's current name; if it is cancelled, nothing changes.
    fmEdit_->Edit1()->setText(
        QString::fromStdString(NameUtf8(model_->List()[static_cast<size_t>(row)].Header)));
    if (fmEdit_->exec() == QDialog::Accepted) model_->Rename(row, fmEdit_->Edit1()->text());
}

void FavouritesPanel::FlatSpeedButton9Click() {
    // With no selection, SelectedRow gives -1, which Remove ignores.
    model_->Remove(SelectedRow());
}

void FavouritesPanel::FlatSpeedButton10Click() {
    if (AskDeleteAll(window())) model_->RemoveAll();
}

}  // namespace tq
