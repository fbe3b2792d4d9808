#include "pages/libraries/views/LibraryMediaListModel.h"

#include "ui/KeyedListUpdate.h"

#include <algorithm>
#include <tuple>

namespace rc {

LibraryMediaListModel::LibraryMediaListModel(QObject *parent) : QAbstractListModel(parent) {}

int LibraryMediaListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_files.size());
}

QVariant LibraryMediaListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_files.size())
        return {};
    const FCPMediaFile &file = m_files.at(index.row());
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
                        f.missing().missingReferenceExpectedRelativePath, f.missing().missingReferenceLibraryPath);
    };
    return fields(a) == fields(b);
}

} // namespace

void LibraryMediaListModel::setFiles(QList<FCPMediaFile> files)
{
    const QList<FCPMediaFile> &shown = m_files.list();
    // The very list again (the section's other inputs changed) needs no
    // walk through 100,000 records to know its rows.
    const bool sameList = files.constData() == shown.constData() && files.size() == shown.size();
    const bool sameRows = sameList
                          || (files.size() == shown.size()
                              && std::equal(files.cbegin(), files.cend(), shown.cbegin(),
                                            [](const FCPMediaFile &a, const FCPMediaFile &b) { return a.id == b.id; }));
    if (sameRows) {
        // The same files in the same order: what they show may have changed.
        m_files.refresh(std::move(files));
        allRowsChanged();
        return;
    }
    // Files came or went (a rescan, a relink): the rows kept stay, with the
    // selection and the scroll position on them, and a kept row whose
    // record changed repaints. Another list altogether (another library, or
    // the first) keeps nothing and resets.
    if (updateKeyedRows(*this, {}, m_files, std::move(files), fileId, sameRow).replacesAll())
        ++m_resets;
}

QModelIndex LibraryMediaListModel::indexOf(const QUuid &id) const
{
    const qsizetype row = m_rowById.rowOf(m_files, id, fileId);
    return row < 0 ? QModelIndex() : index(int(row));
}

void LibraryMediaListModel::rowsChanged(const QSet<QUuid> &ids)
{
    for (const QUuid &id : ids) {
        const QModelIndex at = indexOf(id);
        if (at.isValid())
            emit dataChanged(at, at);
    }
}

void LibraryMediaListModel::allRowsChanged()
{
    if (!m_files.isEmpty())
        emit dataChanged(index(0), index(int(m_files.size()) - 1));
}

} // namespace rc
