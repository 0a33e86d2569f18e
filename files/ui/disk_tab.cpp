/*
 * Shows a folder tree over the whole file system and, below it in a splitter, the .pdw files of
 * the folder that is current in the tree. Two read-only file-system models share the work:
 * folders_ lists only directories and drives for the tree, and files_ lists only files and is
 * re-rooted at each folder the tree makes current. A click on a file emits its full path through
 * FileChosen. The panel starts at the home folder.
 */
#include "files/ui/disk_tab.h"

#include <QDir>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QListView>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTreeView>
#include <QVBoxLayout>

namespace tq {

namespace {

constexpr int kFileItemHeight = 18;

class FixedHeightDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Keeps the width the style asks for but gives every row a fixed height of kFileItemHeight
    // pixels.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        return {QStyledItemDelegate::sizeHint(option, index).width(), kFileItemHeight};
    }
};

}  // namespace

DiskTab::DiskTab(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("pnlDisk"));
    folders_ = new QFileSystemModel(this);
    // NoDotAndDotDot keeps "." and ".." out of the tree, so each node is a real subfolder or a
    // drive.
    folders_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    folders_->setReadOnly(true);
    folders_->setRootPath(QDir::rootPath());

    files_ = new QFileSystemModel(this);
    files_->setFilter(QDir::Files);
    // Only names matching *.pdw are listed.
    files_->setNameFilters({QStringLiteral("*.pdw")});
    files_->setNameFilterDisables(false);  // other files are left out, not greyed
    files_->setReadOnly(true);

    auto* split = new QSplitter(Qt::Vertical, this);
    RzDirectoryTree1_ = new QTreeView(split);
    RzDirectoryTree1_->setObjectName(QStringLiteral("RzDirectoryTree1"));
    RzDirectoryTree1_->setModel(folders_);
    RzDirectoryTree1_->setHeaderHidden(true);
    // Only column 0, the name, stays visible; the size, type and date columns are hidden.
    for (int column = 1; column < folders_->columnCount(); ++column) RzDirectoryTree1_->hideColumn(column);
    RzDirectoryTree1_->setRootIndex(folders_->index(QDir::rootPath()));

    FileListBox1_ = new QListView(split);
    FileListBox1_->setObjectName(QStringLiteral("FileListBox1"));
    FileListBox1_->setModel(files_);
    FileListBox1_->setItemDelegate(new FixedHeightDelegate(FileListBox1_));
    // With uniform sizes the view measures one item and reuses that size, which is exact because
    // the delegate fixes the height.
    FileListBox1_->setUniformItemSizes(true);
    split->addWidget(RzDirectoryTree1_);
    split->addWidget(FileListBox1_);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(split);

    // The list follows every change of the current folder, including moves made with the keyboard,
    // not only clicks.
    connect(RzDirectoryTree1_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) { ShowFolder(current); });
    connect(FileListBox1_, &QListView::clicked, this,
            [this](const QModelIndex& index) { emit FileChosen(files_->filePath(index)); });

    SetFolder(QDir::homePath());
}

void DiskTab::SetFolder(const QString& folder) {
    const QModelIndex index = folders_->index(folder);
    // A folder the model cannot index leaves both the tree and the list as they were.
    if (!index.isValid()) return;
    RzDirectoryTree1_->setCurrentIndex(index);
    RzDirectoryTree1_->scrollTo(index);
    ShowFolder(index);
}

QString DiskTab::Folder() const {
    return files_->rootPath();
}

void DiskTab::ShowFolder(const QModelIndex& folder) {
    if (!folder.isValid()) return;
    // setRootPath makes files_ list this folder and returns the folder's index in files_. The list
    // needs that index as its root; an index from folders_ belongs to the other model and would
    // not work.
    FileListBox1_->setRootIndex(files_->setRootPath(folders_->filePath(folder)));
}

}  // namespace tq
