#include "pages/mediafolders/views/FolderListModel.h"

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

// Emits one signal per run of consecutive rows.
template<typename Emit>
void forEachRun(const QList<int> &rows, Emit emitRun)
{
    qsizetype i = 0;
    while (i < rows.size()) {
        qsizetype j = i;
        while (j + 1 < rows.size() && rows.at(j + 1) == rows.at(j) + 1)
            ++j;
        emitRun(rows.at(i), rows.at(j));
        i = j + 1;
    }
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

int FolderListModel::rowOf(const QString &id) const
{
    indexRows();
    return m_rowOfId.value(id, -1);
}

void FolderListModel::indexRows() const
{
    if (m_rowsIndexed)
        return;
    m_rowOfId.clear();
    m_rowOfId.reserve(m_items.size());
    for (qsizetype i = 0; i < m_items.size(); ++i)
        m_rowOfId.insert(m_items.at(i).id, int(i));
    m_rowsIndexed = true;
}

void FolderListModel::apply(const QList<FolderListItem> &items)
{
    const bool orderKept = applyAsEdits(items);
    if (!orderKept) {
        // A new order of kept rows (the sort preference changed): one layout
        // change that carries the persistent indexes to their rows' new places.
        emit layoutAboutToBeChanged();
        QHash<QString, int> newRow;
        newRow.reserve(items.size());
        for (qsizetype i = 0; i < items.size(); ++i)
            newRow.insert(items.at(i).id, int(i));
        const QModelIndexList before = persistentIndexList();
        QModelIndexList after;
        after.reserve(before.size());
        for (const QModelIndex &index : before) {
            const int row = newRow.value(m_items.at(index.row()).id, -1);
            after.append(row < 0 ? QModelIndex() : createIndex(row, 0));
        }
        m_items = items;
        m_rowsIndexed = false;
        changePersistentIndexList(before, after);
        emit layoutChanged();
    } else {
        QList<int> changed;
        for (qsizetype i = 0; i < items.size(); ++i)
            if (!rowDrawsSame(m_items.at(i), items.at(i)))
                changed.append(int(i));
        m_items = items;
        forEachRun(changed, [this](int first, int last) { emit dataChanged(index(first), index(last)); });
    }
    // An observer lives as long as its row's identity.
    if (!m_observers.empty()) {
        indexRows();
        for (auto it = m_observers.begin(); it != m_observers.end();) {
            if (!m_rowOfId.contains(it->first)) {
                m_observing.remove(it->first);
                it = m_observers.erase(it);
            } else {
                ++it;
            }
        }
    }
}

// Brings m_items to the ids of `items` by removing and inserting runs of
// rows; false when the kept rows are in another order afterwards.
bool FolderListModel::applyAsEdits(const QList<FolderListItem> &items)
{
    const qsizetype oldCount = m_items.size();
    const qsizetype newCount = items.size();
    qsizetype prefix = 0;
    while (prefix < oldCount && prefix < newCount && m_items.at(prefix).id == items.at(prefix).id)
        ++prefix;
    qsizetype suffix = 0;
    while (suffix < oldCount - prefix && suffix < newCount - prefix
           && m_items.at(oldCount - 1 - suffix).id == items.at(newCount - 1 - suffix).id)
        ++suffix;
    const qsizetype oldEnd = oldCount - suffix;
    const qsizetype newEnd = newCount - suffix;
    if (prefix == oldEnd && prefix == newEnd)
        return true;
    if (prefix == oldEnd) {
        beginInsertRows({}, int(prefix), int(newEnd - 1));
        m_items.insert(prefix, newEnd - prefix, FolderListItem());
        for (qsizetype i = prefix; i < newEnd; ++i)
            m_items[i] = items.at(i);
        m_rowsIndexed = false;
        endInsertRows();
        return true;
    }
    if (prefix == newEnd) {
        beginRemoveRows({}, int(prefix), int(oldEnd - 1));
        m_items.remove(prefix, oldEnd - prefix);
        m_rowsIndexed = false;
        endRemoveRows();
        return true;
    }

    // The middles differ in both: remove what left, then insert what came.
    QSet<QString> incoming;
    incoming.reserve(newEnd - prefix);
    for (qsizetype i = prefix; i < newEnd; ++i)
        incoming.insert(items.at(i).id);
    QList<int> gone;
    QSet<QString> kept;
    for (qsizetype i = prefix; i < oldEnd; ++i) {
        if (incoming.contains(m_items.at(i).id))
            kept.insert(m_items.at(i).id);
        else
            gone.append(int(i));
    }
    QList<std::pair<int, int>> removeRuns;
    forEachRun(gone, [&](int first, int last) { removeRuns.append({first, last}); });
    for (auto run = removeRuns.crbegin(); run != removeRuns.crend(); ++run) {
        beginRemoveRows({}, run->first, run->second);
        m_items.remove(run->first, run->second - run->first + 1);
        m_rowsIndexed = false;
        endRemoveRows();
    }
    qsizetype i = prefix;
    while (i < newEnd) {
        if (kept.contains(items.at(i).id)) {
            ++i;
            continue;
        }
        qsizetype j = i;
        while (j + 1 < newEnd && !kept.contains(items.at(j + 1).id))
            ++j;
        beginInsertRows({}, int(i), int(j));
        m_items.insert(i, j - i + 1, FolderListItem());
        for (qsizetype k = i; k <= j; ++k)
            m_items[k] = items.at(k);
        m_rowsIndexed = false;
        endInsertRows();
        i = j + 1;
    }
    for (qsizetype k = prefix; k < newEnd; ++k)
        if (m_items.at(k).id != items.at(k).id)
            return false;
    return true;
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
