/*
 * Serves one TMessageList to the grid. Each TMessageRow becomes a model row that gives the texts
 * per column, the row's font colour, the alignment, and two extra roles for the colour code and
 * the packet index. The list's titles become the horizontal header.
 */
#include "pd/ui/message_list_model.h"

#include "misc/ui/colour.h"

namespace tq {

namespace {

// Before the first fill the grid shows the column titles, "序号" first.
TMessageList EmptyList() {
    TMessageList list;
    list.Titles = MessageListTitles();
    return list;
}

}  // namespace

// Starting from a list with titles but no rows lets the header show before any fill.
MessageListModel::MessageListModel(QObject* parent) : QAbstractTableModel(parent), list_(EmptyList()) {}

void MessageListModel::SetList(TMessageList list) {
    beginResetModel();
    list_ = std::move(list);
    endResetModel();
    // The reset covers the rows; titles can differ between lists, so the whole header range is
    // announced as changed as well.
    emit headerDataChanged(Qt::Horizontal, 0, kMessageColumnCount - 1);
}

int MessageListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(list_.Rows.size());
}

int MessageListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kMessageColumnCount;
}

QVariant MessageListModel::data(const QModelIndex& index, int role) const {
    // Rejects invalid indexes, indexes of other models and child indexes before Rows and Texts are
    // indexed.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) return {};
    const TMessageRow& row = list_.Rows[static_cast<size_t>(index.row())];
    const int column = index.column();
    switch (role) {
        case Qt::DisplayRole:
        // The tooltip carries the full text, which the delegate may cut short with an ellipsis.
        case Qt::ToolTipRole:
            return QString::fromStdString(row.Texts[static_cast<size_t>(column)]);
        case Qt::ForegroundRole:
            // Column 0 keeps the grid's own colours.
            if (column == 0) return {};
            return ToQColor(RowFontColour(row));
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(Qt::Alignment(
                (IsRightAlignedColumn(column) ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignTop));
        case ColourCodeRole:
            return row.ColourCode;
        case PacketIndexRole:
            return row.PacketIndex;
        default:
            return {};
    }
}

QVariant MessageListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && section >= 0 && section < kMessageColumnCount &&
        role == Qt::DisplayRole) {
        return QString::fromStdString(list_.Titles[static_cast<size_t>(section)]);
    }
    if (orientation == Qt::Vertical && role == Qt::DisplayRole && section >= 0 && section < rowCount())
        return section + 1;
    return {};
}

Qt::ItemFlags MessageListModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    // There is no ItemIsEditable flag, so cells stay read-only even without the grid's
    // NoEditTriggers.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

}  // namespace tq
