#pragma once

#include "ui/KeyedRows.h"

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QString>

namespace rc {

class Page1FolderLibraries;

// The libraries of every monitored folder in one list, folder after folder,
// keyed by bundle path; an inaccessible folder contributes one notice row.
// Rows whose list stays the same change through dataChanged; libraries that
// come or go are inserted and removed around the rows kept, and only a list
// with no end in common with the shown one resets the model.
class LibraryListModel : public QAbstractListModel
{
    Q_OBJECT
public:
    struct Row {
        Page1FolderLibraries *section = nullptr;
        QString url;      // empty for a notice row
        bool notice = false;
        bool operator==(const Row &) const = default;
    };
    enum Roles { UrlRole = Qt::UserRole + 1, NoticeRole };

    explicit LibraryListModel(QObject *parent = nullptr);
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

    void setRows(QList<Row> rows);
    const Row &rowAt(int row) const { return m_rows.at(row); }
    QModelIndex indexOfLibrary(const QString &url) const;
    int resets() const { return m_resets; }
    // A library's name as its row shows it.
    static QString libraryName(const QString &url);

private:
    KeyedRows<Row> m_rows;
    KeyedRowIndex<QString> m_rowByUrl;
    int m_resets = 0;
};

} // namespace rc
