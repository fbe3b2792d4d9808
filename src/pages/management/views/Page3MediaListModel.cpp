#include "pages/management/views/Page3MediaListModel.h"
#include "model/FileSizeFormat.h"

#include "appservices/AppPreferences.h"
#include "model/VolumeNames.h"
#include "pages/management/Page3Library.h"
#include "pages/management/Page3LinkStates.h"
#include "pages/management/Page3Selection.h"
#include "pages/management/Page3ViewModel.h"
#include "ui/KeyedListUpdate.h"

namespace rc::page3 {

FileRow buildFileRow(const FCPMediaFile &file, double indent, const FileRowSources &sources)
{
    FileRow row;
    row.fileId = file.id;
    row.fileName = file.name;
    row.kind = file.mediaType;
    row.fallbackSize = shownFileSize(file.sizeBytes, file.size);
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

HeaderRow buildHeaderRow(const Page3MediaDisplayItem &item, const Page3DisplaySnapshot &snapshot)
{
    if (const auto *volume = std::get_if<Page3MediaDisplayItem::VolumeHeader>(&item.row))
        return HeaderRow{true, volume->volumeName, volume->videoCount, volume->audioCount, volume->imageCount,
                         volume->isNetwork, volume->isInternal, snapshot.collapsedVolumes.contains(volume->volumeName),
                         false};
    const auto &event = std::get<Page3MediaDisplayItem::EventHeader>(item.row);
    return HeaderRow{false, event.eventName, event.videoCount, event.audioCount, event.imageCount, false, false,
                     snapshot.collapsedEvents.contains(event.eventName), snapshot.showVolumeGrouping};
}

FileRowSources fileRowSourcesOf(Page3ViewModel &model, const QSet<QUuid> &assigned)
{
    return {model.library().symlinkDisplayPathMap(),
            model.library().originalLibraryNameMap(),
            model.library().fileByID(),
            model.library().fileVolumeNameMap(),
            model.linkStates().unmountedVolumeSymlinkIds(),
            model.linkStates().unreachableSymlinkIds(),
            model.linkStates().missingFileIds(),
            model.selection().selectedFiles(),
            assigned,
            model.library().currentLibraryPath()};
}

namespace {

const QString &displayItemId(const Page3MediaDisplayItem &item)
{
    return std::visit([](const auto &row) -> const QString & { return row.id; }, item.row);
}

} // namespace

MediaRow Page3MediaListModel::make(const Page3MediaDisplayItem &item) const
{
    if (const auto *file = std::get_if<Page3MediaDisplayItem::File>(&item.row)) {
        FileRow row;
        if (m_builder) {
            row = m_builder(*file->file, file->indent);
        } else {
            row.fileId = file->file->id;
            row.fileName = file->file->name;
            row.kind = file->file->mediaType;
            row.indent = file->indent;
        }
        return {file->id, std::move(row)};
    }
    return {displayItemId(item), buildHeaderRow(item, m_headers)};
}

const MediaRow &Page3MediaListModel::built(int row) const
{
    qint32 &slot = m_slot.edit(row);
    if (slot < 0) {
        slot = qint32(m_built.size());
        m_built.append(make(m_items.at(row)));
    }
    return m_built.at(slot);
}

int Page3MediaListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_items.size());
}

QVariant Page3MediaListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    switch (role) {
    case Qt::DisplayRole:
        if (const auto *file = std::get_if<Page3MediaDisplayItem::File>(&m_items.at(index.row()).row))
            return file->file->name;
        return std::get<HeaderRow>(built(index.row()).value).name;
    case FileIdRole:
        if (const auto *file = std::get_if<Page3MediaDisplayItem::File>(&m_items.at(index.row()).row))
            return file->file->id;
        return {};
    case RowRole:
        return QVariant::fromValue(built(index.row()));
    default:
        return {};
    }
}

Qt::ItemFlags Page3MediaListModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    Qt::ItemFlags flags = Qt::ItemIsEnabled;
    if (std::holds_alternative<Page3MediaDisplayItem::File>(m_items.at(index.row()).row))
        flags |= Qt::ItemIsDragEnabled;
    return flags;
}

void Page3MediaListModel::setSnapshot(const Page3DisplaySnapshot &snapshot)
{
    // The empty state shows no headers either.
    const QList<Page3MediaDisplayItem> next =
        snapshot.flatFiles.isEmpty() ? QList<Page3MediaDisplayItem>() : snapshot.displayItems;
    Page3DisplaySnapshot headers;
    headers.collapsedEvents = snapshot.collapsedEvents;
    headers.collapsedVolumes = snapshot.collapsedVolumes;
    headers.showVolumeGrouping = snapshot.showVolumeGrouping;

    const KeyedListPlan plan = keyedListPlan(m_items.list(), next, displayItemId, displayItemId);
    // A kept row keeps what was built of it; the others are built when read.
    QList<qint32> slotOfRow(next.size(), -1);
    for (qsizetype row = 0; row < next.size(); ++row)
        if (const qsizetype old = plan.oldRowOf(row); old >= 0)
            slotOfRow[row] = m_slot.at(old);
    m_items.beginUpdate(next, plan);
    m_slot.beginUpdate(std::move(slotOfRow), plan);
    runKeyedListPlanOn(*this, {}, plan, m_items, m_slot);

    // Rows already read are built again and compared, so that a row
    // repaints only when what it shows changed; the built rows no longer
    // shown are let go.
    m_headers = std::move(headers);
    QList<MediaRow> kept;
    QList<bool> changed(m_slot.size(), false);
    for (qsizetype row = 0; row < m_slot.size(); ++row) {
        qint32 &slot = m_slot.edit(row);
        if (slot < 0)
            continue;
        MediaRow fresh = make(m_items.at(row));
        changed[row] = !(fresh == m_built.at(slot));
        slot = qint32(kept.size());
        kept.append(std::move(fresh));
    }
    m_built = std::move(kept);
    emitChangedRuns(*this, {}, changed.size(), [&changed](qsizetype row) { return changed.at(row); });
}

void Page3MediaListModel::refreshFiles(const QSet<QUuid> &ids)
{
    if (ids.isEmpty())
        return;
    for (qsizetype row = 0; row < m_slot.size(); ++row) {
        const qint32 slot = m_slot.at(row);
        if (slot < 0)
            continue; // built fresh when first read
        const auto *file = std::get_if<FileRow>(&m_built.at(slot).value);
        if (!file || !ids.contains(file->fileId))
            continue;
        MediaRow next = make(m_items.at(row));
        if (next == m_built.at(slot))
            continue;
        m_built[slot] = std::move(next);
        emit dataChanged(index(int(row)), index(int(row)));
    }
}

} // namespace rc::page3
