#pragma once
// The message grid sgCommandList: the table view over MessageListModel with the designed column
// widths, fonts and cell colours, and its context menu with the two copy commands and the exports.
#include <QStyledItemDelegate>
#include <QTableView>

class QFontMetrics;
class QAction;
class QMenu;

namespace tq {

class MessageListModel;

// A cell's text as drawn in `width` pixels: whole where it fits, otherwise cut at the right with
// "…", so a narrow column never shows a word cut off without a mark (widths stay as designed).
QString CellTextFitting(const QString& text, const QFontMetrics& metrics, int width);

// Paints the cells of columns 1 to 8 as the grid's cell drawing does: the row's font colour, bold
// when selected, columns 4 to 6 right-aligned, the others 2 pixels from the left edge; a text
// wider than its cell ends in "…".
class MessageCellDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
};

class MessageGrid : public QTableView {
    Q_OBJECT
public:
    explicit MessageGrid(QWidget* parent = nullptr);

    MessageListModel* Model() const { return model_; }
    // Grid row r (1 = first packet row) made current without running the click handler; 0 or a
    // row past the end clears the selection.
    void SetCurrentGridRow(int row);
    // The grid's current row: 0 when no packet row is current.
    int CurrentGridRow() const;

    void MenuItem3Click();  // "复制全部内容"
    void GoodCRC1Click();   // "复制有效内容(不含GoodCRC)"
    // Ticks "显示损坏帧" (or clears it) as the user would: ShowDamagedFramesChanged follows a change.
    void SetShowDamagedFramesChecked(bool show);

signals:
    // The user made grid row r current or clicked it (sgCommandListClick).
    void RowClicked(int row);
    // The user double-clicked grid row r (sgCommandListDblClick).
    void RowDoubleClicked(int row);
    // "导出为CSV…" (json false) or "导出为JSON…": the shown capture's messages into a file.
    void ExportRequested(bool json);
    // "导出为pcapng…": the shown capture as a pcapng file for packet analysers.
    // The shown capture, or (everySlot) every slot that holds a capture, into one pcapng file.
    void ExportPcapngRequested(bool everySlot);
    // "显示损坏帧" was switched: the damaged frames' rows are wanted (or no longer).
    void ShowDamagedFramesChanged(bool show);

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    void OnCurrentRowChanged(const QModelIndex& current);
    void OnClicked(const QModelIndex& index);

    MessageListModel* model_ = nullptr;
    QMenu* spSkinPopupMenu1_ = nullptr;
    QAction* miShowDamagedFrames_ = nullptr;
    bool programmaticChange_ = false;
    int rowBeforePress_ = -1;
};

}  // namespace tq
