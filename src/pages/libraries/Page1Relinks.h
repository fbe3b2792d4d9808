#pragma once

#include "core/CancellationToken.h"
#include "fileops/LibrarySymlinkResolution.h"
#include "model/FCPLibraryInfo.h"
#include "model/FCPMediaFile.h"
#include "storage/StoredLibraryData.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QThreadPool;

namespace rc {

class AutoRelinkSnapshotStorageManager;
class Clock;
class CrossStoreDirtyQueue;
class FCPLibraryStorageManager;
class FileDuplicationTracker;
class FileOperationJournal;
class LibraryRecordFollowUp;
class LibraryEventBus;
class Page1LinkMarks;
class Page1ShownLibrary;
class Page3SnapshotStorageManager;

// The follow-ups of the manage-media window on the shown library, without
// a full analysis: after it relinked links or closed with changes pending,
// and after it externalized originals. Each re-classifies the links it
// concerns, publishes the new lists and marks, announces the new record and
// brings the index, the media folders' analyses, page 3's sync and the
// snapshots after it. A relink follow-up replaces the running one; an
// externalization runs to its end. GUI thread; resolutions and date reads
// run on pools over copies.
class Page1Relinks : public QObject
{
    Q_OBJECT
public:
    struct Services {
        Clock &clock;
        FCPLibraryStorageManager &libraryStore;
        CrossStoreDirtyQueue &dirtyQueue;
        LibraryEventBus &eventBus;
        FileDuplicationTracker &duplicates;
        Page3SnapshotStorageManager &page3Snapshots;
        AutoRelinkSnapshotStorageManager &relinkSnapshots;
        // What follows each record saved here, the link targets as added files.
        LibraryRecordFollowUp &recordFollowUp;
        // The page's low-priority pool.
        QThreadPool &utilityPool;
    };

    Page1Relinks(Services services, Page1ShownLibrary &shownLibrary, Page1LinkMarks &linkMarks,
                 QObject *parent = nullptr);
    Q_DISABLE_COPY(Page1Relinks)

    // The whole library's links after the window closed with changes.
    void refreshAfterRelink();
    // The links the window relinked, with their new targets; `completion`
    // runs once they are published (at once without a library or ids).
    void applyRelinkResults(QSet<QUuid> relinkedIds, QHash<QUuid, QString> newTargets,
                            std::function<void()> completion);
    // The originals the window externalized, now links to `newTargets`;
    // their `journals` close once the library's record that names the links
    // is on the disk (a follow-up that cannot write it leaves them to the
    // next start, which reads the library again).
    void applyExternalizedFiles(QHash<QUuid, QString> newTargets, QSet<QUuid> externalizedIds,
                                std::function<void()> completion,
                                QList<std::shared_ptr<FileOperationJournal>> journals = {});
    // Ends the running relink follow-up.
    void cancelTasks();

signals:
    // A relink or externalization follow-up has run to its end.
    void relinkFollowUpFinished();

private:
    // The lists and marks a followed library's record is built from: the
    // shown ones while it is the library shown, else those of its stored
    // record. The user may show another library while a follow-up waits on
    // a pool, and that one's lists are not the followed library's.
    struct LinkBase {
        bool shown = false;
        QList<FCPMediaFile> originals;
        QList<FCPMediaFile> links;
        QSet<QUuid> broken;
        QSet<QUuid> unmounted;
        QHash<QUuid, QString> names;
    };
    // Nothing when the library is neither shown nor stored.
    std::optional<LinkBase> linkBaseOf(const QString &libraryURL) const;
    // The base with the externalized originals turned into the links
    // classified for them; the same again when they already are.
    static LinkBase withExternalized(LinkBase base, const QSet<QUuid> &externalizedIds,
                                     const SymlinkEnrichmentResult &resolved);
    struct RelinkMerge {
        StoredLibraryData cachedData;
        std::optional<StoredLibraryData> old;
        QSet<QUuid> newBrokenIds;
        QList<FCPMediaFile> updatedSymlinks;
    };
    QCoro::Task<> runRefreshAfterRelink(CancellationToken task, FCPLibraryInfo library);
    QCoro::Task<> runRelinkResults(CancellationToken task, QSet<QUuid> relinkedIds,
                                   QHash<QUuid, QString> newTargets, std::function<void()> completion,
                                   FCPLibraryInfo library);
    void markRelinkedLinksResolved(const QSet<QUuid> &relinkedIds, const QString &libraryURL,
                                   const std::function<void()> &completion);
    std::optional<RelinkMerge> mergeRelinkedLinks(const QList<FCPMediaFile> &hydratedFiles,
                                                  const QHash<QUuid, LinkResolutionState> &stateById,
                                                  const QHash<QUuid, QString> &unmountedNames,
                                                  const QSet<QUuid> &relinkedIds, const QString &libraryURL,
                                                  const FCPLibraryInfo &library,
                                                  const QDateTime &libraryModificationDate);
    QCoro::Task<> applyExternalizedOriginals(QSet<QUuid> externalizedIds, QHash<QUuid, QString> newTargets,
                                             std::function<void()> completion, QString libraryURL,
                                             FCPLibraryInfo library,
                                             QList<std::shared_ptr<FileOperationJournal>> journals);
    void announceLibraryRecord(const QString &libraryPath, const StoredLibraryData &record);

    Services m_services;
    Page1ShownLibrary &m_shownLibrary;
    Page1LinkMarks &m_linkMarks;
    std::optional<CancellationToken> m_refreshRelinkTask;
};

} // namespace rc
