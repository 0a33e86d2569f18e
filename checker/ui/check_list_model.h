#pragma once
// The findings of the protocol checker as a table: severity icon, packet number, rule, text. Error
// rows are red, warnings amber.
#include <QAbstractTableModel>

#include "checker/check_report.h"

namespace tq {

class CheckListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { SeverityColumn = 0, NumberColumn, RuleColumn, TextColumn, ColumnCount };

    explicit CheckListModel(QObject* parent = nullptr);

    // Replaces the findings shown.
    void SetFindings(std::vector<TCheckFinding> findings);
    const TCheckFinding* FindingAt(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    std::vector<TCheckFinding> findings_;
};

}  // namespace tq
