#include "storage/FolderAnalysisMatchUpdates.h"

#include "core/StandardizedPath.h"
#include "core/VolumePaths.h"
#include "model/CollectFiles.h"
#include "model/FileSizeFormat.h"
#include "storage/FolderAnalysisLookups.h"
#include "storage/FolderAnalysisRecords.h"
#include "storage/MediaFolderRegistryView.h"
#include "storage/ReverseIndexView.h"

#include <algorithm>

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

FolderAnalysisMatchUpdates::FolderAnalysisMatchUpdates(FolderAnalysisRecords &records, FolderAnalysisLookups &lookups,
                                                       std::function<void()> changed)
    : m_records(records), m_lookups(lookups), m_changed(std::move(changed))
{
}

std::optional<FolderAnalysisUpdatedEntry>
FolderAnalysisMatchUpdates::storeUpdatedRecord(const QString &folderURL, const FolderAnalysisResult &updated)
{
    const QString &path = folderURL;
    const LibrarySnapshotID snapshot = currentLibrarySnapshotID();

    // The record's key, probed in memory only: the cached volume key, the
    // path itself, then the path index.
    std::optional<QString> key;
    QDateTime folderModificationDate;
    auto probe = [&](const QString &candidate) {
        QMutexLocker lock(&m_records.mutex);
        if (!m_records.memoryStorage)
            return false;
        const auto it = m_records.memoryStorage->constFind(candidate);
        if (it == m_records.memoryStorage->cend())
            return false;
        key = candidate;
        folderModificationDate = it->folderModificationDate;
        return true;
    };
    const std::optional<QString> cached = FolderAnalysisRecords::cachedVolumeKeyOf(path);
    if (!(cached && probe(*cached)) && !probe(path)) {
        const std::optional<QString> mapped = m_records.mappedKey(path);
        if (!(mapped && probe(*mapped)))
            return std::nullopt;
    }

    StoredFolderAnalysis record;
    record.describeFolder(folderURL, folderModificationDate);
    record.analysisResult = updated;
    record.librarySnapshotID = snapshot;
    {
        QMutexLocker lock(&m_records.mutex);
        // Removed by another thread since the probe: stays removed.
        if (!m_records.memoryStorage || !m_records.memoryStorage->contains(*key))
            return std::nullopt;
        record.storedAt = m_records.storedAtNowLocked();
        m_records.memoryStorage->insert(*key, record);
        m_records.cache.setValue(*key, record, FolderAnalysisRecords::kRecordCost);
    }
    return FolderAnalysisUpdatedEntry{*key, record};
}

QList<FolderAnalysisUpdatedEntry>
FolderAnalysisMatchUpdates::finishUpdates(QList<FolderAnalysisUpdatedEntry> entries)
{
    if (!entries.isEmpty() && !m_records.factoryResetInProgress.load())
        m_changed();
    return entries;
}

