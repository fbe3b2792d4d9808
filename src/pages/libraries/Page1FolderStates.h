#pragma once

#include "model/MonitoredFolder.h"
#include "pages/libraries/Page1Types.h"
#include "storage/StoredLibraryData.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUuid>

#include <qcoro/qcorotask.h>

namespace rc {

class CrossAnalysisService;
class FCPLibraryStorageManager;
class MonitoredFoldersManager;
class Page1Enrichment;
class Page1ShownLibrary;

// The libraries of page 1's monitored folders as their sections show them:
// each folder's library list, each library's analysis state and stored
// record, which folders and libraries are being analysed in advance (with
// their progress), whether an add operation runs, and the libraries ready
// to open. Published (a getter and a ...Changed signal each). A folder that
// leaves the monitored list takes its tables with it. GUI thread.
class Page1FolderStates : public QObject
{
    Q_OBJECT
public:
    struct Services {
        FCPLibraryStorageManager &libraryStore;
        MonitoredFoldersManager &monitoredFolders;
        CrossAnalysisService &crossAnalysis;
        // The analysis of a library; null: no library is analysed.
        Page1LibraryPipeline *pipeline = nullptr;
    };

    static constexpr int kConcurrentFolderLoads = 3;

    Page1FolderStates(Services services, const Page1ShownLibrary &shownLibrary, Page1Enrichment &enrichment,
                      QObject *parent = nullptr);
    Q_DISABLE_COPY(Page1FolderStates)

    const QHash<QUuid, QList<QString>> &folderFileLists() const { return m_folderFileLists; }
    const QHash<QUuid, QHash<QString, LibraryAnalysisState>> &folderAnalysisStates() const
    {
        return m_folderAnalysisStates;
    }
    const QHash<QUuid, QHash<QString, StoredLibraryData>> &folderStorageData() const { return m_folderStorageData; }
    const QSet<QUuid> &prewarmingFolderIds() const { return m_prewarmingFolderIds; }
    const QHash<QUuid, double> &prewarmingProgressByFolder() const { return m_prewarmingProgressByFolder; }
    const QHash<QString, double> &prewarmingProgressByLibrary() const { return m_prewarmingProgressByLibrary; }
    bool isBulkAddingMonitoringFolders() const { return m_isBulkAddingMonitoringFolders; }
    const QList<QString> &cachedAllReadyLibraryFiles() const { return m_cachedAllReadyLibraryFiles; }

    void setFolderFileLists(QHash<QUuid, QList<QString>> value);
    void setFolderAnalysisStates(QHash<QUuid, QHash<QString, LibraryAnalysisState>> value);
    void setFolderStorageData(QHash<QUuid, QHash<QString, StoredLibraryData>> value);
    void setPrewarmingFolderIds(QSet<QUuid> value);
    void setPrewarmingProgressByLibrary(QHash<QString, double> value);
    void setIsBulkAddingMonitoringFolders(bool value);

    // Marks the folder's libraries stored from current records at once and
    // loads the others (at most three at a time, analysed when needed),
    // each row changing as its load ends; then the ready list, the index's
    // snapshot id and the drain of the enrichments the loads queued.
    QCoro::Task<> loadFolderLibraryStates(QUuid folderId, QList<QString> libraryURLs);
    // A library's analysis progress, from any thread; applied on the GUI
    // thread while the library still counts as prewarming.
    void reportPrewarmProgress(const QString &libraryURL, double fraction);
    // The ready libraries of the monitored folders, in the folders' order.
    void refreshReadyLibraryFiles();
    // Whether the shown library is being analysed (in advance or in a row).
    bool isSelectedLibraryBusy() const;
    // Drops the tables of folders no longer monitored.
    void pruneRemovedFolderStates();

    // ---- what the other parts of the page write ----
    // A library's state, or its record, in the folder's table; nothing for
    // a folder without one.
    void setLibraryState(const QUuid &folderId, const QString &libraryURL, LibraryAnalysisState state);
    void setLibraryRecord(const QUuid &folderId, const QString &libraryURL, const StoredLibraryData &record);
    // The record in every folder table (`onlyWhereHeld`: in those already
    // holding that library); true when a table took it.
    bool copyRecordToFolders(const QString &libraryPath, const StoredLibraryData &record, bool onlyWhereHeld);
    // The folders' three tables go, each table published once.
    void forgetFolders(const QSet<QUuid> &folderIds);
    // What a folder's section found: its list, states and records replace
    // the folder's three tables in place (no copy of the other folders').
    void setFolderTables(const QUuid &folderId, const QList<QString> &urls,
                         const QHash<QString, LibraryAnalysisState> &states,
                         const QHash<QString, StoredLibraryData> &records);
    // Prewarming of newly registered folders and their libraries.
    void startPrewarmingFolder(const QUuid &folderId);
    void setPrewarmingFolderProgress(const QUuid &folderId, double fraction);
    void startPrewarmingLibraries(const QList<QString> &libraryURLs);
    void stopPrewarmingLibraries(const QList<QString> &libraryURLs);
    void stopPrewarmingFolders(const QList<QUuid> &folderIds);
    // The bulk-add flag: each add operation counts itself in and out.
    int bulkAddBatchCount() const { return m_bulkAddBatchCount; }
    void beginBulkAdd();
    void endBulkAdd();
    // The folders stop showing as prewarming; the bulk-add flag drops unless
    // another add operation is still running (the caller's counts itself).
    void finishPrewarming(const QList<QUuid> &folderIds);
    static QList<QUuid> idsOf(const QList<MonitoredFolder> &folders);

signals:
    void folderFileListsChanged();
    void folderAnalysisStatesChanged();
    void folderStorageDataChanged();
    void prewarmingFolderIdsChanged();
    void prewarmingProgressByFolderChanged();
    void prewarmingProgressByLibraryChanged();
    void isBulkAddingMonitoringFoldersChanged();
    void cachedAllReadyLibraryFilesChanged();

private:
    void writeFolderEntry(const QUuid &folderId, const QString &libraryURL, LibraryAnalysisState state,
                          const std::optional<StoredLibraryData> &record);
    void setPrewarmProgress(const QString &libraryURL, double fraction);

    Services m_services;
    const Page1ShownLibrary &m_shownLibrary;
    Page1Enrichment &m_enrichment;
    QHash<QUuid, QList<QString>> m_folderFileLists;
    QHash<QUuid, QHash<QString, LibraryAnalysisState>> m_folderAnalysisStates;
    QHash<QUuid, QHash<QString, StoredLibraryData>> m_folderStorageData;
    QSet<QUuid> m_prewarmingFolderIds;
    QHash<QUuid, double> m_prewarmingProgressByFolder;
    QHash<QString, double> m_prewarmingProgressByLibrary;
    bool m_isBulkAddingMonitoringFolders = false;
    int m_bulkAddBatchCount = 0;
    QList<QString> m_cachedAllReadyLibraryFiles;
};

} // namespace rc
