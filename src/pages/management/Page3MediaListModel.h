#pragma once

#include "model/Page3MediaDisplayItem.h"

#include <QAbstractListModel>
#include <QList>
#include <QPointer>

namespace rc {

class Page3ViewModel;

// The rows of page 3's media list for one view with a painting delegate:
// a volume header, an event header or a file per row, keyed by the row's id.
// A new display snapshot (a load, a filter) resets the model; a collapse
// toggle only removes or inserts the rows of the groups it changed, so the
// view keeps its scroll position and selection. Main thread.
class Page3MediaListModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Role {
        IdRole = Qt::UserRole + 1, // QString, the row's id
        KindRole,                  // int: 0 volume header, 1 event header, 2 file
        IndentRole,                // double, the file row's indent
    };

    explicit Page3MediaListModel(Page3ViewModel &model, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The row for the delegate to paint; `row` must be in range.
    const Page3MediaDisplayItem &item(int row) const { return m_rows.at(row); }

private:
    void reset();
    void applyToggle();

    QPointer<Page3ViewModel> m_model;
    QList<Page3MediaDisplayItem> m_rows;
};

} // namespace rc
