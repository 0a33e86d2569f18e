#pragma once
// The table model of the message grid sgCommandList: the engine's rows of one capture slot, column
// titles as the horizontal header (grid row 0), one model row per packet (grid row r = model row
// r - 1). Refilled from scratch by every fill.
#include <QAbstractTableModel>

#include "pd/message_rows.h"

namespace tq {

class MessageListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Role {
        ColourCodeRole = Qt::UserRole + 1,  // the row colour code kept with column 1
        PacketIndexRole,                    // index of the row's packet in the slot's Packets
    };

    explicit MessageListModel(QObject* parent = nullptr);

    // Replaces everything the grid shows with one fill's result.
    void SetList(TMessageList list);
    const TMessageList& List() const { return list_; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    TMessageList list_;
};

}  // namespace tq
