#pragma once

#include "model/FCPMediaFile.h"
#include "ui/KeyedRows.h"

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QSet>
#include <QUuid>

namespace rc {

// One media list of the shown library: one row per file in the given order,
// keyed by the file's id. Files that come or go are inserted and removed
// around the rows kept; only a list with nothing in common with the shown one
// (another library's) resets the model. A change of what rows show (sizes
// arriving, marks, the selection) repaints them in place.
class LibraryMediaListModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Roles { IdRole = Qt::UserRole + 1 };
    explicit LibraryMediaListModel(QObject *parent = nullptr);
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    void setFiles(QList<FCPMediaFile> files);
    const QList<FCPMediaFile> &files() const { return m_files.list(); }
    const FCPMediaFile &fileAt(int row) const { return m_files.at(row); }
    QModelIndex indexOf(const QUuid &id) const;
    void rowsChanged(const QSet<QUuid> &ids);
    void allRowsChanged();
    int resets() const { return m_resets; }

private:
    KeyedRows<FCPMediaFile> m_files;
    KeyedRowIndex<QUuid> m_rowById;
    int m_resets = 0;
};

} // namespace rc
