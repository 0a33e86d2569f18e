/*
 * Shows one capture's message rows in a single-selection table whose cells are painted by
 * MessageCellDelegate, and turns the user's row choices and menu picks into signals. Grid rows are
 * numbered from 1 for the first packet row, so every signal and SetCurrentGridRow add or subtract
 * one against the model row. A current-row change made by the user emits RowClicked at once. A
 * click on the row that was already current emits it through OnClicked, using the row remembered
 * in mousePressEvent. SetCurrentGridRow raises programmaticChange_ so that its own move emits
 * nothing. The copy commands read the model's list, while the exports and the damaged-frames
 * switch only emit signals.
 */
#include "pd/ui/message_grid.h"

#include <QAction>
#include <QClipboard>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

#include "misc/text.h"
#include "pd/ui/message_list_model.h"
#include "pd/ui/panel_fonts.h"

namespace tq {

namespace {

// Coloured row texts stay readable on a selected cell: a pale tint of the highlight.
QColor SelectedCellColour(const QPalette& palette) {
    const QColor highlight = palette.color(QPalette::Highlight);
    const QColor base = palette.color(QPalette::Base);
    // Integer blend of 35 % highlight and 65 % base per channel: a highlight of (0, 120, 215) on a
    // white base gives the cell (165, 207, 241).
    auto mix = [](int a, int b) { return (a * 35 + b * 65) / 100; };
    return QColor(mix(highlight.red(), base.red()), mix(highlight.green(), base.green()),
                  mix(highlight.blue(), base.blue()));
}

QFont GridFont() {
    return CambriaFont(15);
}

void PutOnClipboard(const std::string& text) {
    QGuiApplication::clipboard()->setText(QString::fromStdString(text));
}

}  // namespace

QString CellTextFitting(const QString& text, const QFontMetrics& metrics, int width) {
    return metrics.elidedText(text, Qt::ElideRight, width);
}

void MessageCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const {
    // Column 0 is left to the standard drawing, which fits the model returning no foreground
    // colour for it.
    if (index.column() == 0) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    const bool selected = option.state.testFlag(QStyle::State_Selected);
    // Saving first lets restore undo the font, pen and clip set below, so the next cell starts
    // from the view's own painter state.
    painter->save();
    painter->fillRect(option.rect,
                      selected ? SelectedCellColour(option.palette) : option.palette.base().color());
    QFont font = option.font;
    font.setBold(selected);
    painter->setFont(font);
    painter->setPen(index.data(Qt::ForegroundRole).value<QColor>());
    // Clipping to the cell keeps a text from drawing into the neighbouring cell.
    painter->setClipRect(option.rect);
    const QString text = index.data(Qt::DisplayRole).toString();
    const auto alignment = index.data(Qt::TextAlignmentRole).value<Qt::Alignment>();
    // The metrics come from the font as drawn, bold or not, so the ellipsis is placed for the
    // width the text really takes.
    const QFontMetrics metrics(font);
    if (alignment.testFlag(Qt::AlignRight)) {
        painter->drawText(option.rect, Qt::AlignRight | Qt::AlignTop | Qt::TextSingleLine,
                          CellTextFitting(text, metrics, option.rect.width()));
    } else {
        // Left-aligned text starts 2 pixels in, and the width it must fit shrinks by the same 2
        // pixels.
        const QRect textRect = option.rect.adjusted(2, 0, 0, 0);
        painter->drawText(textRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                          CellTextFitting(text, metrics, textRect.width()));
    }
    painter->restore();
}

// The model is created with the grid as its Qt parent, so it is deleted with the grid.
MessageGrid::MessageGrid(QWidget* parent) : QTableView(parent), model_(new MessageListModel(this)) {
    setObjectName(QStringLiteral("sgCommandList"));
    setModel(model_);
    setItemDelegate(new MessageCellDelegate(this));
    setFont(GridFont());
    horizontalHeader()->setFont(GridFont());
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setShowGrid(true);
    setWordWrap(false);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    verticalHeader()->hide();
    // Row height 16 as designed, or the font's own height where the face drawn is taller.
    const int rowHeight = std::max(16, QFontMetrics(GridFont()).height());
    verticalHeader()->setMinimumSectionSize(rowHeight);
    verticalHeader()->setDefaultSectionSize(rowHeight);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setStretchLastSection(false);
    horizontalHeader()->setMinimumSectionSize(8);
    // Each column starts at its designed width from kMessageColumnWidths; the Interactive header
    // lets the user drag the widths afterwards.
    for (int column = 0; column < kMessageColumnCount; ++column)
        setColumnWidth(column, kMessageColumnWidths[static_cast<size_t>(column)]);

    spSkinPopupMenu1_ = new QMenu(this);
    spSkinPopupMenu1_->setObjectName(QStringLiteral("spSkinPopupMenu1"));
    QAction* copyAll = spSkinPopupMenu1_->addAction(QStringLiteral("复制全部内容"));
    copyAll->setObjectName(QStringLiteral("MenuItem3"));
    QAction* copyValid = spSkinPopupMenu1_->addAction(QStringLiteral("复制有效内容(不含GoodCRC)"));
    copyValid->setObjectName(QStringLiteral("GoodCRC1"));
    spSkinPopupMenu1_->addSeparator();
    QAction* exportCsv = spSkinPopupMenu1_->addAction(
        QString::fromStdString(PickText("导出为CSV…", "匯出為CSV…", "Export as CSV...")));
    exportCsv->setObjectName(QStringLiteral("miExportCsv"));
    QAction* exportJson = spSkinPopupMenu1_->addAction(
        QString::fromStdString(PickText("导出为JSON…", "匯出為JSON…", "Export as JSON...")));
    exportJson->setObjectName(QStringLiteral("miExportJson"));
    QAction* exportPcapng = spSkinPopupMenu1_->addAction(
        QString::fromStdString(PickText("导出为pcapng…", "匯出為pcapng…", "Export as pcapng...")));
    exportPcapng->setObjectName(QStringLiteral("miExportPcapng"));
    // Each export action only emits a signal and the grid writes no file; the flag tells the
    // receiver which variant was picked.
    connect(exportPcapng, &QAction::triggered, this, [this] { emit ExportPcapngRequested(false); });
    QAction* exportSlots = spSkinPopupMenu1_->addAction(QString::fromStdString(
        PickText("全部槽位导出为pcapng…", "全部槽位匯出為pcapng…", "Export every slot as pcapng...")));
    exportSlots->setObjectName(QStringLiteral("miExportSlotsPcapng"));
    connect(exportSlots, &QAction::triggered, this, [this] { emit ExportPcapngRequested(true); });
    spSkinPopupMenu1_->addSeparator();
    // Off by default: the list shows the messages as designed unless the user asks for more.
    QAction* showDamaged = miShowDamagedFrames_ = spSkinPopupMenu1_->addAction(
        QString::fromStdString(PickText("显示损坏帧", "顯示損壞幀", "Show damaged frames")));
    showDamaged->setObjectName(QStringLiteral("miShowDamagedFrames"));
    showDamaged->setCheckable(true);
    // Tied to toggled, so a change made through SetShowDamagedFramesChecked emits
    // ShowDamagedFramesChanged just as a click does, while setting the state it already has emits
    // nothing.
    connect(showDamaged, &QAction::toggled, this, &MessageGrid::ShowDamagedFramesChanged);
    connect(exportCsv, &QAction::triggered, this, [this] { emit ExportRequested(false); });
    connect(exportJson, &QAction::triggered, this, [this] { emit ExportRequested(true); });
    connect(copyAll, &QAction::triggered, this, &MessageGrid::MenuItem3Click);
    connect(copyValid, &QAction::triggered, this, &MessageGrid::GoodCRC1Click);
    setContextMenuPolicy(Qt::CustomContextMenu);
    // The requested point is in viewport coordinates, so it is mapped through the viewport to put
    // the popup under the cursor.
    connect(this, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { spSkinPopupMenu1_->popup(viewport()->mapToGlobal(at)); });

    // currentRowChanged also fires for keyboard moves, so arrow keys report rows through
    // OnCurrentRowChanged as well.
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) { OnCurrentRowChanged(current); });
    connect(this, &QAbstractItemView::clicked, this, &MessageGrid::OnClicked);
    connect(this, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex& index) { emit RowDoubleClicked(index.row() + 1); });
    // Every fill replaces the model's rows; a reset leaves no current row behind.
    connect(model_, &QAbstractItemModel::modelReset, this, [this] { rowBeforePress_ = -1; });
}

