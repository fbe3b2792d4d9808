#pragma once

#include "model/LibraryEmbedQueueState.h"
#include "model/TransferFileStatus.h"
#include "ui/KeyedRows.h"

#include <QAbstractListModel>
#include <QList>
#include <QUuid>

namespace rc {

class Page3ViewModel;

namespace page3 {

// The embed queue of page 3's model as a list, keyed by the item's id: items
// that come, go or move keep the other rows; a status or selection change
// repaints only the rows it touches. Only a queue with no item in common
// (another library's) resets.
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
    KeyedRows<LibraryEmbedQueueItem> m_items; // the queue as shown, shared with the state
    KeyedRows<bool> m_selected;
    int m_resets = 0;
};

} // namespace page3
} // namespace rc
