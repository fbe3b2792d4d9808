#include "pages/management/views/Page3MediaListModel.h"

#include "appservices/AppPreferences.h"
#include "model/VolumeNames.h"
#include "pages/management/Page3ViewModel.h"

namespace rc::page3 {

FileRow buildFileRow(const FCPMediaFile &file, double indent, const FileRowSources &sources)
{
    FileRow row;
    row.fileId = file.id;
    row.fileName = file.name;
    row.kind = file.mediaType;
    row.fallbackSize = file.size;
    if (auto it = sources.symlinkDisplayPathMap.constFind(file.id); it != sources.symlinkDisplayPathMap.cend())
        row.symlinkDisplayPath = *it;
    if (!file.isSymlink)
        if (auto it = sources.originalLibraryNameMap.constFind(file.id); it != sources.originalLibraryNameMap.cend())
            row.originalLibraryName = *it;
    row.finderRevealPath = file.symlinkTarget.value_or(file.url);
    const auto stored = sources.fileByID.constFind(file.id);
    const bool missingReference = stored != sources.fileByID.cend() && stored->isMissingReference;
    const bool unmounted = sources.unmountedVolumeSymlinkIds.contains(file.id);
    row.isUnreachable = missingReference || unmounted || sources.unreachableSymlinkIds.contains(file.id)
                        || sources.missingFileIds.contains(file.id);
    row.unreachableKind = unmounted ? UnreachableBadgeKind::driveDisconnected : UnreachableBadgeKind::fileMissing;
    if (file.symlinkTarget && row.isUnreachable && !missingReference) {
        const auto volume = sources.fileVolumeNameMap.constFind(file.id);
        row.unreachableDriveName =
            volume != sources.fileVolumeNameMap.cend() ? *volume : volumeNameFromPath(row.finderRevealPath);
    }
    row.isSelected = sources.selectedFiles.contains(file.id);
    row.isAssigned = sources.assignedIds.contains(file.id);
    row.libraryPath = sources.currentLibraryPath;
    row.indent = indent;
    return row;
}

QList<MediaRow> buildMediaRows(const Page3DisplaySnapshot &snapshot, const FileRowSources &sources)
{
    QList<MediaRow> rows;
    if (snapshot.flatFiles.isEmpty())
        return rows; // the empty state, not the headers
    rows.reserve(snapshot.displayItems.size());
    for (const Page3MediaDisplayItem &item : snapshot.displayItems) {
        if (const auto *volume = std::get_if<Page3MediaDisplayItem::VolumeHeader>(&item.row)) {
            rows.append({volume->id, HeaderRow{true, volume->volumeName, volume->videoCount, volume->audioCount,
                                               volume->imageCount, volume->isNetwork, volume->isInternal,
                                               snapshot.collapsedVolumes.contains(volume->volumeName), false}});
        } else if (const auto *event = std::get_if<Page3MediaDisplayItem::EventHeader>(&item.row)) {
            rows.append({event->id, HeaderRow{false, event->eventName, event->videoCount, event->audioCount,
                                              event->imageCount, false, false,
                                              snapshot.collapsedEvents.contains(event->eventName),
                                              snapshot.showVolumeGrouping}});
        } else if (const auto *file = std::get_if<Page3MediaDisplayItem::File>(&item.row)) {
            rows.append({file->id, buildFileRow(*file->file, file->indent, sources)});
        }
    }
    return rows;
}

QList<MediaRow> buildShallowMediaRows(const Page3DisplaySnapshot &snapshot)
{
    static const QHash<QUuid, QString> noNames;
    static const QHash<QUuid, FCPMediaFile> noFiles;
    static const QSet<QUuid> noIds;
    static const std::optional<QString> noPath;
    QList<MediaRow> rows;
    if (snapshot.flatFiles.isEmpty())
        return rows;
    // Headers are few and built at once; files wait for their first read.
    const FileRowSources none{noNames, noNames, noFiles, noNames, noIds, noIds, noIds, noIds, noIds, noPath};
    Page3DisplaySnapshot headersOnly;
    rows.reserve(snapshot.displayItems.size());
    for (const Page3MediaDisplayItem &item : snapshot.displayItems) {
        if (const auto *file = std::get_if<Page3MediaDisplayItem::File>(&item.row)) {
            FileRow row;
            row.fileId = file->file->id;
            row.indent = file->indent;
            row.built = false;
            rows.append({file->id, std::move(row)});
        } else {
            headersOnly.displayItems = {item};
            headersOnly.flatFiles = snapshot.flatFiles.mid(0, 1);
            headersOnly.collapsedEvents = snapshot.collapsedEvents;
            headersOnly.collapsedVolumes = snapshot.collapsedVolumes;
            headersOnly.showVolumeGrouping = snapshot.showVolumeGrouping;
            rows.append(buildMediaRows(headersOnly, none));
        }
    }
    return rows;
}

FileRowSources fileRowSourcesOf(Page3ViewModel &model, const QSet<QUuid> &assigned)
{
    return {model.symlinkDisplayPathMap(), model.originalLibraryNameMap(), model.fileByID(),
            model.fileVolumeNameMap(),     model.unmountedVolumeSymlinkIds(), model.unreachableSymlinkIds(),
            model.missingFileIds(),        model.selectedFiles(),             assigned,
            model.currentLibraryPath()};
}

const MediaRow &MediaListModel::built(int row) const
{
    MediaRow &entry = m_rows[row];
    if (auto *file = std::get_if<FileRow>(&entry.value); file && !file->built && m_builder)
        *file = m_builder(file->fileId, file->indent);
    return entry;
}

bool MediaListModel::sameRow(const MediaRow &old, MediaRow &incoming) const
{
    auto *next = std::get_if<FileRow>(&incoming.value);
    const auto *shown = std::get_if<FileRow>(&old.value);
    if (!next || next->built || !shown || shown->fileId != next->fileId || shown->indent != next->indent)
        return old == incoming;
    if (!shown->built)
        return true; // neither was ever read: nothing to repaint
    // A row on screen is built again and compared, so that it repaints only
    // when what it shows changed.
    if (m_builder)
        *next = m_builder(next->fileId, next->indent);
    return !next->built || *shown == *next;
}

int MediaListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant MediaListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const MediaRow &row = m_rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        if (const auto *file = std::get_if<FileRow>(&built(index.row()).value))
            return file->fileName;
        return std::get<HeaderRow>(row.value).name;
    case FileIdRole:
        if (const auto *file = std::get_if<FileRow>(&row.value))
            return file->fileId;
        return {};
    case RowRole:
        return QVariant::fromValue(built(index.row()));
    default:
        return {};
    }
}

