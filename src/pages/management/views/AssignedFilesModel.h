#pragma once

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>

namespace rc {

class Page3ViewModel;

namespace page3 {

// The assigned files of one card: status from the live updates first.
class AssignedFilesModel : public QAbstractListModel
{
    Q_OBJECT
public:
    AssignedFilesModel(Page3ViewModel &model, QUuid destinationId, QObject *parent = nullptr);
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    void reload();
    void applyStatusUpdates();

private:
    Page3ViewModel &m_model;
    QUuid m_destinationId;
    QList<QUuid> m_ids;
    QList<QString> m_names;
    QHash<QUuid, int> m_rowOf;
    QHash<QUuid, QString> m_statusShown;
};

} // namespace page3
} // namespace rc
