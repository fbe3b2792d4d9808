// The folder list rows (19.110) and the orders behind them (19.111).
#include "pages/mediafolders/Page2ViewModel.h"

#include "appservices/AppPreferences.h"
#include "core/FinderOrder.h"
#include "core/PathContainment.h"
#include "model/CollectFiles.h"
#include "model/VolumeNames.h"
#include "repositories/DefaultFileUsageRepository.h"
#include "platform/WhenFinished.h"
#include "repositories/DefaultMediaFolderRepository.h"

#include <QFileInfo>
#include <QMetaObject>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <utility>

namespace rc {

namespace {

QDateTime orDistantPast(const std::optional<QDateTime> &date)
{
    return date && date->isValid() ? *date : MediaFolder::distantPast();
}

std::optional<QString> rowPathOf(const MediaFolder &folder)
{
    if (folder.resolvedURL)
        return folder.resolvedURL;
    return folder.lastKnownPath;
}

} // namespace

void Page2ViewModel::rebuildFlatDisplayItems()
{
    MediaFoldersService &manager = registry();
    const QSet<QUuid> expandedFolders = manager.expandedFolderIDs();
    const QSet<QString> expandedSubfolders = manager.expandedSubfolderPaths();

    // The mounted-volume list is read only when some folder is a whole volume.
    QHash<QString, bool> volumeLocality;
    const bool anyVolumeRoot = std::any_of(m_folders.cbegin(), m_folders.cend(), [](const MediaFolder &folder) {
        const std::optional<QString> path = rowPathOf(folder);
        return path && isVolumeRootPath(path);
    });
    if (anyVolumeRoot) {
        const QList<FCPQuickScanService::VolumeInfo> volumes =
            m_services.mountedVolumes ? m_services.mountedVolumes() : FCPQuickScanService::mountedVolumes();
        for (const FCPQuickScanService::VolumeInfo &volume : volumes)
            if (!volumeLocality.contains(volume.url))
                volumeLocality.insert(volume.url, volume.isLocal);
    }

    QList<FolderListItem> rows;
    QList<QString> ids;
    QHash<QString, bool> expandedMap;
    QHash<QUuid, bool> corrections;
    // The last list's sizes: a rebuild mostly gives the same rows again.
    rows.reserve(m_flatDisplayItems.size());
    ids.reserve(m_flatDisplayItems.size());
    expandedMap.reserve(m_isFolderExpandedMap.size());

    refreshUsageCachesIfNeeded();
    const QList<MediaFolder> roots = sortedRootFolders(m_folders);
    for (const MediaFolder &folder : roots) {
        const std::optional<QString> url = rowPathOf(folder);
        if (!url)
            continue;
        const std::optional<QString> driveName =
            folder.lastKnownVolumeName ? folder.lastKnownVolumeName : resolveVolumeName(url);
        bool isLocal = folder.isLocalVolume;
        const auto known = volumeLocality.constFind(*url);
        if (known != volumeLocality.cend()) {
            isLocal = *known;
            if (isLocal != folder.isLocalVolume)
                corrections.insert(folder.id, isLocal);
        }
        FolderListItem row;
        row.id = *url;
        row.depth = 0;
        row.kind = FolderListItem::Kind::rootFolder;
        row.payload = std::make_shared<const MediaFolder>(folder);
        row.parentFolderId = folder.id;
        row.volumeRootIcon = volumeSymbolName(url, !isLocal);
        ids.append(*url);
        rows.append(std::move(row));

        const bool expanded = expandedFolders.contains(folder.id) && folder.isFullyLoaded;
        expandedMap.insert(*url, expanded);
        if (!expanded)
            continue;
        const SortedChildren children = sortedChildren(*url, folder.subfolders, folder.files);
        appendSubfolderRows(children.subfolders, 1, folder.id, driveName, expandedSubfolders, rows, ids,
                            expandedMap);
        appendFileRows(children.files, 1, *url, folder.id, driveName, rows, ids);
    }

    // The old file, parent and first-child maps are let go when they are
    // next asked for, not here.
    m_fileMapStale = m_parentMapStale = m_firstChildMapStale = true;
    m_isFolderExpandedMap = std::move(expandedMap);
    assign(m_flatDisplayItems, std::move(rows), &Page2ViewModel::flatDisplayItemsChanged);
    m_folderListNavigator.setItems(std::move(ids));
    if (!corrections.isEmpty()) {
        // After this rebuild returns: the registry republishes, which must not
        // re-enter the rebuild that caused it.
        QPointer<QObject> target(&manager);
        QMetaObject::invokeMethod(
            this,
            [target, corrections] {
                if (target)
                    static_cast<MediaFoldersService *>(target.data())->applyLocalVolumeFlags(corrections);
            },
            Qt::QueuedConnection);
    }

    // The navigator holds every row's id.
    const auto visible = [this](const QString &url) { return m_folderListNavigator.contains(url); };
    const bool fileFine = !m_selectedFileURL || visible(*m_selectedFileURL);
    const bool folderFine = !m_selectedFolderURL || visible(*m_selectedFolderURL);
    if (fileFine && folderFine) {
        restoreHiddenSelection();
        if (m_selectedFileURL && visible(*m_selectedFileURL))
            m_folderListNavigator.select(m_selectedFileURL);
        else if (m_selectedFolderURL && visible(*m_selectedFolderURL))
            m_folderListNavigator.select(m_selectedFolderURL);
    } else {
        hideInvisibleSelection();
    }
}

void Page2ViewModel::appendSubfolderRows(const QList<MediaSubfolder> &subfolders, int depth, const QUuid &rootId,
                                         const std::optional<QString> &driveName,
                                         const QSet<QString> &expandedSubfolderPaths, QList<FolderListItem> &rows,
                                         QList<QString> &ids, QHash<QString, bool> &expandedMap)
{
    for (const MediaSubfolder &subfolder : subfolders) {
        ids.append(subfolder.url);
        const bool expanded = expandedSubfolderPaths.contains(subfolder.url);
        expandedMap.insert(subfolder.url, expanded);
        // Made in place; the reference ends before the recursion appends.
        FolderListItem &row = rows.emplaceBack();
        row.id = subfolder.url;
        row.depth = depth;
        row.kind = FolderListItem::Kind::subfolder;
        row.payload = subfolder;
        row.parentFolderId = rootId;
        row.isUsed = isSubfolderUsed(subfolder.url);
        if (!expanded)
            continue;
        const SortedChildren children = sortedChildren(subfolder.url, subfolder.subfolders, subfolder.files);
        appendSubfolderRows(children.subfolders, depth + 1, rootId, driveName, expandedSubfolderPaths, rows, ids,
                            expandedMap);
        appendFileRows(children.files, depth + 1, subfolder.url, rootId, driveName, rows, ids);
    }
}

void Page2ViewModel::appendFileRows(const QList<MediaFile> &files, int depth, const QString &containingURL,
                                    const QUuid &rootId, const std::optional<QString> &driveName,
                                    QList<FolderListItem> &rows, QList<QString> &ids)
{
    FolderFileMarks &cached = m_fileMarksCache[containingURL];
    if (cached.usageVersion != m_usageCacheVersion || !cached.files.isSharedWith(files)) {
        cached.usageVersion = m_usageCacheVersion;
        cached.files = files;
        cached.marks.resize(files.size());
        for (qsizetype i = 0; i < files.size(); ++i) {
            const QString &url = files.at(i).url;
            cached.marks[i] = quint8((cachedFileUsageFlag(url, m_usedFileCache, false) ? 1 : 0)
                                     | (cachedFileUsageFlag(url, m_reusableFileCache, true) ? 2 : 0));
        }
        // An answer that was not known yet is asked again next time.
        if (!usage().filterUsedURLs({}))
            cached.usageVersion = -1;
    }
    qsizetype index = 0;
    for (const MediaFile &file : files) {
        const quint8 marks = cached.marks.at(index++);
        ids.append(file.url);
        FolderListItem &row = rows.emplaceBack();
        row.id = file.url;
        row.depth = depth;
        row.kind = FolderListItem::Kind::file;
        row.payload = file;
        row.parentFolderId = rootId;
        row.driveName = driveName;
        row.isUsed = marks & 1;
        row.isReusable = marks & 2;
    }
}

bool Page2ViewModel::isSubfolderUsed(const QString &url)
{
    const auto cached = m_usedFolderCache.constFind(url);
    if (cached != m_usedFolderCache.cend())
        return *cached;
    const bool used = usage().isFolderUsed(url) || m_reusableFolderSetCache.contains(url);
    m_usedFolderCache.insert(url, used);
    return used;
}

void Page2ViewModel::buildFileMapIfStale() const
{
    if (!std::exchange(m_fileMapStale, false))
        return;
    QHash<QString, MediaFile> fileMap;
    fileMap.reserve(m_navigatorFileMap.size());
    for (const FolderListItem &row : m_flatDisplayItems)
        if (const MediaFile *file = row.file())
            fileMap.insert(row.id, *file);
    m_navigatorFileMap = std::move(fileMap);
}

void Page2ViewModel::buildParentMapIfStale() const
{
    if (!std::exchange(m_parentMapStale, false))
        return;
    QHash<QString, QString> parentMap;
    parentMap.reserve(m_parentURLMap.size());
    // A row's container is the last folder row one level up: a folder's own
    // file rows follow its subfolders' contents, which sit deeper.
    QList<const QString *> containers;
    for (const FolderListItem &row : m_flatDisplayItems) {
        if (row.depth > 0 && row.depth <= containers.size())
            parentMap.insert(row.id, *containers.at(row.depth - 1));
        if (row.kind == FolderListItem::Kind::file)
            continue;
        containers.resize(row.depth + 1);
        containers[row.depth] = &row.id;
    }
    m_parentURLMap = std::move(parentMap);
}

void Page2ViewModel::buildFirstChildMapIfStale() const
{
    if (!std::exchange(m_firstChildMapStale, false))
        return;
    const QList<FolderListItem> &rows = m_flatDisplayItems;
    QHash<QString, QString> firstChild;
    for (qsizetype i = 0; i + 1 < rows.size(); ++i) {
        const FolderListItem &row = rows.at(i);
        if (row.kind != FolderListItem::Kind::file && rows.at(i + 1).depth == row.depth + 1)
            firstChild.insert(row.id, rows.at(i + 1).id);
    }
    m_firstChildURLMap = std::move(firstChild);
}

void Page2ViewModel::refreshUsageCachesIfNeeded()
{
    if (m_usageCacheVersion == m_cacheVersion)
        return;
    m_usedFileCache.clear();
    m_reusableFileCache.clear();
    m_usedFolderCache.clear();
    m_fileMarksCache.clear();
    m_reusableFolderSetCache = usage().reusableFolderPaths();
    m_usageCacheVersion = m_cacheVersion;
}

bool Page2ViewModel::cachedFileUsageFlag(const QString &url, QHash<QString, bool> &cache, bool reusable)
{
    const auto cached = cache.constFind(url);
    if (cached != cache.cend())
        return *cached;
    FileUsageService &service = usage();
    bool flag = false;
    if (reusable) {
        flag = service.reusableFilePaths().contains(url);
    } else {
        const std::optional<QHash<QString, bool>> answer = service.filterUsedURLs({url});
        // Until the usage keys are built nothing is known: no mark, and
        // nothing cached, so that the mark appears once they are.
        if (!answer)
            return false;
        flag = answer->value(url, false);
    }
    cache.insert(url, flag);
    return flag;
}

void Page2ViewModel::hideInvisibleSelection()
{
    if (m_selectedFileURL)
        m_collapsedHiddenFileSelection = HiddenFileSelectionSnapshot{
            *m_selectedFileURL, m_selectedMediaFile, m_cachedFCPMediaFile, m_selectedFolderURL, m_analysisResult};
    else
        m_collapsedHiddenFileSelection.reset();
    for (std::optional<CancellationToken> *task : {&m_folderAnalyzeTask, &m_fileAnalyzeTask}) {
        if (*task)
            (*task)->cancel();
        task->reset();
    }
    setSelectedFolderURL(std::nullopt);
    setSelectedFileURL(std::nullopt);
    setSelectedMediaFile(std::nullopt);
    setCachedFCPMediaFile(std::nullopt);
    setAnalysisResult(emptyFolderAnalysisResult());
    rebuildLibraryMatchMaps();
    setLastAnalyzedAt(std::nullopt);
}

void Page2ViewModel::restoreHiddenSelection()
{
    const auto visible = [this](const QString &url) { return m_folderListNavigator.contains(url); };
    if (m_selectedFileURL || m_selectedFolderURL || !m_collapsedHiddenFileSelection
        || !visible(m_collapsedHiddenFileSelection->fileURL))
        return;
    const HiddenFileSelectionSnapshot snapshot = *m_collapsedHiddenFileSelection;
    setSelectedFileURL(snapshot.fileURL);
    if (snapshot.selectedMediaFile)
        setSelectedMediaFile(snapshot.selectedMediaFile);
    else if (navigatorFileMap().contains(snapshot.fileURL))
        setSelectedMediaFile(navigatorFileMap().value(snapshot.fileURL));
    else
        setSelectedMediaFile(std::nullopt);
    setCachedFCPMediaFile(snapshot.cachedFCPMediaFile);
    if (snapshot.selectedFolderURL && visible(*snapshot.selectedFolderURL))
        setSelectedFolderURL(snapshot.selectedFolderURL);
    else
        setSelectedFolderURL(std::nullopt);
    applyFileAnalysis(snapshot.analysisResult, snapshot.fileURL, snapshot.fileURL);
    m_collapsedHiddenFileSelection.reset();
}

// ---- orders (19.111) -------------------------------------------------------------------------

QList<MediaFolder> Page2ViewModel::sortedRootFolders(const QList<MediaFolder> &folders)
{
    const LibrarySortField field = m_services.preferences.mediaFolderSortField();
    const bool ascending = m_services.preferences.mediaFolderSortDirection() == LibrarySortDirection::ascending;
    QList<MediaFolder> sorted = folders;
    std::stable_sort(sorted.begin(), sorted.end(), [&](const MediaFolder &a, const MediaFolder &b) {
        return compareRootFolders(a, b, field, ascending);
    });
    return sorted;
}

bool Page2ViewModel::compareRootFolders(const MediaFolder &a, const MediaFolder &b, LibrarySortField field,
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

Page2ViewModel::Dates Page2ViewModel::rootFolderDates(const MediaFolder &folder)
{
    if (!folder.resolvedURL)
        return {folder.addedAt, folder.addedAt};
    const auto cached = m_rootFolderDateCache.constFind(*folder.resolvedURL);
    if (cached != m_rootFolderDateCache.cend())
        return *cached;
    requestRootFolderDates(folder);
    // Until the folder's own dates are read (off the GUI thread: a root can
    // be a slow or unplugged network drive), it sorts by its registration.
    return {folder.addedAt, folder.addedAt};
}

void Page2ViewModel::requestRootFolderDates(const MediaFolder &folder)
{
    const QString path = *folder.resolvedURL;
    if (m_pendingRootFolderDates.contains(path))
        return;
    m_pendingRootFolderDates.insert(path);
    const quint64 generation = m_rootFolderDateGeneration;
    // The birth time where the file system keeps one, else the date the
    // folder was registered.
    QFuture<std::pair<QDateTime, QDateTime>> read = QtConcurrent::run([path] {
        const QFileInfo info(path);
        if (!info.exists())
            return std::pair<QDateTime, QDateTime>{};
        return std::pair<QDateTime, QDateTime>{info.birthTime(), info.lastModified()};
    });
    platform::whenFinished(read, this, [this, path, generation, addedAt = folder.addedAt](
                                           const std::pair<QDateTime, QDateTime> &read) {
        if (generation != m_rootFolderDateGeneration)
            return;
        m_pendingRootFolderDates.remove(path);
        const Dates dates{read.first.isValid() ? read.first : addedAt,
                          read.second.isValid() ? read.second : addedAt};
        m_rootFolderDateCache.insert(path, dates);
        // One rebuild for every date that arrives in the same turn.
        if (m_rootFolderDatesRebuildPosted)
            return;
        m_rootFolderDatesRebuildPosted = true;
        QMetaObject::invokeMethod(this, [this] {
            m_rootFolderDatesRebuildPosted = false;
            rebuildFlatDisplayItems();
        }, Qt::QueuedConnection);
    });
}

void Page2ViewModel::forgetRootFolderDates()
{
    m_rootFolderDateCache.clear();
    m_pendingRootFolderDates.clear();
    ++m_rootFolderDateGeneration;
}

SortedChildren Page2ViewModel::sortedChildren(const QString &url, const QList<MediaSubfolder> &subfolders,
                                              const QList<MediaFile> &files)
{
    const auto cached = m_sortedChildrenCache.constFind(url);
    if (cached != m_sortedChildrenCache.cend())
        return *cached;
    SortedChildren children;
    for (const MediaSubfolder &subfolder : subfolders)
        if (subfolder.cachedTotalFileCount >= 1)
            children.subfolders.append(subfolder);
    const LibrarySortField field = m_services.preferences.mediaFolderSortField();
    const bool ascending = m_services.preferences.mediaFolderSortDirection() == LibrarySortDirection::ascending;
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
    m_sortedChildrenCache.insert(url, children);
    return children;
}

void Page2ViewModel::collectFilesRecursively(const QList<MediaSubfolder> &subfolders, QList<MediaFile> &files)
{
    collectFiles(subfolders, files);
}

void Page2ViewModel::rescanFolderOfMissingFile(const QString &fileURL)
{
    for (const MediaFolder &folder : std::as_const(m_folders)) {
        if (!folder.resolvedURL || !isSameOrInside(fileURL, *folder.resolvedURL))
            continue;
        QSet<QString> missing = m_missingPaths;
        missing.remove(fileURL);
        setMissingPaths(std::move(missing));
        const QUuid id = folder.id;
        if (refreshFolderHook)
            refreshFolderHook(id);
        else
            refreshFolder(id);
        return;
    }
}

} // namespace rc
