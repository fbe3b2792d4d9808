#include "pages/mediafolders/Page2FolderOrder.h"

#include "appservices/AppPreferences.h"
#include "core/FinderOrder.h"
#include "platform/WhenFinished.h"

#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

namespace rc {

namespace {

QDateTime orDistantPast(const std::optional<QDateTime> &date)
{
    return date && date->isValid() ? *date : MediaFolder::distantPast();
}

} // namespace

Page2FolderOrder::Page2FolderOrder(AppPreferences &preferences, QObject *parent)
    : QObject(parent)
    , m_preferences(preferences)
{
}

QList<MediaFolder> Page2FolderOrder::sortedRootFolders(const QList<MediaFolder> &folders)
{
    const LibrarySortField field = m_preferences.mediaFolderSortField();
    const bool ascending = m_preferences.mediaFolderSortDirection() == LibrarySortDirection::ascending;
    if (field != LibrarySortField::name)
        requestRootFolderDates(folders);
    QList<MediaFolder> sorted = folders;
    std::stable_sort(sorted.begin(), sorted.end(), [&](const MediaFolder &a, const MediaFolder &b) {
        return compareRootFolders(a, b, field, ascending);
    });
    return sorted;
}

bool Page2FolderOrder::compareRootFolders(const MediaFolder &a, const MediaFolder &b, LibrarySortField field,
                                        bool ascending)
{
    if (field == LibrarySortField::name) {
        const int order = finderCompare(a.displayName(), b.displayName());
        if (order != 0)
            return ascending ? order < 0 : order > 0;
    } else {
        const Dates da = rootFolderDates(a);
        const Dates db = rootFolderDates(b);
        const bool creation = field == LibrarySortField::creationDate;
        const QDateTime x = orDistantPast(creation ? da.first : da.second);
        const QDateTime y = orDistantPast(creation ? db.first : db.second);
        if (x != y)
            return ascending ? x < y : x > y;
    }
    const int names = finderCompare(a.displayName(), b.displayName());
    if (names != 0)
        return names < 0;
    return a.id.toString(QUuid::WithoutBraces).toUpper() < b.id.toString(QUuid::WithoutBraces).toUpper();
}

Page2FolderOrder::Dates Page2FolderOrder::rootFolderDates(const MediaFolder &folder)
{
    if (!folder.resolvedURL)
        return {folder.addedAt, folder.addedAt};
    const auto cached = m_rootFolderDateCache.constFind(*folder.resolvedURL);
    if (cached != m_rootFolderDateCache.cend())
        return *cached;
    // Until the folder's own dates are read (off the GUI thread: a root can
    // be a slow or unplugged network drive), it sorts by its registration.
    return {folder.addedAt, folder.addedAt};
}

void Page2FolderOrder::requestRootFolderDates(const QList<MediaFolder> &folders)
{
    QList<std::pair<QString, std::optional<QDateTime>>> wanted;
    for (const MediaFolder &folder : folders) {
        if (!folder.resolvedURL || m_rootFolderDateCache.contains(*folder.resolvedURL)
            || m_pendingRootFolderDates.contains(*folder.resolvedURL))
            continue;
        m_pendingRootFolderDates.insert(*folder.resolvedURL);
        wanted.append({*folder.resolvedURL, folder.addedAt});
    }
    if (wanted.isEmpty())
        return;
    const quint64 generation = m_rootFolderDateGeneration;
    // All the roots a rebuild lacks are read in one job, so their dates
    // arrive together and the rows are rebuilt once for them. The birth time
    // where the file system keeps one, else the date the folder was
    // registered.
    using Read = QList<std::pair<QString, Dates>>;
    QFuture<Read> read = QtConcurrent::run([wanted] {
        Read dates;
        dates.reserve(wanted.size());
        for (const auto &[path, addedAt] : wanted) {
            const QFileInfo info(path);
            const bool exists = info.exists();
            const QDateTime birth = exists ? info.birthTime() : QDateTime();
            const QDateTime modified = exists ? info.lastModified() : QDateTime();
            dates.append({path, Dates{birth.isValid() ? birth : addedAt, modified.isValid() ? modified : addedAt}});
        }
        return dates;
    });
    platform::whenFinished(read, this, [this, generation](const Read &dates) {
        if (generation != m_rootFolderDateGeneration)
            return;
        for (const auto &[path, folderDates] : dates) {
            m_pendingRootFolderDates.remove(path);
            m_rootFolderDateCache.insert(path, folderDates);
        }
        emit rootFolderDatesRead();
    });
}

void Page2FolderOrder::forgetRootFolderDates()
{
    m_rootFolderDateCache.clear();
    m_pendingRootFolderDates.clear();
    ++m_rootFolderDateGeneration;
}

SortedChildren Page2FolderOrder::sortedChildren(const QString &url, const QList<MediaSubfolder> &subfolders,
                                              const QList<MediaFile> &files)
{
    const LibrarySortField field = m_preferences.mediaFolderSortField();
    const bool ascending = m_preferences.mediaFolderSortDirection() == LibrarySortDirection::ascending;
    const auto cached = m_sortedChildrenCache.find(url);
    if (cached != m_sortedChildrenCache.end() && cached->sortField == field && cached->ascending == ascending) {
        if (cached->generation == m_sortedChildrenGeneration)
            return cached->children;
        if (cached->subfoldersFrom.isSharedWith(subfolders) && cached->filesFrom.isSharedWith(files)) {
            cached->generation = m_sortedChildrenGeneration;
            return cached->children;
        }
    }
    SortedChildren children;
    for (const MediaSubfolder &subfolder : subfolders)
        if (subfolder.cachedTotalFileCount >= 1)
            children.subfolders.append(subfolder);
    auto byField = [&](const QString &nameA, const QString &nameB, const std::optional<QDateTime> &dateA,
                       const std::optional<QDateTime> &dateB) {
        if (field == LibrarySortField::name) {
            const int order = finderCompare(nameA, nameB);
            return ascending ? order < 0 : order > 0;
        }
        const QDateTime x = orDistantPast(dateA);
        const QDateTime y = orDistantPast(dateB);
        if (x != y)
            return ascending ? x < y : x > y;
        return finderCompare(nameA, nameB) < 0;
    };
    const bool byCreation = field == LibrarySortField::creationDate;
    std::stable_sort(children.subfolders.begin(), children.subfolders.end(),
                     [&](const MediaSubfolder &a, const MediaSubfolder &b) {
                         return byField(a.name, b.name, byCreation ? a.creationDate : a.lastModificationDate,
                                        byCreation ? b.creationDate : b.lastModificationDate);
                     });
    children.files = files;
    std::stable_sort(children.files.begin(), children.files.end(), [&](const MediaFile &a, const MediaFile &b) {
        if (a.mediaType != b.mediaType)
            return int(a.mediaType) < int(b.mediaType);
        return byField(a.name, b.name, byCreation ? a.creationDate : a.modificationDate,
                       byCreation ? b.creationDate : b.modificationDate);
    });
    m_sortedChildrenCache.insert(
        url, CachedChildren{children, subfolders, files, m_sortedChildrenGeneration, field, ascending});
    return children;
}

} // namespace rc