Qt::ItemFlags MediaListModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    Qt::ItemFlags flags = Qt::ItemIsEnabled;
    if (std::holds_alternative<FileRow>(m_rows.at(index.row()).value))
        flags |= Qt::ItemIsDragEnabled;
    return flags;
}

void MediaListModel::setRows(QList<MediaRow> rows)
{
    m_fileRow.clear(); // rebuilt when a partial refresh first needs it
    if (m_rows.isEmpty() || rows.isEmpty()) {
        if (!m_rows.isEmpty()) {
            beginRemoveRows({}, 0, int(m_rows.size() - 1));
            m_rows.clear();
            endRemoveRows();
        }
        if (!rows.isEmpty()) {
            beginInsertRows({}, 0, int(rows.size() - 1));
            m_rows = std::move(rows);
            endInsertRows();
        }
        return;
    }
    // The common head and tail by id; what lies between went, came or both.
    qsizetype head = 0;
    const qsizetype oldSize = m_rows.size();
    const qsizetype newSize = rows.size();
    while (head < oldSize && head < newSize && m_rows.at(head).id == rows.at(head).id)
        ++head;
    qsizetype tail = 0;
    while (tail < oldSize - head && tail < newSize - head
           && m_rows.at(oldSize - 1 - tail).id == rows.at(newSize - 1 - tail).id)
        ++tail;

    // Consecutive changed rows are one range.
    auto applyChanged = [this, &rows](qsizetype from, qsizetype to, qsizetype offset) {
        qsizetype runStart = -1;
        for (qsizetype i = from; i <= to; ++i) {
            const bool changed = i < to && !sameRow(m_rows.at(i), rows[i + offset]);
            if (changed) {
                m_rows[i] = rows.at(i + offset);
                if (runStart < 0)
                    runStart = i;
            } else if (runStart >= 0) {
                emit dataChanged(index(int(runStart)), index(int(i - 1)));
                runStart = -1;
            }
        }
    };

    applyChanged(0, head, 0);
    const qsizetype oldMiddle = oldSize - head - tail;
    const qsizetype newMiddle = newSize - head - tail;
    if (oldMiddle > 0) {
        beginRemoveRows({}, int(head), int(head + oldMiddle - 1));
        m_rows.remove(head, oldMiddle);
        endRemoveRows();
    }
    // The tail is compared before the middle moves in, at its new offset.
    applyChanged(head, head + tail, newSize - tail - head);
    if (newMiddle > 0) {
        beginInsertRows({}, int(head), int(head + newMiddle - 1));
        QList<MediaRow> joined;
        joined.reserve(newSize);
        joined.append(m_rows.mid(0, head));
        joined.append(rows.mid(head, newMiddle));
        joined.append(m_rows.mid(head));
        m_rows = std::move(joined);
        endInsertRows();
    }
}

void MediaListModel::indexFiles()
{
    m_fileRow.clear();
    m_fileRow.reserve(m_rows.size());
    for (int row = 0; row < m_rows.size(); ++row)
        if (const auto *file = std::get_if<FileRow>(&m_rows.at(row).value))
            m_fileRow.insert(file->fileId, row);
}

void MediaListModel::refreshFiles(const QSet<QUuid> &ids, const std::function<FileRow(const FileRow &)> &rebuild)
{
    if (m_fileRow.isEmpty())
        indexFiles();
    for (const QUuid &id : ids) {
        const auto found = m_fileRow.constFind(id);
        if (found == m_fileRow.cend())
            continue;
        FileRow &current = std::get<FileRow>(m_rows[*found].value);
        if (!current.built)
            continue; // built fresh when first read
        FileRow next = rebuild(current);
        if (next == current)
            continue;
        current = std::move(next);
        emit dataChanged(index(*found), index(*found));
    }
}

} // namespace rc::page3
