#include "storage/FolderAnalysisStorageManager.h"

#include "core/Log.h"
#include "core/PathContainment.h"
#include "core/StandardizedPath.h"
#include "core/VolumePaths.h"
#include "storage/StorageFacade.h"

#include <QFile>

namespace rc {

void FolderAnalysisStorageManager::removalWrite(bool removedSomething)
{
    if (m_factoryResetInProgress.load())
        return;
    {
        QMutexLocker lock(&m_lock);
        if (!isLoadedLocked()) {
            // Memory holds only part of the file: writing it now would drop
            // the records still on disk only. The load applies the removal to
            // what it reads and then writes.
            if (removedSomething)
                m_writeAfterLoad = true;
            startLoadLocked();
            return;
        }
    }
    submitRecordsWrite(true);
}

void FolderAnalysisStorageManager::removeAnalysis(const QString &folderURL)
{
    const std::optional<QString> key = makeVolumeKey(folderURL);
    {
        QMutexLocker lock(&m_lock);
        if (!m_memoryStorage)
            m_memoryStorage.emplace();
        if (key)
            m_memoryStorage->remove(*key);
        m_memoryStorage->remove(folderURL);
        m_pathToStableKeyIndex.remove(folderURL);
        if (key)
            m_lruCache->removeValue(*key);
        m_lruCache->removeValue(folderURL);
        if (!isLoadedLocked()) {
            if (key)
                m_removedKeysBeforeLoad.insert(*key);
            m_removedKeysBeforeLoad.insert(folderURL);
        }
    }
    removalWrite(true);
}

// Every record of the folder or below it, in memory and in the cache (a
// record the memory bound moved out is still the store's).
QStringList FolderAnalysisStorageManager::removeUnderPathLocked(const QString &path, const KeptPath &keep)
{
    auto isUnder = [&](const QString &folderPath) { return isSameOrInside(folderPath, path) && !(keep && keep(folderPath)); };
    QStringList collected;
    QStringList folderPaths;
    for (auto it = m_memoryStorage->cbegin(); it != m_memoryStorage->cend(); ++it) {
        if (isUnder(it->folderPath)) {
            collected.append(it.key());
            folderPaths.append(it->folderPath);
        }
    }
    for (const auto &[key, record] : m_lruCache->allEntries()) {
        if (!m_memoryStorage->contains(key) && isUnder(record.folderPath)) {
            collected.append(key);
            folderPaths.append(record.folderPath);
        }
    }
    for (qsizetype i = 0; i < collected.size(); ++i) {
        m_pathToStableKeyIndex.remove(folderPaths.at(i));
        m_memoryStorage->remove(collected.at(i));
        m_lruCache->removeValue(collected.at(i));
    }
    return collected;
}

void FolderAnalysisStorageManager::removeAnalysesUnderPath(const QString &folderPath, const KeptPath &keep)
{
    const QString path = standardizedPath(folderPath);
    bool loaded;
    QStringList collected;
    {
        QMutexLocker lock(&m_lock);
        if (!m_memoryStorage)
            m_memoryStorage.emplace();
        collected = removeUnderPathLocked(path, keep);
        loaded = isLoadedLocked();
        // What the file holds under the path goes with the load, unless some
        // of it is kept: then the records the load brings stay (the callers
        // that keep records load first).
        if (!loaded && !keep)
            m_removedFoldersBeforeLoad.append(path);
    }
    if (collected.isEmpty() && loaded)
        return;
    removalWrite(!collected.isEmpty());
}

QCoro::Task<> FolderAnalysisStorageManager::removeAnalysesAsync(QString folderPath, KeptPath keep)
{
    // Memory work and the start of the write are quick and run right here,
    // on the store's thread.
    removeAnalysesUnderPath(folderPath, keep);
    co_return;
}

QCoro::Task<> FolderAnalysisStorageManager::removeRecordsAsync(QStringList folderURLs)
{
    if (folderURLs.isEmpty())
        co_return;
    QList<std::optional<QString>> keys;
    keys.reserve(folderURLs.size());
    for (const QString &url : std::as_const(folderURLs)) {
        const std::optional<QString> name = cachedVolumeName(url);
        const std::optional<QString> root = volumeRootURL(url);
        keys.append(name && root ? std::optional<QString>(*name + u':' + volumeRelativePath(url, *root))
                                 : std::nullopt);
    }
    {
        QMutexLocker lock(&m_lock);
        if (!m_memoryStorage)
            m_memoryStorage.emplace();
        const bool loaded = isLoadedLocked();
        for (qsizetype i = 0; i < folderURLs.size(); ++i) {
            const QString &url = folderURLs.at(i);
            QStringList removed;
            if (keys.at(i))
                removed.append(*keys.at(i));
            removed.append(url);
            for (const QString &key : std::as_const(removed)) {
                m_memoryStorage->remove(key);
                m_lruCache->removeValue(key);
                if (!loaded)
                    m_removedKeysBeforeLoad.insert(key);
            }
            m_pathToStableKeyIndex.remove(url);
        }
    }
    removalWrite(true);
}

void FolderAnalysisStorageManager::deleteStorageFiles()
{
    {
        QMutexLocker lock(&m_lock);
        m_memoryStorage.emplace();
        m_hasLoadedFromDisk = false;
        m_pathToStableKeyIndex.clear();
        m_lruCache->removeAll();
        m_tombstoneRecords.clear();
        m_tombstoneGeneration = 0;
        // A load under way read the file being deleted: drop what it read.
        ++m_loadEpoch;
        m_inFlightLoad.reset();
        m_removedKeysBeforeLoad.clear();
        m_removedFoldersBeforeLoad.clear();
        m_writeAfterLoad = false;
        m_loadKeysChanged = false;
    }
    // After the writes already asked for, and with no new one let in.
    {
        QMutexLocker submit(&m_recordsSubmitLock);
        m_recordsFile.waitForIdle();
        m_recordsFile.original().forget();
        QFile::remove(m_recordsFile.path());
    }
    {
        QMutexLocker submit(&m_tombstoneSubmitLock);
        m_tombstoneFile.waitForIdle();
        m_tombstoneFile.original().forget();
        QFile::remove(m_tombstoneFile.path());
    }
    if (auto made = ensureStorageDirectory(); !made)
        logLine(QStringLiteral("저장소 디렉토리 재생성 실패: ") + made.error());
}

} // namespace rc
