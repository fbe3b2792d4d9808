#include "storage/FolderAnalysisLookups.h"

#include "core/VolumePaths.h"
#include "storage/FolderAnalysisRecords.h"
#include "storage/FolderAnalysisRecordsFile.h"
#include "storage/P2RestartProfiler.h"
#include "storage/ReverseIndexView.h"

#include <QFileInfo>
#include <QPointer>

namespace rc {
namespace {

QString folderNameOf(const QString &folderURL)
{
    return QFileInfo(folderURL).fileName();
}

} // namespace

FolderAnalysisLookups::FolderAnalysisLookups(FolderAnalysisRecords &records, FolderAnalysisRecordsFile &file,
                                             P2RestartProfiler &profiler, QObject &owner)
    : m_records(records), m_file(file), m_profiler(profiler), m_owner(owner)
{
}

std::optional<StoredFolderAnalysis> FolderAnalysisLookups::storedRecord(const QString &key)
{
    if (auto found = m_records.memoryOrCachedRecord(key))
        return found;
    QFuture<void> load;
    {
        QMutexLocker lock(&m_records.mutex);
        if (m_records.hasLoadedFromDisk)
            return std::nullopt;
        load = m_file.startLoadLocked();
    }
    // A load under way (the preload) is joined, not repeated.
    load.waitForFinished();
    std::optional<StoredFolderAnalysis> found;
    bool rewrite = false;
    {
        QMutexLocker lock(&m_records.mutex);
        rewrite = std::exchange(m_records.loadKeysChanged, false);
        found = m_records.findInMemoryLocked(key);
    }
    // Re-keyed records reach the file at once on this road.
    if (rewrite && !m_records.factoryResetInProgress.load())
        m_file.submitRecordsWrite(false);
    return found;
}

std::optional<StoredFolderAnalysis> FolderAnalysisLookups::getFromMemory(const QString &folderURL, bool noDiskIO)
{
    const QString folder = folderNameOf(folderURL);
    auto hit = [&](const QString &via, const QString &mappedKey = QString()) {
        ProfileContext context{{QStringLiteral("folder"), folder}, {QStringLiteral("via"), via}};
        if (!mappedKey.isNull())
            context.insert(QStringLiteral("mappedKey"), mappedKey);
        m_profiler.mark(QStringLiteral("cache.getFromMemory.hit"), context);
    };
    const std::optional<QString> stableKey = noDiskIO ? FolderAnalysisRecords::cachedVolumeKeyOf(folderURL) : makeVolumeKey(folderURL);
    bool fromCache = false;
    if (stableKey) {
        if (auto found = m_records.memoryOrCachedRecord(*stableKey, &fromCache)) {
            hit(fromCache ? QStringLiteral("stableKey+LRU") : QStringLiteral("stableKey"));
            return found;
        }
    }
    if (auto found = m_records.memoryOrCachedRecord(folderURL, &fromCache)) {
        hit(fromCache ? QStringLiteral("absolutePath+LRU") : QStringLiteral("absolutePath"));
        return found;
    }
    const std::optional<QString> mapped = m_records.mappedKey(folderURL);
    if (mapped) {
        if (auto found = m_records.memoryOrCachedRecord(*mapped, &fromCache)) {
            hit(fromCache ? QStringLiteral("reverseIndex+LRU") : QStringLiteral("reverseIndex"), *mapped);
            return found;
        }
    }
    std::optional<qsizetype> count;
    qsizetype indexCount = 0;
    {
        QMutexLocker lock(&m_records.mutex);
        if (m_records.memoryStorage)
            count = m_records.memoryStorage->size();
        indexCount = m_records.pathToStableKeyIndex.size();
    }
    m_profiler.mark(QStringLiteral("cache.getFromMemory.miss"),
                    {{QStringLiteral("folder"), folder},
                     {QStringLiteral("stableKey"), stableKey.value_or(QStringLiteral("nil"))},
                     {QStringLiteral("memoryStorageCount"), count ? QString::number(*count) : QStringLiteral("nil")},
                     {QStringLiteral("pathIndexCount"), QString::number(indexCount)},
                     {QStringLiteral("noDiskIO"), noDiskIO ? QStringLiteral("true") : QStringLiteral("false")}});
    return std::nullopt;
}

QCoro::Task<std::optional<StoredFolderAnalysis>> FolderAnalysisLookups::findStoredAsync(QString folderURL)
{
    const QString folder = folderNameOf(folderURL);
    QPointer<QObject> self(&m_owner);
    std::optional<StoredFolderAnalysis> found = getFromMemory(folderURL, true);
    if (found && found->version == StoredFolderAnalysis::kCurrentVersion) {
        m_profiler.mark(QStringLiteral("cache.getStoredAsync.hit"),
                        {{QStringLiteral("folder"), folder}, {QStringLiteral("via"), QStringLiteral("memoryPreCheck")}});
    } else {
        found.reset();
        const bool loadedBefore = m_records.isLoaded();
        if (!loadedBefore) {
            m_profiler.begin(QStringLiteral("cache.getStoredAsync.loadAsync"), {{QStringLiteral("folder"), folder}});
            co_await m_file.loadAsync();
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
            const std::optional<QString> mapped = m_records.mappedKey(folderURL);
            done = mapped && accept(*mapped, QStringLiteral("reverseIndex"), true);
        }
        if (!done) {
            const std::optional<qsizetype> count = m_records.memoryStorageCount();
            m_profiler.mark(
                QStringLiteral("cache.getStoredAsync.miss"),
                {{QStringLiteral("folder"), folder},
                 {QStringLiteral("memoryStorageCount"), count ? QString::number(*count) : QStringLiteral("nil")},
                 {QStringLiteral("shouldLoad"), loadedBefore ? QStringLiteral("false") : QStringLiteral("true")}});
            co_return std::nullopt;
        }
    }
    co_return found;
}

QSet<QString> FolderAnalysisLookups::allMatchedFilePaths() const
{
    // The cache holds what the memory bound moved out: a file used only by
    // such a folder is still used.
    const StoredFolderAnalyses records = m_records.makeSaveSnapshot();
    QSet<QString> paths;
    for (const StoredFolderAnalysis &record : records)
        for (const LibraryMatch &match : record.analysisResult.libraryMatches)
            for (const MatchedFile &file : match.matchedFiles)
                paths.insert(file.filePath);
    return paths;
}

QSet<QString> FolderAnalysisLookups::folderUsageStatuses() const
{
    const StoredFolderAnalyses records = m_records.makeSaveSnapshot();
    QSet<QString> paths;
    for (const StoredFolderAnalysis &record : records)
        for (const QString &path : record.analysisResult.reusableFilePaths)
            paths.insert(path);
    return paths;
}

} // namespace rc
