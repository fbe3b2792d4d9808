#include "pages/libraries/views/MediaListModel.h"

#include "ui/KeyedListEnds.h"

#include <algorithm>
#include <tuple>

namespace rc {

MediaListModel::MediaListModel(QObject *parent) : QAbstractListModel(parent) {}

int MediaListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_files.size());
}

QVariant MediaListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_files.size())
        return {};
    const FCPMediaFile &file = m_files[index.row()];
    if (role == IdRole)
        return file.id;
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return file.name;
    return {};
}

namespace {

const QUuid &fileId(const FCPMediaFile &file)
{
    return file.id;
}

// What a row shows of its record (and what its delegate reads of it).
bool sameRow(const FCPMediaFile &a, const FCPMediaFile &b)
{
    const auto fields = [](const FCPMediaFile &f) {
        return std::tie(f.id, f.url, f.name, f.size, f.sizeBytes, f.mediaType, f.isSymlink, f.symlinkTarget,
                        f.modificationDate, f.creationDate, f.isMissingReference,
                        f.missingReferenceExpectedRelativePath, f.missingReferenceLibraryPath);
    };
    return fields(a) == fields(b);
}

} // namespace

void MediaListModel::setFiles(QList<FCPMediaFile> files)
{
    const bool sameRows = files.size() == m_files.size()
                          && std::equal(files.cbegin(), files.cend(), m_files.cbegin(),
                                        [](const FCPMediaFile &a, const FCPMediaFile &b) { return a.id == b.id; });
    if (sameRows) {
        // The same files in the same order: what they show may have changed.
        m_files = std::move(files);
        allRowsChanged();
        return;
    }
    const KeyedListEnds ends = keyedListEnds(m_files, files, fileId, fileId);
    const bool replaced = m_files.isEmpty() || files.isEmpty()
                          || std::none_of(files.cbegin(), files.cend(),
                                          [this](const FCPMediaFile &file) { return m_rowById.contains(file.id); });
    if (replaced) {
        // Another list altogether (another library, or the first): nothing
        // shown stays, so nothing is kept.
        beginResetModel();
        m_files = std::move(files);
        reindex();
        ++m_resets;
        endResetModel();
        return;
    }
    // Files came or went (a rescan, a relink): the rows kept stay, with the
    // selection and the scroll position on them.
    const QList<FCPMediaFile> previous = m_files;
    if (ends.oldMiddle > 0) {
        beginRemoveRows({}, int(ends.head), int(ends.head + ends.oldMiddle - 1));
        m_files.remove(ends.head, ends.oldMiddle);
        endRemoveRows();
    }
    if (ends.newMiddle > 0) {
        beginInsertRows({}, int(ends.head), int(ends.head + ends.newMiddle - 1));
        m_files.insert(ends.head, ends.newMiddle, FCPMediaFile{});
        std::copy(files.cbegin() + ends.head, files.cbegin() + ends.head + ends.newMiddle,
                  m_files.begin() + ends.head);
        endInsertRows();
    }
    m_files = std::move(files);
    reindex();
    // A kept row whose record changed repaints, in runs of such rows.
    qsizetype runStart = -1;
    const auto endRun = [&](qsizetype end) {
        if (runStart >= 0)
            emit dataChanged(index(int(runStart)), index(int(end - 1)));
        runStart = -1;
    };
    const auto compare = [&](qsizetype from, qsizetype to, qsizetype oldOffset) {
        for (qsizetype row = from; row < to; ++row) {
            if (sameRow(previous.at(row - oldOffset), m_files.at(row)))
                endRun(row);
            else if (runStart < 0)
                runStart = row;
        }
        endRun(to);
    };
    compare(0, ends.head, 0);
    compare(ends.head + ends.newMiddle, m_files.size(), ends.newMiddle - ends.oldMiddle);
}

void MediaListModel::reindex()
{
    m_rowById.clear();
    m_rowById.reserve(m_files.size());
    for (int i = 0; i < m_files.size(); ++i)
        m_rowById.insert(m_files[i].id, i);
}

QModelIndex MediaListModel::indexOf(const QUuid &id) const
{
    const auto it = m_rowById.constFind(id);
    return it == m_rowById.cend() ? QModelIndex() : index(*it);
}

void MediaListModel::rowsChanged(const QSet<QUuid> &ids)
{
    for (const QUuid &id : ids) {
        const QModelIndex at = indexOf(id);
        if (at.isValid())
            emit dataChanged(at, at);
    }
}

void MediaListModel::allRowsChanged()
{
    if (!m_files.isEmpty())
        emit dataChanged(index(0), index(int(m_files.size()) - 1));
}

} // namespace rc
