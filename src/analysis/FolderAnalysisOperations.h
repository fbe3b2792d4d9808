#pragma once

#include "analysis/AnalysisServices.h"
#include "analysis/FolderTreeRescan.h"
#include "mediafolders/FolderTreeEditResults.h"
#include "model/MediaFolder.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QStringList>

#include <qcoro/qcorotask.h>

namespace rc {

class GlobalFileMetadataCache;
class MediaFoldersManager;
class Phase3Launcher;

// The registry's operations that keep a folder's analysis current after its
// Phase 3: mirroring the usage into its tree, the incremental refresh, files
// added and removed one by one, sizes healed by the metadata service, and
// the reanalysis from scratch. Main thread, on the registry's folders; each
// looks its folder up again by id after every suspension.
class FolderAnalysisOperations : public QObject
{
    Q_OBJECT
public:
    struct HealedSize {
        QString url;
        qint64 sizeBytes = 0;
        QDateTime modDate;
    };

    // `rescan`: not owned; none: the defaults of FolderTreeRescan.
    FolderAnalysisOperations(AnalysisServices services, MediaFoldersManager &registry, Phase3Launcher &launcher,
                             GlobalFileMetadataCache &metadataCache, FolderTreeRescan *rescan = nullptr,
                             QObject *parent = nullptr);

    // ---- usage into the tree ----
    // Every file's used flag from the usage state. The flags are worked out
    // off the main thread on a copy, then, after the pages' first paint,
    // applied by path to the folder's tree as it is then: files the tree
    // gained meanwhile are judged on the spot, none is set back from a copy.
    QCoro::Task<> updateFileUsageStatus(QUuid folderId);
    static QSet<QString> usedPathsOf(const QList<MediaFile> &files, const QList<MediaSubfolder> &subfolders,
                                     const QSet<QString> &usedPaths, const QSet<QString> &usedKeys);

    // ---- the incremental refresh ----
    QCoro::Task<> incrementalRefresh(QUuid folderId);

    // ---- single files ----
    // A file arriving in a folder, as the caller named it (`url`, the key of
    // its result) and as read from the disk (`read`, at its standardized path).
    struct Arrival {
        QString url;
        platform::DirEntry read;
    };
    // What appendArrivals needs of each file from the disk. Safe on any
    // thread: a caller on the main thread reads on a worker, so that a
    // transfer of thousands of files never waits there on the disk.
    QList<Arrival> readArrivals(const QStringList &urls) const;
    // Inserts what was read, touching no disk: all the arrivals of one folder
    // in one pass, each list that received files sorted once.
    QHash<QString, AppendResult> appendArrivals(const QList<Arrival> &arrivals);
    // Both steps at once, on the calling thread.
    QHash<QString, AppendResult> appendFile(const QStringList &urls);
    QHash<QString, RemoveResult> removeFile(const QStringList &urls);

    // ---- healed sizes ----
    void applyHealedSizes(const QList<HealedSize> &healed);

    // ---- reanalysis ----
    // Forgets everything stored of the folder and scans it again. The
    // folder's running scan and analysis are stopped first: either would
    // otherwise store the old tree's results after the purge.
    QCoro::Task<> reanalyzeFolder(QUuid folderId);
    void resetFolderForRescan(const QUuid &folderId);

signals:
    // The refresh's state went back to "up to date" (tests wait for it).
    void refreshPublished(const QUuid &folderId);

private:
    QCoro::Task<> debouncedRefreshPublish(QUuid folderId);
    FolderTreeRescan &rescan();
    const FolderTreeRescan &rescan() const;
    void finishTreeEdit(const QSet<QUuid> &touched);

    AnalysisServices m_services;
    QPointer<MediaFoldersManager> m_registry;
    Phase3Launcher &m_launcher;
    GlobalFileMetadataCache &m_metadataCache;
    FolderTreeRescan *m_rescan;
};

} // namespace rc
