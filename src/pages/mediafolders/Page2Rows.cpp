#include "pages/mediafolders/Page2Rows.h"

#include "appservices/AppPreferences.h"
#include "core/PublishedField.h"
#include "model/VolumeNames.h"
#include "pages/mediafolders/Page2FolderOrder.h"
#include "pages/mediafolders/Page2RegisteredFolders.h"
#include "pages/mediafolders/Page2UsageMarks.h"
#include "repositories/MediaFoldersService.h"

#include <QMetaObject>
#include <QPointer>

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

Page2Rows::Page2Rows(Services services, Page2RegisteredFolders &registered, Page2FolderOrder &order,
                     Page2UsageMarks &usageMarks, QObject *parent)
    : QObject(parent)
    , m_services(std::move(services))
    , m_registered(registered)
    , m_order(order)
    , m_usageMarks(usageMarks)
    , m_folderListNavigator(m_services.clock, std::chrono::milliseconds(400))
{
}

void Page2Rows::rebuildFlatDisplayItems()
{
    MediaFoldersService &manager = m_services.registry;
    const QSet<QUuid> expandedFolders = manager.expandedFolderIDs();
    const QSet<QString> expandedSubfolders = manager.expandedSubfolderPaths();

    // The mounted-volume list is read only when some folder is a whole volume.
    QHash<QString, bool> volumeLocality;
    const bool anyVolumeRoot =
        std::any_of(m_registered.folders().cbegin(), m_registered.folders().cend(), [](const MediaFolder &folder) {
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
        publish(this, m_flatDisplayItems, same, &Page2Rows::flatDisplayItemsChanged);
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
        publish(this, m_flatDisplayItems, std::move(rows), &Page2Rows::flatDisplayItemsChanged);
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

    emit rowsRebuilt();
}

void Page2Rows::appendSubfolderRows(const QList<MediaSubfolder> &subfolders, int depth, const QUuid &rootId,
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

void Page2Rows::appendFileRows(const QList<MediaFile> &files, int depth, const QString &containingURL,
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

void Page2Rows::buildFileMapIfStale() const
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

void Page2Rows::buildParentMapIfStale() const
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

void Page2Rows::buildFirstChildMapIfStale() const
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

void Page2Rows::applyUsageState()
{
    switch (m_usageMarks.apply()) {
    case Page2UsageMarks::Applied::unchanged:
        return;
    case Page2UsageMarks::Applied::recoloured:
        // A root keeps its rows until told otherwise: they are made again.
        for (RowSegment &segment : m_rowSegments)
            segment.usageVersion = -1;
        break;
    case Page2UsageMarks::Applied::newVersion:
        break;
    }
    rebuildFlatDisplayItems();
}

void Page2Rows::applySortPreference()
{
    m_order.forgetSortedChildren();
    m_usageMarks.forgetFileMarks();
    m_order.forgetRootFolderDates();
    rebuildFlatDisplayItems();
}

} // namespace rc