void MessageGrid::SetShowDamagedFramesChecked(bool show) {
    miShowDamagedFrames_->setChecked(show);
}

void MessageGrid::SetCurrentGridRow(int row) {
    // setCurrentIndex and clear emit currentRowChanged before they return; the flag set around
    // them stops OnCurrentRowChanged from reporting this move as the user's.
    programmaticChange_ = true;
    // Example: with 10 rows, row 10 selects model row 9, while 0 or 11 clears the selection.
    if (row >= 1 && row <= model_->rowCount()) {
        const QModelIndex index = model_->index(row - 1, 0);
        selectionModel()->setCurrentIndex(index,
                                          QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        scrollTo(index);
    } else {
        selectionModel()->clear();
    }
    programmaticChange_ = false;
}

int MessageGrid::CurrentGridRow() const {
    const QModelIndex current = currentIndex();
    return current.isValid() ? current.row() + 1 : 0;
}

void MessageGrid::mousePressEvent(QMouseEvent* event) {
    // Taken before the base class handles the press, which is where the current row moves;
    // OnClicked runs later, on release, and compares against this value.
    rowBeforePress_ = currentIndex().isValid() ? currentIndex().row() : -1;
    QTableView::mousePressEvent(event);
}

void MessageGrid::OnCurrentRowChanged(const QModelIndex& current) {
    // A change to no current row, as after a clear, reports nothing.
    if (programmaticChange_ || !current.isValid()) return;
    emit RowClicked(current.row() + 1);
}

void MessageGrid::OnClicked(const QModelIndex& index) {
    // A click that moved the current row was handled as that move; a click on the row that was
    // already current shows it again.
    if (index.isValid() && index.row() == rowBeforePress_) emit RowClicked(index.row() + 1);
}

void MessageGrid::MenuItem3Click() {
    // Copies from the list the model holds, so the result is the rows of the last fill whatever is
    // selected.
    PutOnClipboard(CopyAllText(model_->List()));
}

void MessageGrid::GoodCRC1Click() {
    PutOnClipboard(CopyValidText(model_->List()));
}

}  // namespace tq
