#include "pages/mediafolders/views/FolderListModel.h"

#include "ui/KeyedListUpdate.h"

#include <QSet>

#include <algorithm>

namespace rc {

bool rowDrawsSame(const FolderListItem &a, const FolderListItem &b)
{
    if (!a.sameRow(b) || a.parentFolderId != b.parentFolderId)
        return false;
    switch (a.kind) {
    case FolderListItem::Kind::rootFolder: {
        const MediaFolder *x = a.folder();
        const MediaFolder *y = b.folder();
        return x == y || (x && y && folderDrawsSame(*x, *y));
    }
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
                                 std::function<bool(const QUuid &)> isOffline, StateOf stateOf, QObject *parent)
    : QAbstractListModel(parent)
    , m_sizes(sizes)
    , m_cache(cache)
    , m_isOffline(std::move(isOffline))
    , m_stateOf(std::move(stateOf))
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
    if (role == StateRole)
        return QVariant::fromValue(state(index.row()));
    return {};
}

FolderRowState FolderListModel::state(int row) const
{
    const FolderListItem &item = m_items.at(row);
    const auto held = m_states.constFind(item.id);
    if (held != m_states.cend())
        return *held;
    const FolderRowState read = m_stateOf ? m_stateOf(item) : FolderRowState{};
    m_states.insert(item.id, read);
    return read;
}

void FolderListModel::refreshStates()
{
    if (m_states.isEmpty() || !m_stateOf)
        return;
    QList<int> changed;
    for (auto it = m_states.begin(); it != m_states.end(); ++it) {
        const int row = rowOf(it.key());
        if (row < 0)
            continue;
        FolderRowState now = m_stateOf(m_items.at(row));
        if (now == it.value())
            continue;
        it.value() = std::move(now);
        changed.append(row);
    }
    std::sort(changed.begin(), changed.end());
    // One signal per run of neighbouring rows.
    for (qsizetype i = 0; i < changed.size();) {
        qsizetype j = i;
        while (j + 1 < changed.size() && changed[j + 1] == changed[j] + 1)
            ++j;
        emit dataChanged(index(changed[i]), index(changed[j]), {StateRole});
        i = j + 1;
    }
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
    // An observer lives as long as its row's identity, and so does a state.
    for (auto it = m_observers.begin(); it != m_observers.end();) {
        if (rowOf(it->first) < 0) {
            m_observing.remove(it->first);
            it = m_observers.erase(it);
        } else {
            ++it;
        }
    }
    m_states.removeIf([this](const auto &held) { return rowOf(held.key()) < 0; });
    // A kept row's page state may have moved with the list (a folder of the
    // registry replaced, a row now under another parent).
    refreshStates();
}

void FolderListModel::setVisibleRange(int first, int last)
{
    m_firstVisible = first;
    m_lastVisible = last;
    // Only the rows on screen hold a state: a page change reads those again,
    // not every row of a 5,000-file folder scrolled past; a row that comes
    // back is read when it is drawn.
    m_states.removeIf([this, first, last](const auto &held) {
        const int row = rowOf(held.key());
        return row < first || row > last;
    });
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
