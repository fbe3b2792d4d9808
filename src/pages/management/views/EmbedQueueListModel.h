#pragma once

#include "model/TransferFileStatus.h"

#include <QAbstractListModel>
#include <QList>
#include <QUuid>

namespace rc {

class Page3ViewModel;

namespace page3 {

// The embed queue of page 3's model as a list: rows read the model's queue
// in place. A new set of items resets; a status or selection change repaints
// only the rows it touches.
class EmbedQueueListModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Role { idRole = Qt::UserRole + 1, statusRole, sizeTextRole, kindRole, selectedRole };

    explicit EmbedQueueListModel(Page3ViewModel &model, QObject *parent = nullptr);
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QModelIndexList &indexes) const override;
    Qt::DropActions supportedDragActions() const override;

    QUuid idAt(int row) const;
    // How many resets happened: the benchmark checks that a status is no reset.
    int resetCount() const { return m_resets; }

private:
    void republish();
    void reselect();
    Page3ViewModel &m_model;
    QList<QUuid> m_ids;
    QList<TransferFileStatus::Kind> m_statuses;
    QList<bool> m_selected;
    int m_resets = 0;
};

} // namespace page3
} // namespace rc