QList<FolderAnalysisUpdatedEntry>
FolderAnalysisMatchUpdates::applyAppendedMatches(const QList<FolderAppendedMatch> &matches)
{
    if (matches.isEmpty())
        return {};
    QList<FolderAnalysisUpdatedEntry> entries;
    const auto groups = groupByFolder(matches);
    for (auto group = groups.cbegin(); group != groups.cend(); ++group) {
        const QString &folderURL = group->first().folderURL;
        const std::optional<StoredFolderAnalysis> record = m_lookups.getFromMemory(folderURL, true);
        if (!record)
            continue;

        // Per library, in the order the libraries first appear.
        QStringList libraryOrder;
        QHash<QString, QPair<QString, QList<MatchedFile>>> byLibrary;
        for (const FolderAppendedMatch &item : *group) {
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

QList<FolderAnalysisUpdatedEntry>
FolderAnalysisMatchUpdates::applyRemovedMatches(const QList<FolderRemovedMatch> &removals)
{
    if (removals.isEmpty())
        return {};
    QList<FolderAnalysisUpdatedEntry> entries;
    const auto groups = groupByFolder(removals);
    for (auto group = groups.cbegin(); group != groups.cend(); ++group) {
        const QString &folderURL = group->first().folderURL;
        const std::optional<StoredFolderAnalysis> record = m_lookups.getFromMemory(folderURL, true);
        if (!record)
            continue;
        QSet<QString> paths;
        for (const FolderRemovedMatch &item : *group)
            paths.insert(item.filePath);
        if (auto entry = storeUpdatedRecord(folderURL, record->analysisResult.removingPaths(paths)))
            entries.append(*entry);
    }
    return finishUpdates(std::move(entries));
}

QList<FolderAnalysisUpdatedEntry>
FolderAnalysisMatchUpdates::addReusableFiles(const QString &folderURL, qint64 count, const QStringList &paths)
{
    if (count <= 0 && paths.isEmpty())
        return {};
    const std::optional<StoredFolderAnalysis> record = m_lookups.getFromMemory(folderURL, true);
    if (!record)
        return {};
    auto entry = storeUpdatedRecord(folderURL, record->analysisResult.addingReusablePaths(count, paths));
    if (!entry)
        return {};
    return finishUpdates({*entry});
}

std::optional<StoredFolderAnalysis> FolderAnalysisMatchUpdates::refreshForCurrentSnapshot(
    const StoredFolderAnalysis &record, const QString &folderURL)
{
    const ReverseIndexView *index = reverseIndexView();
    if (!record.librarySnapshotID || !index || !index->isIndexReady())
        return std::nullopt;
    const QString current = index->currentSnapshotID().hash;
    if (current.isEmpty() || current == record.librarySnapshotID->hash)
        return std::nullopt;

    const MediaFolderRegistryView *registry = mediaFolderRegistryView();
    if (!registry)
        return std::nullopt;
    const QString wanted = standardizedPath(folderURL);
    const QList<MediaFolder> folders = registry->folders();
    const auto folder = std::find_if(folders.cbegin(), folders.cend(), [&](const MediaFolder &f) {
        return f.resolvedURL && standardizedPath(*f.resolvedURL) == wanted;
    });
    if (folder == folders.cend())
        return std::nullopt; // not a registered root folder (a subfolder, say)
    QList<MediaFile> files = folder->files;
    collectFiles(folder->subfolders, files);
    if (files.isEmpty())
        return std::nullopt;

    const MediaSourceReferenceIndex primary = index->primaryIndex();
    const MediaSourceReferenceIndex byStableKey = index->stableKeyIndex();
    QSet<QString> used;
    QHash<QString, QPair<QString, QList<MatchedFile>>> byLibrary;
    for (const MediaFile &file : std::as_const(files)) {
        const QString &path = file.url;
        QList<MediaSourceReference> references;
        if (const auto it = primary.constFind(path); it != primary.cend()) {
            references = *it;
        } else if (const std::optional<QString> key = FolderAnalysisRecords::cachedVolumeKeyOf(path)) {
            references = byStableKey.value(*key);
        }
        if (references.isEmpty())
            continue;
        used.insert(path);
        for (const MediaSourceReference &ref : std::as_const(references)) {
            auto entry = byLibrary.find(ref.libraryPath);
            if (entry == byLibrary.end())
                entry = byLibrary.insert(ref.libraryPath, {ref.libraryName, {}});
            entry->second.append(MatchedFile{QUuid::createUuid(), path, ref.fileName, ref.matchType, ref.sizeBytes,
                                             ref.mediaType, formatFileSize(ref.sizeBytes, NoSizeText::emptyBelowOne)});
        }
    }
    FolderAnalysisResult result = record.analysisResult;
    result.usedFiles = used.size();
    result.libraryMatches = makeLibraryMatches(byLibrary);
    const std::optional<FolderAnalysisUpdatedEntry> stored = storeUpdatedRecord(folderURL, result);
    if (!stored)
        return std::nullopt;
    if (!m_records.factoryResetInProgress.load())
        m_changed();
    return stored->stored;
}

QList<LibraryMatch> makeLibraryMatches(const QHash<QString, QPair<QString, QList<MatchedFile>>> &byLibrary)
{
    QList<LibraryMatch> matches;
    matches.reserve(byLibrary.size());
    for (auto it = byLibrary.cbegin(); it != byLibrary.cend(); ++it)
        matches.append(LibraryMatch{QUuid::createUuid(), it.key(), it->first, it->second});
    return matches;
}

} // namespace rc
