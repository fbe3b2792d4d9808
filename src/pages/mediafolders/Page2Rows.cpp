// The folder list rows and the orders behind them.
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
    const bool anyVolumeRoot = std::any_of(m_registered.folders().cbegin(), m_registered.folders().cend(), [](const MediaFolder &folder) {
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

    m_usageMarks.refreshIfNeeded();
    const LibrarySortField sortField = m_services.preferences.mediaFolderSortField();
    const bool ascending = m_services.preferences.mediaFolderSortDirection() == LibrarySortDirection::ascending;
    // Marks read before the usage keys exist are asked again next time.
    const qint64 usageVersion = m_usageMarks.markedVersion();
    QHash<QUuid, qsizetype> previousSegment;
    previousSegment.reserve(m_rowSegments.size());
    for (qsizetype i = 0; i < m_rowSegments.size(); ++i)
        previousSegment.insert(m_rowSegments.at(i).folder.id, i);

    // The segments this rebuild's rows follow from, decided before any row is
    // made: when every root keeps its rows at their place, the list stays.
    struct Plan {
        RowSegment segment;
        const RowSegment *previous = nullptr; // rows below the root to copy
        bool wholeSegmentKept = false;
    };
    QList<Plan> plans;
    QHash<QUuid, bool> corrections;
    const QList<MediaFolder> roots = m_order.sortedRootFolders(m_registered.folders());
    plans.reserve(roots.size());
    bool keepAll = true;
    qsizetype position = 0;
    for (const MediaFolder &folder : roots) {
        const std::optional<QString> url = rowPathOf(folder);
        if (!url)
            continue;
        bool isLocal = folder.isLocalVolume;
        const auto known = volumeLocality.constFind(*url);
        if (known != volumeLocality.cend()) {
            isLocal = *known;
            if (isLocal != folder.isLocalVolume)
                corrections.insert(folder.id, isLocal);
        }
        Plan &plan = plans.emplaceBack();
        RowSegment &segment = plan.segment;
        segment.folder = folder;
        segment.expanded = expandedFolders.contains(folder.id) && folder.isFullyLoaded;
        segment.driveName = folder.lastKnownVolumeName ? folder.lastKnownVolumeName : resolveVolumeName(url);
        segment.volumeRootIcon = volumeSymbolName(url, !isLocal);
        segment.usageVersion = usageVersion;
        segment.sortField = sortField;
        segment.ascending = ascending;
        const auto found = previousSegment.constFind(folder.id);
        const RowSegment *previous = found != previousSegment.cend() ? &m_rowSegments.at(*found) : nullptr;
        const bool childrenKept = previous && previous->usageVersion != -1
            && previous->usageVersion == usageVersion && previous->sortField == sortField
            && previous->ascending == ascending && previous->expanded == segment.expanded
            && previous->driveName == segment.driveName && rowPathOf(previous->folder) == url
            && previous->folder.subfolders.isSharedWith(folder.subfolders)
            && previous->folder.files.isSharedWith(folder.files)
            && std::all_of(previous->expansionReads.cbegin(), previous->expansionReads.cend(),
                           [&](const std::pair<QString, bool> &read) {
                               return expandedSubfolders.contains(read.first) == read.second;
                           });
        if (childrenKept) {
            plan.previous = previous;
            segment.expansionReads = previous->expansionReads;
            plan.wholeSegmentKept =
                folder.isUnchangedFrom(previous->folder) && previous->volumeRootIcon == segment.volumeRootIcon;
        }
        keepAll = keepAll && plan.wholeSegmentKept && previous->begin == position;
        position += plan.wholeSegmentKept ? previous->end - previous->begin : 0;
    }
    keepAll = keepAll && plans.size() == m_rowSegments.size();

    if (keepAll) {
        // The very rows again: published again (the views rely on every
        // rebuild being published), and the maps made from them still hold.
        for (qsizetype i = 0; i < plans.size(); ++i) {
            plans[i].segment.begin = m_rowSegments.at(i).begin;
            plans[i].segment.end = m_rowSegments.at(i).end;
        }
        const QList<FolderListItem> same = m_flatDisplayItems;
        assign(m_flatDisplayItems, same, &Page2ViewModel::flatDisplayItemsChanged);
    } else {
        QList<FolderListItem> rows;
        QList<QString> ids;
        QHash<QString, bool> expandedMap;
        // The last list's sizes: a rebuild mostly gives the same rows again.
        rows.reserve(m_flatDisplayItems.size());
        ids.reserve(m_flatDisplayItems.size());
        expandedMap.reserve(m_isFolderExpandedMap.size());
        for (Plan &plan : plans) {
            RowSegment &segment = plan.segment;
            const MediaFolder &folder = segment.folder;
            const QString url = *rowPathOf(folder);
            segment.begin = rows.size();
            FolderListItem row;
            row.id = url;
            row.depth = 0;
            row.kind = FolderListItem::Kind::rootFolder;
            row.payload = std::make_shared<const MediaFolder>(folder);
            row.parentFolderId = folder.id;
            row.volumeRootIcon = segment.volumeRootIcon;
            ids.append(url);
            rows.append(std::move(row));
            expandedMap.insert(url, segment.expanded);
            if (plan.previous) {
                for (qsizetype i = plan.previous->begin + 1; i < plan.previous->end; ++i) {
                    rows.append(m_flatDisplayItems.at(i));
                    ids.append(m_rowIds.at(i));
                }
            } else if (segment.expanded) {
                const SortedChildren children = m_order.sortedChildren(url, folder.subfolders, folder.files);
                appendSubfolderRows(children.subfolders, 1, folder.id, segment.driveName, expandedSubfolders, rows,
                                    ids, segment.expansionReads);
                appendFileRows(children.files, 1, url, folder.id, segment.driveName, rows, ids);
            }
            for (const std::pair<QString, bool> &read : std::as_const(segment.expansionReads))
                expandedMap.insert(read.first, read.second);
            segment.end = rows.size();
        }
        // The old file, parent and first-child maps are let go when they are
        // next asked for, not here.
        m_fileMapStale = m_parentMapStale = m_firstChildMapStale = true;
        m_isFolderExpandedMap = std::move(expandedMap);
        m_rowIds = std::move(ids);
        assign(m_flatDisplayItems, std::move(rows), &Page2ViewModel::flatDisplayItemsChanged);
    }
    m_rowSegments.clear();
    m_rowSegments.reserve(plans.size());
    for (Plan &plan : plans)
        m_rowSegments.append(std::move(plan.segment));
    m_folderListNavigator.setItems(m_rowIds);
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
                                         QList<QString> &ids, ExpansionReads &expansionReads)
{
    for (const MediaSubfolder &subfolder : subfolders) {
        ids.append(subfolder.url);
        const bool expanded = expandedSubfolderPaths.contains(subfolder.url);
        expansionReads.append({subfolder.url, expanded});
        // Made in place; the reference ends before the recursion appends.
        FolderListItem &row = rows.emplaceBack();
        row.id = subfolder.url;
        row.depth = depth;
        row.kind = FolderListItem::Kind::subfolder;
        row.payload = subfolder;
        row.parentFolderId = rootId;
        row.isUsed = m_usageMarks.isSubfolderUsed(subfolder.url);
        if (!expanded)
            continue;
        const SortedChildren children = m_order.sortedChildren(subfolder.url, subfolder.subfolders, subfolder.files);
        appendSubfolderRows(children.subfolders, depth + 1, rootId, driveName, expandedSubfolderPaths, rows, ids,
                            expansionReads);
        appendFileRows(children.files, depth + 1, subfolder.url, rootId, driveName, rows, ids);
    }
}

void Page2ViewModel::appendFileRows(const QList<MediaFile> &files, int depth, const QString &containingURL,
                                    const QUuid &rootId, const std::optional<QString> &driveName,
                                    QList<FolderListItem> &rows, QList<QString> &ids)
{
    const QList<quint8> marksOfFiles = m_usageMarks.fileMarks(containingURL, files);
    qsizetype index = 0;
    for (const MediaFile &file : files) {
        const quint8 marks = marksOfFiles.at(index++);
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

void Page2ViewModel::rescanFolderOfMissingFile(const QString &fileURL)
{
    for (const MediaFolder &folder : std::as_const(m_registered.folders())) {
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
