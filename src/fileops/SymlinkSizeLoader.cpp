#include "fileops/SymlinkSizeLoader.h"

#include "core/AnalysisTaskManager.h"
#include "core/Debouncer.h"
#include "core/StandardizedPath.h"
#include "model/FileSizeFormat.h"
#include "platform/EntryIdentity.h"
#include "storage/GlobalFileMetadataCache.h"

#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrent>

namespace rc {
namespace {

bool isCandidate(const FCPMediaFile &file) { return file.isSymlink && file.sizeBytes == -1; }

SymlinkSizeLoader::LoadedSizeInfo unreadable() { return {QStringLiteral("?"), -1, std::nullopt}; }

SymlinkSizeLoader::LoadedSizeInfo readTargetSize(const FCPMediaFile &file)
{
    const auto target = SymlinkSizeLoader::symlinkTargetURL(file);
    if (!target)
        return unreadable();
    const auto attributes = platform::entryAttributes(*target);
    if (!attributes)
        return unreadable();
    return {formatFileSize(attributes->size, NoSizeText::unknownBelowZero), attributes->size,
            QDateTime::fromMSecsSinceEpoch(attributes->modifiedMs, Qt::UTC)};
}

} // namespace

SymlinkSizeLoader &SymlinkSizeLoader::shared()
{
    static SymlinkSizeLoader loader(Clock::system(), AnalysisTaskManager::shared(), GlobalFileMetadataCache::shared());
    return loader;
}

SymlinkSizeLoader::SymlinkSizeLoader(Clock &clock, AnalysisTaskManager &progress, GlobalFileMetadataCache &metadata,
                                     QObject *parent)
    : QObject(parent), m_clock(clock), m_progress(progress), m_metadata(metadata)
{
    m_notification = std::make_unique<Debouncer>(
        std::chrono::milliseconds(300),
        [this] {
            m_pendingNotification = false;
            emit objectWillChange();
        },
        m_clock);
}

SymlinkSizeLoader::~SymlinkSizeLoader() = default;

std::optional<QString> SymlinkSizeLoader::symlinkTargetURL(const FCPMediaFile &file)
{
    if (!file.symlinkTarget)
        return std::nullopt;
    if (file.symlinkTarget->startsWith(u'/'))
        return *file.symlinkTarget;
    const qsizetype slash = file.url.lastIndexOf(u'/');
    return standardizedPath((slash <= 0 ? QStringLiteral("/") : file.url.left(slash)) + u'/' + *file.symlinkTarget);
}

void SymlinkSizeLoader::loadSizes(const QList<FCPMediaFile> &files, AnalysisOwner owner)
{
    QList<FCPMediaFile> candidates;
    for (const FCPMediaFile &file : files)
        if (isCandidate(file))
            candidates.append(file);
    if (candidates.isEmpty())
        return;
    m_batchOwner = owner;
    m_totalFilesToLoad = candidates.size();
    AnalysisTaskManager &progress = m_progress;
    progress.updateProgress(0, m_totalFilesToLoad, owner);
    for (const FCPMediaFile &file : candidates) {
        if (m_loading.contains(file.id) || m_loadedSizes.contains(file.id))
            continue;
        if (m_currentLoadingCount < maxConcurrentLoads) {
            start(file);
        } else if (!m_pendingIds.contains(file.id)) {
            m_pendingFiles.append(file);
            m_pendingIds.insert(file.id);
        }
    }
}

void SymlinkSizeLoader::start(const FCPMediaFile &file)
{
    ++m_currentLoadingCount;
    m_loading.insert(file.id);
    const quint64 generation = m_generation;
    const QUuid id = file.id;
    // Started from the event loop, so that a load served from the cache
    // never completes inside the call that started it.
    QMetaObject::invokeMethod(
        this,
        [this, file, id, generation] {
            const QString lookup = standardizedPath(symlinkTargetURL(file).value_or(file.url));
            if (const auto cached = GlobalFileMetadataCache::lookupRecord(lookup); cached && cached->sizeBytes >= 1) {
                completeLoad(id, generation,
                             {formatFileSize(cached->sizeBytes, NoSizeText::unknownBelowZero), cached->sizeBytes, cached->modificationDate});
                return;
            }
            auto *watcher = new QFutureWatcher<LoadedSizeInfo>(this);
            connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, id, generation, lookup] {
                const LoadedSizeInfo info = watcher->result();
                watcher->deleteLater();
                completeLoad(id, generation, info);
                if (info.sizeBytes >= 1) {
                    GlobalFileMetadataCache &metadata = m_metadata;
                    metadata.storeMetadata(lookup, info.sizeBytes,
                                           info.modificationDate.value_or(QDateTime::currentDateTimeUtc()), std::nullopt);
                }
            });
            watcher->setFuture(QtConcurrent::run([file] { return readTargetSize(file); }));
        },
        Qt::QueuedConnection);
}

void SymlinkSizeLoader::armNotification()
{
    if (m_pendingNotification)
        return;
    m_pendingNotification = true;
    m_notification->schedule();
}

void SymlinkSizeLoader::completeLoad(const QUuid &id, quint64 generation, const LoadedSizeInfo &info)
{
    m_loadedSizes.insert(id, info);
    armNotification();
    if (generation != m_generation)
        return; // started before a cancel or reset: its slot was given back already
    m_loading.remove(id);
    --m_currentLoadingCount;
    if (m_totalFilesToLoad >= 1) {
        AnalysisTaskManager &progress = m_progress;
        progress.updateProgress(m_loadedSizes.size(), m_totalFilesToLoad, m_batchOwner);
    }
    processPendingFiles();
    if (m_currentLoadingCount == 0 && m_pendingFiles.isEmpty() && m_totalFilesToLoad >= 1) {
        m_pendingNotification = false;
        m_notification->cancel();
        emit objectWillChange();
        emit batchLoadingCompleted();
    }
}

void SymlinkSizeLoader::processPendingFiles()
{
    while (m_currentLoadingCount < maxConcurrentLoads && !m_pendingFiles.isEmpty()) {
        const FCPMediaFile file = m_pendingFiles.takeFirst();
        m_pendingIds.remove(file.id);
        if (m_loadedSizes.contains(file.id) || m_loading.contains(file.id))
            continue;
        start(file);
    }
}

void SymlinkSizeLoader::cancelLoading()
{
    ++m_generation;
    m_loading.clear();
    m_pendingFiles.clear();
    m_pendingIds.clear();
    m_currentLoadingCount = 0;
    m_totalFilesToLoad = 0;
    m_pendingNotification = false;
}

void SymlinkSizeLoader::resetAll()
{
    ++m_generation;
    m_loading.clear();
    m_loadedSizes.clear();
    m_pendingFiles.clear();
    m_pendingIds.clear();
    m_currentLoadingCount = 0;
    m_totalFilesToLoad = 0;
    AnalysisTaskManager &progress = m_progress;
    progress.updateProgress(0, 0, AnalysisOwner::page1);
}

} // namespace rc
