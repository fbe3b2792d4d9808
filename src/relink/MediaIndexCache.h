#pragma once

#include "model/MediaFolder.h"
#include "relink/SharedMediaIndex.h"

#include <QFuture>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QThreadPool>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace rc {

class GlobalFileMetadataCache;

// The shared media index, built once per state revision of the media folder
// registry and kept: asking for the cached revision answers at once, asking
// for the revision being built joins that build, any other revision starts
// a new one (a build for another revision still running is left to finish).
// A build never replaces a newer cached index.
//
// Main thread only; the build runs off it, its size reads at most
// statWidth() at a time.
class MediaIndexCache : public QObject
{
    Q_OBJECT
public:
    using Build = std::function<QCoro::Task<SharedMediaIndex>(QList<MediaFolder>)>;

    struct Services {
        // Where read sizes are remembered; null: nowhere.
        GlobalFileMetadataCache *metadataCache = nullptr;
        std::function<int()> activeProcessorCount;
        // The build itself; empty: buildIndex.
        Build build;
    };

    static MediaIndexCache &shared();

    explicit MediaIndexCache(Services services, QObject *parent = nullptr);
    ~MediaIndexCache() override;
    Q_DISABLE_COPY(MediaIndexCache)

    QCoro::Task<SharedMediaIndex> index(QList<MediaFolder> folders, quint64 revision);
    void prewarm(const QList<MediaFolder> &folders, quint64 revision);

    bool isCached(quint64 revision) const { return m_cachedIndex && m_cachedRevision == revision; }
    bool isBeingBuilt(quint64 revision) const { return m_buildTask && m_buildTaskRevision == revision; }
    std::optional<quint64> cachedRevision() const { return m_cachedRevision; }
    int buildsStarted() const { return m_buildsStarted; }

    // min(max(cores, 2), 6).
    static int statWidth(int activeProcessors);

    // The build: the paths whose size nothing knows are read, the readings
    // remembered in the metadata cache, then the index made.
    QCoro::Task<SharedMediaIndex> buildIndex(QList<MediaFolder> folders);
    // Sizes of the paths readable now (size 1 or more), read statWidth at a time.
    QCoro::Task<QHash<QString, qint64>> statFileSizes(QStringList paths);

private:
    struct Reading {
        QString path;
        qint64 size = 0;
        QDateTime modified;
    };
    QCoro::Task<> runBuild(QList<MediaFolder> folders, quint64 revision, std::shared_ptr<QFutureInterface<SharedMediaIndex>> promise);

    Services m_services;
    QThreadPool m_statPool;
    std::optional<quint64> m_cachedRevision;
    std::optional<SharedMediaIndex> m_cachedIndex;
    std::optional<QFuture<SharedMediaIndex>> m_buildTask;
    std::optional<quint64> m_buildTaskRevision;
    int m_buildsStarted = 0;
};

} // namespace rc
