#include "storage/FolderAnalysisRemoval.h"

#include "core/Log.h"
#include "core/StandardizedPath.h"
#include "core/VolumePaths.h"
#include "storage/FolderAnalysisRecords.h"
#include "storage/FolderAnalysisRecordsFile.h"
#include "storage/FolderAnalysisTombstones.h"
#include "storage/StorageFacade.h"

namespace rc {

FolderAnalysisRemoval::FolderAnalysisRemoval(FolderAnalysisRecords &records, FolderAnalysisRecordsFile &file,
                                             FolderAnalysisTombstones &tombstones)
    : m_records(records), m_file(file), m_tombstones(tombstones)
{
}

void FolderAnalysisRemoval::removalWrite(bool removedSomething)
{
    if (m_records.factoryResetInProgress.load())
        return;
    {
        QMutexLocker lock(&m_records.mutex);
        if (!m_records.isLoadedLocked()) {
            // Memory holds only part of the file: writing it now would drop
            // the records still on disk only. The load applies the removal to
            // what it reads and then writes.
            if (removedSomething)
                m_records.writeAfterLoad = true;
            m_file.startLoadLocked();
            return;
        }
    }
    m_file.submitRecordsWrite(true);
}

void FolderAnalysisRemoval::removeAnalysis(const QString &folderURL)
{
    const std::optional<QString> key = makeVolumeKey(folderURL);
    {
        QMutexLocker lock(&m_records.mutex);
        if (!m_records.memoryStorage)
            m_records.memoryStorage.emplace();
        if (key)
            m_records.memoryStorage->remove(*key);
        m_records.memoryStorage->remove(folderURL);
        m_records.pathToStableKeyIndex.remove(folderURL);
        if (key)
            m_records.cache.removeValue(*key);
        m_records.cache.removeValue(folderURL);
        if (!m_records.isLoadedLocked()) {
            if (key)
                m_records.removedKeysBeforeLoad.insert(*key);
            m_records.removedKeysBeforeLoad.insert(folderURL);
        }
    }
    removalWrite(true);
}

void FolderAnalysisRemoval::removeAnalysesUnderPath(const QString &folderPath, const FolderAnalysisKeptPath &keep)
{
    const QString path = standardizedPath(folderPath);
    bool loaded;
    QStringList collected;
    {
        QMutexLocker lock(&m_records.mutex);
        if (!m_records.memoryStorage)
            m_records.memoryStorage.emplace();
        collected = m_records.removeUnderPathLocked(path, keep);
        loaded = m_records.isLoadedLocked();
        // What the file holds under the path goes with the load, unless some
        // of it is kept: then the records the load brings stay (the callers
        // that keep records load first).
        if (!loaded && !keep)
            m_records.removedFoldersBeforeLoad.append(path);
    }
    if (collected.isEmpty() && loaded)
        return;
    removalWrite(!collected.isEmpty());
}

QCoro::Task<> FolderAnalysisRemoval::removeAnalysesAsync(QString folderPath, FolderAnalysisKeptPath keep)
{
    // Memory work and the start of the write are quick and run right here,
    // on the store's thread.
    removeAnalysesUnderPath(folderPath, keep);
    co_return;
}

QCoro::Task<> FolderAnalysisRemoval::removeRecordsAsync(QStringList folderURLs)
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
        QMutexLocker lock(&m_records.mutex);
        if (!m_records.memoryStorage)
            m_records.memoryStorage.emplace();
        const bool loaded = m_records.isLoadedLocked();
        for (qsizetype i = 0; i < folderURLs.size(); ++i) {
            const QString &url = folderURLs.at(i);
            QStringList removed;
            if (keys.at(i))
                removed.append(*keys.at(i));
            removed.append(url);
            for (const QString &key : std::as_const(removed)) {
                m_records.memoryStorage->remove(key);
                m_records.cache.removeValue(key);
                if (!loaded)
                    m_records.removedKeysBeforeLoad.insert(key);
            }
            m_records.pathToStableKeyIndex.remove(url);
        }
    }
    removalWrite(true);
}

void FolderAnalysisRemoval::deleteStorageFiles()
{
    {
        QMutexLocker lock(&m_records.mutex);
        m_records.memoryStorage.emplace();
        m_records.hasLoadedFromDisk = false;
        m_records.pathToStableKeyIndex.clear();
        m_records.cache.removeAll();
        m_records.tombstoneRecords.clear();
        m_records.tombstoneGeneration = 0;
        // A load under way read the file being deleted: drop what it read.
        ++m_records.loadEpoch;
        m_records.inFlightLoad.reset();
        m_records.removedKeysBeforeLoad.clear();
        m_records.removedFoldersBeforeLoad.clear();
        m_records.writeAfterLoad = false;
        m_records.loadKeysChanged = false;
    }
    // After the writes already asked for, and with no new one let in.
    m_file.deleteFile();
    m_tombstones.deleteFile();
    if (auto made = ensureStorageDirectory(); !made)
        logLine(QStringLiteral("저장소 디렉토리 재생성 실패: ") + made.error());
}

} // namespace rc
