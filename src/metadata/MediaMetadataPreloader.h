#pragma once

#include "core/CancellationToken.h"
#include "core/Clock.h"
#include "core/Continuation.h"
#include "metadata/ExtractedMetadata.h"
#include "metadata/PreloadQueueOrder.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QThreadPool>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <functional>

namespace rc {

class GlobalFileMetadataCache;

// Reads the technical metadata of media files ahead of need into the
// metadata cache, so that later look-ups hit. Two queues: video and audio
// files one at a time, images three at a time. A file already covered (the
// cache holds a record for its resolved path that still matches the file's
// size and date, or the same target is being read right now) counts as done
// without being opened; otherwise its links are resolved when it is marked
// as a link, it is read on a worker and the result is stored with the file's
// size and date. A transient read failure is counted but not stored.
//
// Main thread: all state lives there; link resolution, reading and the
// reordering of the queues run on workers and hand back copies. The blocking
// file work (link resolution, the stat, the read) runs on workers of the
// preloader's own, as many as its limits allow at once: on the global pool a
// machine with few cores could never reach the limits, and a read stuck on a
// slow disk would hold a thread the rest of the application needs. Every batch
// has a generation; cancelAll() moves to a new one, which orphans the old
// batch's processors and completion checks.
class MediaMetadataPreloader : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(MediaMetadataPreloader)
    Q_PROPERTY(qint64 totalFiles READ totalFiles NOTIFY totalFilesChanged)
    Q_PROPERTY(qint64 completedFiles READ completedFiles NOTIFY completedFilesChanged)
    Q_PROPERTY(bool isPreloading READ isPreloading NOTIFY isPreloadingChanged)
public:
    static constexpr qint64 maxConcurrentVideoAudio = 1;
    static constexpr qint64 maxConcurrentImages = 3;
    static constexpr std::chrono::milliseconds pollInterval{100};
    static constexpr qsizetype maxReorderedFiles = 1500;

    // Blocking read of one file on a worker (MediaMetadataExtractor::read).
    using Extractor = std::function<ExtractedMetadata(const QString &path, MediaKind kind, const CancellationToken &)>;
    struct Options {
        GlobalFileMetadataCache &cache;
        Clock &clock;
        Extractor extractor; // empty: MediaMetadataExtractor::read
    };

    static MediaMetadataPreloader &shared();
    explicit MediaMetadataPreloader(Options options, QObject *parent = nullptr);
    ~MediaMetadataPreloader() override;

    // Starts a batch of the files (or adds them to the running one) and
    // returns when the batch has ended, by completion or cancelAll().
    QCoro::Task<> preload(QList<PreloadFile> files);

    void cancelAll();
    // Stops new files from starting; with `cancelActive` the running video
    // and audio reads are dropped as well (they are neither stored nor
    // counted, nor queued again). Images go on.
    void pause(bool cancelActive);
    void resume();
    // Moves the queued files of the file's folder to the front.
    void prioritizeFolder(const QString &fileURL);
    // Drops the queued and running files directly in the folder.
    void cancelFolder(const QString &folderURL);

    // Standardized paths, links resolved, of the files being read right now.
    // A path stays here until its result is in the cache.
    const QSet<QString> &extractingURLs() const { return m_extractingURLs; }

    qint64 totalFiles() const { return m_totalFiles; }
    qint64 completedFiles() const { return m_completedFiles; }
    bool isPreloading() const { return m_isPreloading; }
    bool isPaused() const { return m_isPaused; }
    quint64 prefetchGeneration() const { return m_prefetchGeneration; }
    qsizetype queuedFileCount() const { return m_videoAudioQueue.size() + m_imageQueue.size(); }
    QList<PreloadFile> videoAudioQueue() const { return m_videoAudioQueue; }
    QList<PreloadFile> imageQueue() const { return m_imageQueue; }
    const QSet<QString> &activePendingSet() const { return m_activePendingSet; }
    qsizetype runningVideoAudio() const { return m_activeVideoAudioTasks.size(); }
    qsizetype runningImages() const { return m_activeImageTasks.size(); }
    // Blocks until no file work runs on the preloader's workers, dropped
    // reads included.
    void waitForReads() { m_readPool->waitForDone(); }

signals:
    void totalFilesChanged();
    void completedFilesChanged();
    void isPreloadingChanged();

private:
    enum class Queue { videoAudio, image };
    struct FileTask {
        CancellationToken token;
    };
    struct Resolved {
        QString path;        // the URL to read
        QString key;         // its standardized path
        bool covered = false; // the cache holds a matching record
    };

    QList<PreloadFile> &queue(Queue which) { return which == Queue::videoAudio ? m_videoAudioQueue : m_imageQueue; }
    QHash<QUuid, FileTask> &tasks(Queue which)
    {
        return which == Queue::videoAudio ? m_activeVideoAudioTasks : m_activeImageTasks;
    }
    static qint64 limit(Queue which) { return which == Queue::videoAudio ? maxConcurrentVideoAudio : maxConcurrentImages; }

    QCoro::Task<> processQueue(Queue which, quint64 generation);
    QCoro::Task<> runFileTask(Queue which, QUuid id, PreloadFile file, CancellationToken token, quint64 generation);
    QCoro::Task<> prefetchFile(PreloadFile file, CancellationToken token);
    void startProcessors(quint64 generation);
    void checkCompletion(quint64 generation);
    void countCompleted(bool stored);
    void setPreloading(bool preloading);
    void setTotalFiles(qint64 total);
    void setCompletedFiles(qint64 completed);
    void resumeWaiters();

    GlobalFileMetadataCache *m_cache;
    Clock &m_clock;
    Extractor m_extractor;
    QThreadPool *m_readPool; // owned, unless a stuck read keeps it at destruction

    QList<PreloadFile> m_videoAudioQueue;
    QList<PreloadFile> m_imageQueue;
    QHash<QUuid, FileTask> m_activeVideoAudioTasks;
    QHash<QUuid, FileTask> m_activeImageTasks;
    QSet<QString> m_extractingURLs;
    QHash<QUuid, QString> m_taskFileMapping;
    QList<Continuation> m_prefetchContinuations;
    quint64 m_prefetchGeneration = 0;
    QSet<QString> m_activePendingSet;
    bool m_isPaused = false;
    qint64 m_totalFiles = 0;
    qint64 m_completedFiles = 0;
    bool m_isPreloading = false;
};

} // namespace rc
