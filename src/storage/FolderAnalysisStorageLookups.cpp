#include "model/FileSizeFormat.h"
#include "storage/FolderAnalysisStorageManager.h"

#include "core/StandardizedPath.h"
#include "core/VolumePaths.h"
#include "model/CollectFiles.h"
#include "storage/MediaFolderRegistryView.h"
#include "storage/P2RestartProfiler.h"
#include "storage/ReverseIndexView.h"

#include <QFileInfo>
#include <QPointer>

namespace rc {
namespace {

// A volume key from the volume-key cache only: never touches the disk.
std::optional<QString> cachedKeyOf(const QString &path)
{
    return PathCacheQueue::shared().sync([&] { return knownVolumeKey(path); });
}

QString folderNameOf(const QString &folderURL)
{
    return QFileInfo(folderURL).fileName();
}

} // namespace

std::optional<StoredFolderAnalysis> FolderAnalysisStorageManager::findInMemoryLocked(const QString &key) const
{
    if (m_memoryStorage) {
        const auto it = m_memoryStorage->constFind(key);
        if (it != m_memoryStorage->cend())
            return *it;
    }
    return std::nullopt;
}

std::optional<StoredFolderAnalysis> FolderAnalysisStorageManager::memoryOrCachedRecord(const QString &key,
                                                                                   bool *fromCache)
{
    {
        QMutexLocker lock(&m_lock);
        if (fromCache)
            *fromCache = false;
        if (auto found = findInMemoryLocked(key))
            return found;
    }
    QMutexLocker lock(&m_lock);
    if (auto cached = m_lruCache->value(key)) {
        promoteToMemoryLocked(key, *cached);
        if (fromCache)
            *fromCache = true;
        return cached;
    }
    return std::nullopt;
}

std::optional<StoredFolderAnalysis> FolderAnalysisStorageManager::getFromMemory(const QString &folderURL, bool noDiskIO)
{
    const QString folder = folderNameOf(folderURL);
    auto hit = [&](const QString &via, const QString &mappedKey = QString()) {
        ProfileContext context{{QStringLiteral("folder"), folder}, {QStringLiteral("via"), via}};
        if (!mappedKey.isNull())
            context.insert(QStringLiteral("mappedKey"), mappedKey);
        m_profiler.mark(QStringLiteral("cache.getFromMemory.hit"), context);
    };
    const std::optional<QString> stableKey = noDiskIO ? cachedKeyOf(folderURL) : makeVolumeKey(folderURL);
    bool fromCache = false;
    if (stableKey) {
        if (auto found = memoryOrCachedRecord(*stableKey, &fromCache)) {
            hit(fromCache ? QStringLiteral("stableKey+LRU") : QStringLiteral("stableKey"));
            return found;
        }
    }
    if (auto found = memoryOrCachedRecord(folderURL, &fromCache)) {
        hit(fromCache ? QStringLiteral("absolutePath+LRU") : QStringLiteral("absolutePath"));
        return found;
    }
    std::optional<QString> mapped;
    {
        QMutexLocker lock(&m_lock);
        const auto it = m_pathToStableKeyIndex.constFind(folderURL);
        if (it != m_pathToStableKeyIndex.cend())
            mapped = *it;
    }
    if (mapped) {
        if (auto found = memoryOrCachedRecord(*mapped, &fromCache)) {
            hit(fromCache ? QStringLiteral("reverseIndex+LRU") : QStringLiteral("reverseIndex"), *mapped);
            return found;
        }
    }
    std::optional<qsizetype> count;
    qsizetype indexCount = 0;
    {
        QMutexLocker lock(&m_lock);
        if (m_memoryStorage)
            count = m_memoryStorage->size();
        indexCount = m_pathToStableKeyIndex.size();
    }
    m_profiler.mark(QStringLiteral("cache.getFromMemory.miss"),
                    {{QStringLiteral("folder"), folder},
                     {QStringLiteral("stableKey"), stableKey.value_or(QStringLiteral("nil"))},
                     {QStringLiteral("memoryStorageCount"), count ? QString::number(*count) : QStringLiteral("nil")},
                     {QStringLiteral("pathIndexCount"), QString::number(indexCount)},
                     {QStringLiteral("noDiskIO"), noDiskIO ? QStringLiteral("true") : QStringLiteral("false")}});
    return std::nullopt;
}

QCoro::Task<std::optional<StoredFolderAnalysis>> FolderAnalysisStorageManager::getStoredAsync(QString folderURL)
{
    const QString folder = folderNameOf(folderURL);
    QPointer<FolderAnalysisStorageManager> self(this);
    std::optional<StoredFolderAnalysis> found = getFromMemory(folderURL, true);
    if (found && found->version == StoredFolderAnalysis::kCurrentVersion) {
        m_profiler.mark(QStringLiteral("cache.getStoredAsync.hit"),
                        {{QStringLiteral("folder"), folder}, {QStringLiteral("via"), QStringLiteral("memoryPreCheck")}});
    } else {
        found.reset();
        const bool loadedBefore = isLoaded();
        if (!loadedBefore) {
            m_profiler.begin(QStringLiteral("cache.getStoredAsync.loadAsync"), {{QStringLiteral("folder"), folder}});
            co_await loadAsync();
            if (!self)
                co_return std::nullopt;
            m_profiler.end(QStringLiteral("cache.getStoredAsync.loadAsync"));
        }
        auto accept = [&](const QString &key, const QString &via, bool withMappedKey) {
            std::optional<StoredFolderAnalysis> r = storedRecord(key);
            if (!r || r->version != StoredFolderAnalysis::kCurrentVersion)
                return false;
            ProfileContext context{{QStringLiteral("folder"), folder}, {QStringLiteral("via"), via}};
            if (withMappedKey)
                context.insert(QStringLiteral("mappedKey"), key);
            m_profiler.mark(QStringLiteral("cache.getStoredAsync.hit"), context);
            found = std::move(r);
            return true;
        };
        const std::optional<QString> stableKey = makeVolumeKey(folderURL);
        bool done = stableKey && accept(*stableKey, QStringLiteral("stableKey"), false);
        if (!done)
            done = accept(folderURL, QStringLiteral("absolutePath"), false);
        if (!done) {
            std::optional<QString> mapped;
            {
                QMutexLocker lock(&m_lock);
                const auto it = m_pathToStableKeyIndex.constFind(folderURL);
                if (it != m_pathToStableKeyIndex.cend())
                    mapped = *it;
            }
            done = mapped && accept(*mapped, QStringLiteral("reverseIndex"), true);
        }
        if (!done) {
            const std::optional<qsizetype> count = memoryStorageCount();
            m_profiler.mark(
                QStringLiteral("cache.getStoredAsync.miss"),
                {{QStringLiteral("folder"), folder},
                 {QStringLiteral("memoryStorageCount"), count ? QString::number(*count) : QStringLiteral("nil")},
                 {QStringLiteral("shouldLoad"), loadedBefore ? QStringLiteral("false") : QStringLiteral("true")}});
            co_return std::nullopt;
        }
    }
    if (auto refreshed = refreshForCurrentSnapshot(*found, folderURL))
        co_return refreshed;
    co_return found;
}

std::optional<StoredFolderAnalysis> FolderAnalysisStorageManager::refreshForCurrentSnapshot(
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
        } else if (const std::optional<QString> key = cachedKeyOf(path)) {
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
    const std::optional<UpdatedEntry> stored = storeUpdatedRecord(folderURL, result);
    if (!stored)
        return std::nullopt;
    if (!m_factoryResetInProgress.load())
        scheduleJSONSave();
    return stored->stored;
}

QSet<QString> FolderAnalysisStorageManager::allMatchedFilePaths() const
{
    // The cache holds what the memory bound moved out: a file used only by
    // such a folder is still used.
    const StoredFolderAnalyses records = makeSaveSnapshot();
    QSet<QString> paths;
    for (const StoredFolderAnalysis &record : records)
        for (const LibraryMatch &match : record.analysisResult.libraryMatches)
            for (const MatchedFile &file : match.matchedFiles)
                paths.insert(file.filePath);
    return paths;
}

QSet<QString> FolderAnalysisStorageManager::folderUsageStatuses() const
{
    const StoredFolderAnalyses records = makeSaveSnapshot();
    QSet<QString> paths;
    for (const StoredFolderAnalysis &record : records)
        for (const QString &path : record.analysisResult.reusableFilePaths)
            paths.insert(path);
    return paths;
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
