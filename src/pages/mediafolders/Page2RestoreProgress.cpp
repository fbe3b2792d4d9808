#include "pages/mediafolders/Page2RestoreProgress.h"

#include "core/PublishedField.h"
#include "pages/mediafolders/Page2RegisteredFolders.h"

#include <QMetaObject>
#include <QPointer>
#include <QThread>

#include <qcoro/qcorotask.h>

namespace rc {

Page2RestoreProgress::Page2RestoreProgress(Clock &clock, Page2RegisteredFolders &registered, QObject *parent)
    : QObject(parent)
    , m_clock(clock)
    , m_registered(registered)
{
}

Page2RestoreProgress::~Page2RestoreProgress()
{
    if (m_restoreProgressFlushTask)
        m_restoreProgressFlushTask->cancel();
}

void Page2RestoreProgress::setUsageDataReady()
{
    publish(this, m_isUsageDataReady, true, &Page2RestoreProgress::isUsageDataReadyChanged);
}

void Page2RestoreProgress::setRestoringFromStorage(bool value)
{
    publish(this, m_isRestoringFromStorage, value, &Page2RestoreProgress::isRestoringFromStorageChanged);
}

void Page2RestoreProgress::markAllRestoring()
{
    const QList<MediaFolder> &folders = m_registered.folders();
    if (folders.isEmpty() || !m_restoringFolderIds.isEmpty() || !m_restoringProgress.isEmpty())
        return;
    QSet<QUuid> ids;
    QHash<QUuid, double> progress;
    for (const MediaFolder &folder : folders) {
        ids.insert(folder.id);
        progress.insert(folder.id, 0.0);
    }
    publish(this, m_restoringFolderIds, std::move(ids), &Page2RestoreProgress::restoringFolderIdsChanged);
    publish(this, m_restoringProgress, std::move(progress), &Page2RestoreProgress::restoringProgressChanged);
}

void Page2RestoreProgress::seedRestoringStateIfNeeded()
{
    if (!m_isUsageDataReady)
        markAllRestoring();
}

void Page2RestoreProgress::clearRestoring()
{
    publish(this, m_restoringFolderIds, {}, &Page2RestoreProgress::restoringFolderIdsChanged);
    publish(this, m_restoringProgress, {}, &Page2RestoreProgress::restoringProgressChanged);
}

void Page2RestoreProgress::startPreloadOf(const QUuid &folderId)
{
    const double current = m_restoringProgress.value(folderId, 0.0);
    m_restoringProgress.insert(folderId, current > 0 ? current : 0.0);
    emit restoringProgressChanged();
}

void Page2RestoreProgress::finishPreloadOf(const QUuid &folderId)
{
    m_restoringProgress.insert(folderId, 1.0);
    emit restoringProgressChanged();
    m_restoringFolderIds.remove(folderId);
    emit restoringFolderIdsChanged();
}

void Page2RestoreProgress::reportRestoreProgress(const QUuid &folderId, double progress)
{
    if (QThread::currentThread() == thread()) {
        recordRestoreProgress(folderId, progress);
        return;
    }
    QPointer<Page2RestoreProgress> self(this);
    QMetaObject::invokeMethod(
        this,
        [self, folderId, progress] {
            if (self)
                self->recordRestoreProgress(folderId, progress);
        },
        Qt::QueuedConnection);
}

void Page2RestoreProgress::recordRestoreProgress(const QUuid &folderId, double progress)
{
    m_pendingRestoreProgress.insert(folderId, progress);
    if (progress >= 1.0)
        m_pendingRestoreFolderRemovals.insert(folderId);
    if (m_restoreProgressFlushTask)
        return;
    CancellationToken token;
    m_restoreProgressFlushTask = token;
    auto flush = [](QPointer<Page2RestoreProgress> part, Clock *clock, CancellationToken cancel) -> QCoro::Task<> {
        (void)co_await clock->sleep(kRestoreFlushDelay, cancel);
        // A cancelled wait only cuts the delay short: the flush still runs
        // (and finds nothing when an explicit flush came first).
        if (part)
            part->flushRestoreProgress();
    };
    flush(QPointer<Page2RestoreProgress>(this), &m_clock, token);
}

void Page2RestoreProgress::flushRestoreProgress()
{
    if (m_restoreProgressFlushTask) {
        CancellationToken token = *m_restoreProgressFlushTask;
        m_restoreProgressFlushTask.reset();
        token.cancel();
    }
    if (m_pendingRestoreProgress.isEmpty() && m_pendingRestoreFolderRemovals.isEmpty())
        return;
    for (auto it = m_pendingRestoreProgress.cbegin(); it != m_pendingRestoreProgress.cend(); ++it) {
        m_restoringProgress.insert(it.key(), it.value());
        emit restoringProgressChanged();
    }
    for (const QUuid &id : std::as_const(m_pendingRestoreFolderRemovals)) {
        m_restoringFolderIds.remove(id);
        emit restoringFolderIdsChanged();
    }
    m_pendingRestoreProgress.clear();
    m_pendingRestoreFolderRemovals.clear();
}

void Page2RestoreProgress::cancelPending()
{
    if (m_restoreProgressFlushTask)
        m_restoreProgressFlushTask->cancel();
    m_restoreProgressFlushTask.reset();
    m_pendingRestoreProgress.clear();
    m_pendingRestoreFolderRemovals.clear();
}

} // namespace rc
