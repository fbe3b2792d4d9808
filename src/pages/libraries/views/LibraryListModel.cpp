#include "pages/libraries/views/LibraryListModel.h"

#include "core/Localizable.h"
#include "ui/KeyedListEnds.h"

#include <QFileInfo>

#include <algorithm>
#include <utility>

namespace rc {

QString LibraryListModel::libraryName(const QString &url)
{
    return QFileInfo(url).completeBaseName();
}

LibraryListModel::LibraryListModel(QObject *parent) : QAbstractListModel(parent) {}

int LibraryListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant LibraryListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const Row &row = m_rows[index.row()];
    switch (role) {
    case UrlRole:
        return row.url;
    case NoticeRole:
        return row.notice;
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return row.notice ? localized(QStringLiteral("folder_not_accessible")) : libraryName(row.url);
    default:
        return {};
    }
}

void LibraryListModel::setRows(QList<Row> rows)
{
    if (rows == m_rows) {
        // The same rows: only what they show changed.
        if (!m_rows.isEmpty())
            emit dataChanged(index(0), index(int(m_rows.size()) - 1));
        return;
    }
    const auto same = [](const Row &row) -> const Row & { return row; };
    const KeyedListEnds ends = keyedListEnds(m_rows, rows, same, same);
    if (m_rows.isEmpty() || rows.isEmpty() || ends.head + ends.tail == 0) {
        // Another list altogether: nothing shown stays.
        beginResetModel();
        m_rows = std::move(rows);
        reindex();
        ++m_resets;
        endResetModel();
        return;
    }
    // Libraries that came or went: the rows kept stay, with the scroll
    // position on them.
    if (ends.oldMiddle > 0) {
        beginRemoveRows({}, int(ends.head), int(ends.head + ends.oldMiddle - 1));
        m_rows.remove(ends.head, ends.oldMiddle);
        endRemoveRows();
    }
    if (ends.newMiddle > 0) {
        beginInsertRows({}, int(ends.head), int(ends.head + ends.newMiddle - 1));
        m_rows.insert(ends.head, ends.newMiddle, Row{});
        std::copy(rows.cbegin() + ends.head, rows.cbegin() + ends.head + ends.newMiddle, m_rows.begin() + ends.head);
        endInsertRows();
    }
    reindex();
}

void LibraryListModel::reindex()
{
    m_rowByUrl.clear();
    for (int i = 0; i < m_rows.size(); ++i)
        if (!m_rows[i].notice)
            m_rowByUrl.insert(m_rows[i].url, i);
}

QModelIndex LibraryListModel::indexOfLibrary(const QString &url) const
{
    const auto it = m_rowByUrl.constFind(url);
    return it == m_rowByUrl.cend() ? QModelIndex() : index(*it);
}

} // namespace rc
