/*
 * Presents a flat list of checker findings as a four-column table for Qt views. SetFindings swaps
 * the whole list inside a model reset, so views rebuild instead of updating single rows. data()
 * looks up each row through FindingAt and answers by role and column, and the severity helpers
 * pick an icon and a text colour for each severity.
 */
#include "checker/ui/check_list_model.h"

#include <QApplication>
#include <QColor>
#include <QIcon>
#include <QStyle>

#include "checker/check_texts.h"

namespace tq {
namespace {

// Notes get an invalid colour, which data() turns into an empty value, so the view keeps its
// default text colour.
QColor SeverityColour(TCheckSeverity severity) {
    switch (severity) {
        case TCheckSeverity::Error:
            return QColor(0xC0, 0x00, 0x00);
        case TCheckSeverity::Warning:
            return QColor(0xC0, 0x78, 0x00);
        case TCheckSeverity::Note:
            break;
    }
    return {};
}

// Notes fall through to the information icon.
QIcon SeverityIcon(TCheckSeverity severity) {
    QStyle* style = QApplication::style();
    switch (severity) {
        case TCheckSeverity::Error:
            return style->standardIcon(QStyle::SP_MessageBoxCritical);
        case TCheckSeverity::Warning:
            return style->standardIcon(QStyle::SP_MessageBoxWarning);
        case TCheckSeverity::Note:
            break;
    }
    return style->standardIcon(QStyle::SP_MessageBoxInformation);
}

}  // namespace

CheckListModel::CheckListModel(QObject* parent) : QAbstractTableModel(parent) {}

void CheckListModel::SetFindings(std::vector<TCheckFinding> findings) {
    beginResetModel();
    findings_ = std::move(findings);
    endResetModel();
}

// Returns null for rows outside the list. The pointer stays valid only until the next SetFindings
// replaces the vector.
const TCheckFinding* CheckListModel::FindingAt(int row) const {
    if (row < 0 || row >= static_cast<int>(findings_.size())) return nullptr;
    return &findings_[static_cast<size_t>(row)];
}

// A valid parent would mean a child of some row; the table is flat, so such children have no rows.
int CheckListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(findings_.size());
}

int CheckListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant CheckListModel::data(const QModelIndex& index, int role) const {
    const TCheckFinding* f = index.isValid() ? FindingAt(index.row()) : nullptr;
    if (!f) return {};
    switch (role) {
        case Qt::DisplayRole:
            switch (index.column()) {
                case NumberColumn:
                    // Packet numbers are shown 1-based: PacketIndex 0 reads as 1, and -1, a
                    // finding about no packet, shows as a dash.
                    return f->PacketIndex >= 0 ? QVariant(f->PacketIndex + 1) : QVariant(QStringLiteral("-"));
                case RuleColumn:
                    return QString::fromStdString(f->Rule);
                case TextColumn:
                    return QString::fromStdString(f->Text);
                default:
                    return {};
            }
        case Qt::DecorationRole:
            if (index.column() == SeverityColumn) return SeverityIcon(f->Severity);
            return {};
        case Qt::ToolTipRole:
            // The severity column shows only an icon, so its name comes as a tooltip. The text
            // column repeats the full text because long texts may be cut off in the cell.
            if (index.column() == SeverityColumn)
                return QString::fromLatin1(SeverityName(f->Severity).data());
            if (index.column() == TextColumn) return QString::fromStdString(f->Text);
            return {};
        case Qt::ForegroundRole: {
            const QColor colour = SeverityColour(f->Severity);
            return colour.isValid() ? QVariant(colour) : QVariant();
        }
        default:
            return {};
    }
}

QVariant CheckListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Only horizontal display text is given. The severity column falls to the default case and has
    // no title.
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal) return {};
    switch (section) {
        case NumberColumn:
            return QStringLiteral("#");
        case RuleColumn:
            return QString::fromStdString(CheckText(TCheckText::ColumnRule));
        case TextColumn:
            return QString::fromStdString(CheckText(TCheckText::ColumnText));
        default:
            return {};
    }
}

}  // namespace tq
