#pragma once

#include "pages/mediafolders/Page2Types.h"
#include "pages/mediafolders/views/FileSizeLoading.h"
#include "pages/mediafolders/views/FolderRowState.h"
#include "ui/KeyedRows.h"

#include <QAbstractListModel>
#include <QHash>
#include <QSet>

#include <functional>
#include <memory>
#include <unordered_map>

namespace rc {

// The folder list's rows: page 2's flat row list, applied as the inserts,
// removes, moves and changes it differs by (rows are identified by their id,
// the path they show); only a list with no row in common resets. It also
// keeps the size observers of the file rows without a scanned size: one per
// row id once the row has been shown, started while the row lies in the
// visible range and stopped when it leaves. Each row's state (StateRole) is
// read once when it is first asked for and held while the row stays in the
// visible range; refreshStates() reads the held ones again and tells the
// view, by dataChanged, only of the rows whose state changed.
class FolderListModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Role { ItemRole = Qt::UserRole + 1, StateRole };
    using StateOf = std::function<FolderRowState(const FolderListItem &item)>;

    // `isOffline` answers for a registered folder id (the parent of a row);
    // `stateOf` reads a row's state from the page.
    FolderListModel(FileSizeLoadCoordinator &sizes, GlobalFileMetadataCache *cache,
                    std::function<bool(const QUuid &folderId)> isOffline, StateOf stateOf,
                    QObject *parent = nullptr);
    ~FolderListModel() override;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

    void apply(const QList<FolderListItem> &items);
    const QList<FolderListItem> &items() const { return m_items.list(); }
    const FolderListItem &item(int row) const { return m_items.at(row); }
    // -1 when no row has the id.
    int rowOf(const QString &id) const;
    // The row's state as held (read now when not held yet).
    FolderRowState state(int row) const;
    // Reads the held states again: what the rows draw from the page changed.
    void refreshStates();

    // The rows now on screen, inclusive; an empty range (last < first) stops
    // every observer.
    void setVisibleRange(int first, int last);
    std::pair<int, int> visibleRange() const { return {m_firstVisible, m_lastVisible}; }
    // The row's observer, null when it has none.
    const FileMetadataObserver *observer(const QString &id) const;

private:
    void startRow(int row);
    void stopRow(const QString &id);

    FileSizeLoadCoordinator &m_sizes;
    GlobalFileMetadataCache *m_cache;
    std::function<bool(const QUuid &)> m_isOffline;
    StateOf m_stateOf;
    // By row id; only rows asked for since they came.
    mutable QHash<QString, FolderRowState> m_states;
    KeyedRows<FolderListItem> m_items;
    KeyedRowIndex<QString> m_rowOf;
    std::unordered_map<QString, std::unique_ptr<FileMetadataObserver>> m_observers;
    QSet<QString> m_observing; // ids whose observer runs now
    int m_firstVisible = 0;
    int m_lastVisible = -1;
};

// Whether a row draws the same as before: its id, marks and what it shows.
bool rowDrawsSame(const FolderListItem &a, const FolderListItem &b);

} // namespace rc
