#pragma once

#include "core/AnalysisOwner.h"
#include "core/Clock.h"
#include "model/FCPMediaFile.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QUuid>

#include <memory>
#include <optional>

namespace rc {

class Debouncer;
class AnalysisTaskManager;
class GlobalFileMetadataCache;

// Loads, in the background and at most ten at a time, the size and date of
// each library link whose size is unknown (-1), keeps them by file id, feeds
// the metadata cache, reports progress to the page that asked, and tells its
// observers in batches of at most one per 0.3 s. Main thread.
//
// A load started before cancelLoading or resetAll still stores its result
// when it ends, but it no longer counts: each load belongs to a generation,
// and only loads of the current one free a slot, so the running count never
// goes below 0 nor above 10 and a batch ends exactly when it drains.
class SymlinkSizeLoader : public QObject
{
    Q_OBJECT
public:
    struct LoadedSizeInfo {
        QString size;    // display text, "?" when unreadable
        qint64 sizeBytes = -1;
        std::optional<QDateTime> modificationDate;
    };

    static constexpr int maxConcurrentLoads = 10;

    static SymlinkSizeLoader &shared();

    // `progress` shows the loads' progress; `metadata` keeps the sizes read.
    SymlinkSizeLoader(Clock &clock, AnalysisTaskManager &progress, GlobalFileMetadataCache &metadata,
                      QObject *parent = nullptr);
    ~SymlinkSizeLoader() override;
    Q_DISABLE_COPY(SymlinkSizeLoader)

    void loadSizes(const QList<FCPMediaFile> &files, AnalysisOwner owner);
    void cancelLoading();
    void resetAll();

    const QHash<QUuid, LoadedSizeInfo> &loadedSizes() const { return m_loadedSizes; }
    QSet<QUuid> loadingIds() const { return m_loading; }
    int currentLoadingCount() const { return m_currentLoadingCount; }

    // Where a link's target is: relative targets against the link's folder.
    static std::optional<QString> symlinkTargetURL(const FCPMediaFile &file);

signals:
    // At most once per 0.3 s while results arrive, and at a batch's end.
    void objectWillChange();
    void batchLoadingCompleted();

private:
    void start(const FCPMediaFile &file);
    void completeLoad(const QUuid &id, quint64 generation, const LoadedSizeInfo &info);
    void processPendingFiles();
    void armNotification();

    Clock &m_clock;
    AnalysisTaskManager &m_progress;
    GlobalFileMetadataCache &m_metadata;
    QHash<QUuid, LoadedSizeInfo> m_loadedSizes;
    QSet<QUuid> m_loading;
    QList<FCPMediaFile> m_pendingFiles;
    QSet<QUuid> m_pendingIds;
    int m_currentLoadingCount = 0;
    qint64 m_totalFilesToLoad = 0;
    AnalysisOwner m_batchOwner = AnalysisOwner::page1;
    bool m_pendingNotification = false;
    quint64 m_generation = 0;
    std::unique_ptr<Debouncer> m_notification;
};

} // namespace rc
