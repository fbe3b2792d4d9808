#pragma once

#include "model/LibrarySortOrder.h"
#include "model/MediaFolder.h"
#include "pages/mediafolders/Page2Types.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <optional>
#include <utility>

namespace rc {

class AppPreferences;

// The order of page 2's folder list: the registered roots by the media
// folders' sort preference, and each folder's children (media kind first,
// then the sort field). A root's own dates are read off the GUI thread, all
// that a rebuild lacks in one job; until they arrive it sorts by the date it
// was registered. A QObject of the GUI thread.
class Page2FolderOrder : public QObject
{
    Q_OBJECT
public:
    using Dates = std::pair<std::optional<QDateTime>, std::optional<QDateTime>>; // creation, modification

    explicit Page2FolderOrder(AppPreferences &preferences, QObject *parent = nullptr);
    Q_DISABLE_COPY(Page2FolderOrder)

    QList<MediaFolder> sortedRootFolders(const QList<MediaFolder> &folders);
    bool compareRootFolders(const MediaFolder &a, const MediaFolder &b, LibrarySortField field, bool ascending);
    Dates rootFolderDates(const MediaFolder &folder);
    void forgetRootFolderDates();
    // The folder's subfolders that hold files and its files, in display order.
    SortedChildren sortedChildren(const QString &url, const QList<MediaSubfolder> &subfolders,
                                  const QList<MediaFile> &files);
    // The folders were replaced: a sorted entry of an older generation is
    // used again only for the very lists it was made from.
    void startNewGeneration() { ++m_sortedChildrenGeneration; }
    void forgetSortedChildren() { m_sortedChildrenCache.clear(); }

signals:
    // Dates asked for by a sort arrived; the roots sort differently now.
    void rootFolderDatesRead();

private:
    void requestRootFolderDates(const QList<MediaFolder> &folders);

    AppPreferences &m_preferences;
    // A folder's sorted children with the lists they were sorted from. A
    // sync that replaces the folders starts a new generation instead of
    // emptying the cache: an entry of an older one is used again only for
    // the very lists it was made from, which would sort the same.
    struct CachedChildren {
        SortedChildren children;
        QList<MediaSubfolder> subfoldersFrom;
        QList<MediaFile> filesFrom;
        quint64 generation = 0;
        // The order they are in: a rebuild may run before the preference's
        // own notice empties the cache.
        LibrarySortField sortField = LibrarySortField::name;
        bool ascending = true;
    };
    QHash<QString, CachedChildren> m_sortedChildrenCache;
    quint64 m_sortedChildrenGeneration = 0;
    QHash<QString, Dates> m_rootFolderDateCache;
    QSet<QString> m_pendingRootFolderDates;
    quint64 m_rootFolderDateGeneration = 0;
};

} // namespace rc
