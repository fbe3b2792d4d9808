#include "storage/FolderAnalysisStorageManager.h"

#include "core/VolumePaths.h"
#include "storage/ReverseIndexView.h"

namespace rc {
namespace {

// Items grouped by their folder's path, each group in input order.
template<typename Item>
QHash<QString, QList<Item>> groupByFolder(const QList<Item> &items)
{
    QHash<QString, QList<Item>> groups;
    for (const Item &item : items)
        groups[item.folderURL].append(item);
    return groups;
}

qint64 distinctMatchedPaths(const QList<LibraryMatch> &matches)
{
    return allMatchedFilePaths(matches).size();
}

} // namespace

std::optional<FolderAnalysisStorageManager::UpdatedEntry>
FolderAnalysisStorageManager::storeUpdatedRecord(const QString &folderURL, const FolderAnalysisResult &updated)
{
    const QString &path = folderURL;
    const LibrarySnapshotID snapshot = currentLibrarySnapshotID();

    // The record's key, probed in memory only: the cached volume key, the
    // path itself, then the path index.
    std::optional<QString> key;
    QDateTime folderModificationDate;
    auto probe = [&](const QString &candidate) {
        QMutexLocker lock(&m_lock);
        if (!m_memoryStorage)
            return false;
        const auto it = m_memoryStorage->constFind(candidate);
        if (it == m_memoryStorage->cend())
            return false;
        key = candidate;
        folderModificationDate = it->folderModificationDate;
        return true;
    };
    const std::optional<QString> cached = PathCacheQueue::shared().sync([&] { return knownVolumeKey(path); });
    if (!(cached && probe(*cached)) && !probe(path)) {
        std::optional<QString> mapped;
        {
            QMutexLocker lock(&m_lock);
            const auto it = m_pathToStableKeyIndex.constFind(path);
            if (it != m_pathToStableKeyIndex.cend())
                mapped = *it;
        }
        if (!(mapped && probe(*mapped)))
            return std::nullopt;
    }

    StoredFolderAnalysis record;
    record.describeFolder(folderURL, folderModificationDate);
    record.analysisResult = updated;
    record.librarySnapshotID = snapshot;
    {
        QMutexLocker lock(&m_lock);
        // Removed by another thread since the probe: stays removed.
        if (!m_memoryStorage || !m_memoryStorage->contains(*key))
            return std::nullopt;
        record.storedAt = storedAtNowLocked();
        m_memoryStorage->insert(*key, record);
        m_lruCache->setValue(*key, record, kRecordCost);
    }
    return UpdatedEntry{*key, record};
}

QList<FolderAnalysisStorageManager::UpdatedEntry>
FolderAnalysisStorageManager::finishUpdates(QList<UpdatedEntry> entries)
{
    if (!entries.isEmpty() && !m_factoryResetInProgress.load())
        scheduleJSONSave();
    return entries;
}

QList<FolderAnalysisStorageManager::UpdatedEntry>
FolderAnalysisStorageManager::applyAppendedMatches(const QList<AppendedMatch> &matches)
{
    if (matches.isEmpty())
        return {};
    QList<UpdatedEntry> entries;
    const auto groups = groupByFolder(matches);
    for (auto group = groups.cbegin(); group != groups.cend(); ++group) {
        const QString &folderURL = group->first().folderURL;
        const std::optional<StoredFolderAnalysis> record = getFromMemory(folderURL, true);
        if (!record)
            continue;

        // Per library, in the order the libraries first appear.
        QStringList libraryOrder;
        QHash<QString, QPair<QString, QList<MatchedFile>>> byLibrary;
        for (const AppendedMatch &item : *group) {
            auto it = byLibrary.find(item.libraryPath);
            if (it == byLibrary.end()) {
                libraryOrder.append(item.libraryPath);
                it = byLibrary.insert(item.libraryPath, {item.libraryName, {}});
            }
            it->second.append(item.matchedFile);
        }

        QList<LibraryMatch> libraryMatches = record->analysisResult.libraryMatches;
        qint64 added = 0;
        for (const QString &libraryPath : std::as_const(libraryOrder)) {
            const auto &[libraryName, files] = byLibrary.value(libraryPath);
            const auto existing = std::find_if(libraryMatches.begin(), libraryMatches.end(),
                                               [&](const LibraryMatch &m) { return m.libraryPath == libraryPath; });
            if (existing == libraryMatches.end()) {
                libraryMatches.append(LibraryMatch{QUuid::createUuid(), libraryPath, libraryName, files});
                added += files.size();
                continue;
            }
            QSet<QString> known;
            for (const MatchedFile &file : std::as_const(existing->matchedFiles))
                known.insert(file.filePath);
            QList<MatchedFile> newFiles;
            for (const MatchedFile &file : files)
                if (!known.contains(file.filePath))
                    newFiles.append(file);
            added += newFiles.size();
            if (!newFiles.isEmpty())
                existing->matchedFiles.append(newFiles); // id and stored name stay
        }
        if (added == 0)
            continue;

        FolderAnalysisResult result = record->analysisResult;
        result.totalFiles += added;
        result.libraryMatches = libraryMatches;
        result.usedFiles = distinctMatchedPaths(libraryMatches);
        if (auto entry = storeUpdatedRecord(folderURL, result))
            entries.append(*entry);
    }
    return finishUpdates(std::move(entries));
}

QList<FolderAnalysisStorageManager::UpdatedEntry>
FolderAnalysisStorageManager::applyRemovedMatches(const QList<RemovedMatch> &removals)
{
    if (removals.isEmpty())
        return {};
    QList<UpdatedEntry> entries;
    const auto groups = groupByFolder(removals);
    for (auto group = groups.cbegin(); group != groups.cend(); ++group) {
        const QString &folderURL = group->first().folderURL;
        const std::optional<StoredFolderAnalysis> record = getFromMemory(folderURL, true);
        if (!record)
            continue;
        QSet<QString> paths;
        for (const RemovedMatch &item : *group)
            paths.insert(item.filePath);
        if (auto entry = storeUpdatedRecord(folderURL, record->analysisResult.removingPaths(paths)))
            entries.append(*entry);
    }
    return finishUpdates(std::move(entries));
}

QList<FolderAnalysisStorageManager::UpdatedEntry>
FolderAnalysisStorageManager::addReusableFiles(const QString &folderURL, qint64 count, const QStringList &paths)
{
    if (count <= 0 && paths.isEmpty())
        return {};
    const std::optional<StoredFolderAnalysis> record = getFromMemory(folderURL, true);
    if (!record)
        return {};
    auto entry = storeUpdatedRecord(folderURL, record->analysisResult.addingReusablePaths(count, paths));
    if (!entry)
        return {};
    return finishUpdates({*entry});
}

} // namespace rc
