#pragma once

#include "model/TransferFileStatus.h"
#include "ui/KeyedRows.h"

#include <QAbstractListModel>
#include <QList>
#include <QUuid>

namespace rc {

class Page3ViewModel;

namespace page3 {

// The items of one external destination folder as a list model: name, size
// text, and the status the run reports live before the stored one. Items
// that come, go or move keep the other rows; a changed status or size
// repaints its rows only.
class ExternalItemsModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Role { IdRole = Qt::UserRole + 1, SizeTextRole, StatusRole };

    ExternalItemsModel(Page3ViewModel &model, QUuid destinationId, QObject *parent = nullptr);
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    void refresh();

    TransferFileStatus statusAt(int row) const;

private:
    struct Row {
        QUuid id;
        QString name;
        QString size;
        TransferFileStatus status;
    };
    QList<Row> currentRows() const;
    Page3ViewModel &m_model;
    QUuid m_destinationId;
    KeyedRows<Row> m_rows;
};

// A size as the external rows show it: kilobytes to gigabytes only, so a
// file of a few bytes reads in KB and a huge one in GB.
QString externalItemSizeText(qint64 bytes);

} // namespace page3
} // namespace rc
