#pragma once

#include "core/CancellationToken.h"
#include "core/Clock.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QUuid>

#include <chrono>
#include <optional>

namespace rc {

class Page2RegisteredFolders;

// How far page 2's start-up restore has come: the folders still being
// restored with each one's progress, whether the appearance task restores
// or preloads, and whether the usage data of all folders is loaded. The
// registry's restore reports progress from any thread; the reports are
// published together at most every 100 ms. A QObject of the GUI thread.
class Page2RestoreProgress : public QObject
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kRestoreFlushDelay{100};

    Page2RestoreProgress(Clock &clock, Page2RegisteredFolders &registered, QObject *parent = nullptr);
    ~Page2RestoreProgress() override;
    Q_DISABLE_COPY(Page2RestoreProgress)

    // ---- published ----
    bool isUsageDataReady() const { return m_isUsageDataReady; }
    bool isRestoringFromStorage() const { return m_isRestoringFromStorage; }
    const QSet<QUuid> &restoringFolderIds() const { return m_restoringFolderIds; }
    const QHash<QUuid, double> &restoringProgress() const { return m_restoringProgress; }

    void setUsageDataReady();
    void setRestoringFromStorage(bool value);
    // Every registered folder restoring from 0, unless some restore state
    // is shown already or there is no folder.
    void markAllRestoring();
    // The same before the usage data is loaded: a state sync shows the
    // folders as restoring until then.
    void seedRestoringStateIfNeeded();
    void clearRestoring();
    // A folder's preload started (its progress shown from 0 unless further)
    // or finished (its restore is done).
    void startPreloadOf(const QUuid &folderId);
    void finishPreloadOf(const QUuid &folderId);

    // ---- the registry's reports ----
    // From any thread; recorded on the GUI thread.
    void reportRestoreProgress(const QUuid &folderId, double progress);
    void recordRestoreProgress(const QUuid &folderId, double progress);
    // Publishes the recorded reports now.
    void flushRestoreProgress();
    // The page's teardown: recorded reports are dropped, unpublished.
    void cancelPending();

signals:
    void isUsageDataReadyChanged();
    void isRestoringFromStorageChanged();
    void restoringFolderIdsChanged();
    void restoringProgressChanged();

private:
    Clock &m_clock;
    Page2RegisteredFolders &m_registered;
    bool m_isUsageDataReady = false;
    bool m_isRestoringFromStorage = false;
    QSet<QUuid> m_restoringFolderIds;
    QHash<QUuid, double> m_restoringProgress;
    QHash<QUuid, double> m_pendingRestoreProgress;
    QSet<QUuid> m_pendingRestoreFolderRemovals;
    std::optional<CancellationToken> m_restoreProgressFlushTask;
};

} // namespace rc
