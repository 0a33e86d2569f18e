#pragma once
// The "磁盘" tab: a folder tree (RzDirectoryTree1) bound to a list of the chosen folder's capture
// files (FileListBox1, mask *.pdw, item height 18). A click on a file opens it.
#include <QWidget>

class QFileSystemModel;
class QListView;
class QModelIndex;
class QTreeView;

namespace tq {

class DiskTab : public QWidget {
    Q_OBJECT
public:
    explicit DiskTab(QWidget* parent = nullptr);

    // Chooses a folder in the tree; the list shows its capture files.
    void SetFolder(const QString& folder);
    QString Folder() const;

    QTreeView* DirectoryTree() const { return RzDirectoryTree1_; }
    QListView* FileList() const { return FileListBox1_; }
    QFileSystemModel* FileModel() const { return files_; }

signals:
    // FileListBox1Click: the full path of the clicked file.
    void FileChosen(const QString& path);

private:
    void ShowFolder(const QModelIndex& folder);

    QFileSystemModel* folders_ = nullptr;
    QFileSystemModel* files_ = nullptr;
    QTreeView* RzDirectoryTree1_ = nullptr;
    QListView* FileListBox1_ = nullptr;
};

}  // namespace tq
