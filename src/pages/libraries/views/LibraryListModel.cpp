#include "pages/libraries/views/LibraryListModel.h"

#include "core/Localizable.h"
#include "pages/libraries/Page1FolderLibraries.h"
#include "ui/KeyedListUpdate.h"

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
    const Row &row = m_rows.at(index.row());
    switch (role) {
    case UrlRole:
        return row.url;
    case NoticeRole:
        return row.notice;
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return row.notice ? row.section->noticeText() : libraryName(row.url);
    default:
        return {};
    }
}

namespace {

std::pair<Page1FolderLibraries *, QString> libraryRowKey(const LibraryListModel::Row &row)
{
    return {row.section, row.url}; // a folder's notice row has no url
}

} // namespace

void LibraryListModel::setRows(QList<Row> rows)
{
    if (rows == m_rows.list()) {
        // The same rows: only what they show changed.
        if (!m_rows.isEmpty())
            emit dataChanged(index(0), index(int(m_rows.size()) - 1));
        return;
    }
    // Libraries that came, went or moved: the rows kept stay, with the
    // selection and the scroll position on them. Another list altogether
    // keeps nothing and resets.
    if (updateKeyedRows(*this, {}, m_rows, std::move(rows), libraryRowKey, std::equal_to<Row>()).replacesAll())
        ++m_resets;
}

QModelIndex LibraryListModel::indexOfLibrary(const QString &url) const
{
    if (url.isEmpty())
        return {}; // the notice rows' url
    const qsizetype row = m_rowByUrl.rowOf(m_rows, url, [](const Row &row) { return row.url; });
    return row < 0 ? QModelIndex() : index(int(row));
}

} // namespace rc
