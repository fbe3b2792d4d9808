#include "pages/mediafolders/views/FolderListModel.h"

#include "ui/KeyedListUpdate.h"

#include <QSet>

namespace rc {
namespace {

bool sameFolderFace(const MediaFolder *a, const MediaFolder *b)
{
    if (a == b)
        return true;
    if (!a || !b)
        return false;
    return a->id == b->id && a->resolvedURL == b->resolvedURL && a->lastKnownPath == b->lastKnownPath
        && a->lastKnownVolumeName == b->lastKnownVolumeName && a->isAccessible == b->isAccessible
        && a->isOffline == b->isOffline && a->isFullyLoaded == b->isFullyLoaded
        && a->loadingProgress == b->loadingProgress && a->loadState == b->loadState
        && a->incrementalUpdateState == b->incrementalUpdateState && a->cachedVideoCount == b->cachedVideoCount
        && a->cachedAudioCount == b->cachedAudioCount && a->cachedImageCount == b->cachedImageCount;
}

} // namespace

bool rowDrawsSame(const FolderListItem &a, const FolderListItem &b)
{
    if (!a.sameRow(b) || a.parentFolderId != b.parentFolderId)
        return false;
    switch (a.kind) {
    case FolderListItem::Kind::rootFolder: return sameFolderFace(a.folder(), b.folder());
    case FolderListItem::Kind::subfolder: {
        const MediaSubfolder *x = a.subfolder();
        const MediaSubfolder *y = b.subfolder();
        return x && y && x->name == y->name && x->cachedVideoCount == y->cachedVideoCount
            && x->cachedAudioCount == y->cachedAudioCount && x->cachedImageCount == y->cachedImageCount;
    }
    case FolderListItem::Kind::file: {
        const MediaFile *x = a.file();
        const MediaFile *y = b.file();
        return x && y && x->name == y->name && x->sizeBytes == y->sizeBytes && x->mediaType == y->mediaType
            && x->url == y->url;
    }
    }
    return false;
}

FolderListModel::FolderListModel(FileSizeLoadCoordinator &sizes, GlobalFileMetadataCache *cache,
                                 std::function<bool(const QUuid &)> isOffline, QObject *parent)
    : QAbstractListModel(parent)
    , m_sizes(sizes)
    , m_cache(cache)
    , m_isOffline(std::move(isOffline))
{
}

FolderListModel::~FolderListModel() = default;

int FolderListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_items.size());
}

QVariant FolderListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_items.size())
        return {};
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) {
        const FolderListItem &row = m_items.at(index.row());
        if (const MediaFile *file = row.file())
            return file->name;
        if (const MediaSubfolder *sub = row.subfolder())
            return sub->name;
        return row.id;
    }
    return {};
}

namespace {

const QString &itemId(const FolderListItem &item)
{
    return item.id;
}

} // namespace

int FolderListModel::rowOf(const QString &id) const
{
    return int(m_rowOf.rowOf(m_items, id, itemId));
}

void FolderListModel::apply(const QList<FolderListItem> &items)
{
    // Rows that came, went or moved (a folder expanded, a rescan, a new sort
    // order): the rows kept stay, with the selection and the scroll
    // position on them; a kept row repaints when what it draws changed.
    updateKeyedRows(*this, {}, m_items, items, itemId, rowDrawsSame);
    // An observer lives as long as its row's identity.
    for (auto it = m_observers.begin(); it != m_observers.end();) {
        if (rowOf(it->first) < 0) {
            m_observing.remove(it->first);
            it = m_observers.erase(it);
        } else {
            ++it;
        }
    }
}

void FolderListModel::setVisibleRange(int first, int last)
{
    m_firstVisible = first;
    m_lastVisible = last;
    QSet<QString> shown;
    if (last >= first)
        for (int row = std::max(first, 0); row <= last && row < m_items.size(); ++row)
            if (m_items.at(row).kind == FolderListItem::Kind::file)
                shown.insert(m_items.at(row).id);
    const QSet<QString> running = m_observing;
    for (const QString &id : running)
        if (!shown.contains(id))
            stopRow(id);
    if (last >= first)
        for (int row = std::max(first, 0); row <= last && row < m_items.size(); ++row)
            if (m_items.at(row).kind == FolderListItem::Kind::file && !m_observing.contains(m_items.at(row).id))
                startRow(row);
}

void FolderListModel::startRow(int row)
{
    const FolderListItem &item = m_items.at(row);
    const MediaFile *file = item.file();
    if (!file || file->sizeBytes > 0 || (m_isOffline && m_isOffline(item.parentFolderId)))
        return;
    auto &slot = m_observers[item.id];
    if (!slot) {
        slot = std::make_unique<FileMetadataObserver>(m_sizes, m_cache);
        connect(slot.get(), &FileMetadataObserver::changed, this, [this, id = item.id] {
            const int at = rowOf(id);
            if (at >= 0)
                emit dataChanged(index(at), index(at));
        });
    }
    m_observing.insert(item.id);
    slot->startObserving(file->url, file->sizeBytes);
}

void FolderListModel::stopRow(const QString &id)
{
    m_observing.remove(id);
    if (auto it = m_observers.find(id); it != m_observers.end())
        it->second->stopObserving();
}

const FileMetadataObserver *FolderListModel::observer(const QString &id) const
{
    const auto it = m_observers.find(id);
    return it == m_observers.end() ? nullptr : it->second.get();
}

} // namespace rc
