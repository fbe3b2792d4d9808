#pragma once

#include "core/CancellationToken.h"
#include "library/FCPLibraryDiscoveryService.h"
#include "model/FCPLibraryInfo.h"
#include "model/MonitoredFolder.h"
#include "pages/libraries/Page1Types.h"
#include "storage/StorageUpdateEvent.h"
#include "storage/StoredLibraryData.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QThreadPool;

namespace rc {

class AnalysisTaskManager;
class AppPreferences;
class Clock;
class FCPLibraryStorageManager;
class MonitoredFoldersManager;
class P2RestartProfiler;
class LibraryEventBus;
class Page1ViewModel;

// What one library row of a section shows, as the section decides it.
struct LibraryRowInputs {
    QString url;
    bool isSelected = false;
    LibraryAnalysisState state = LibraryAnalysisState::notStarted;
    std::optional<double> progress;
    bool isMissing = false;
    bool isPrewarming = false; // drawn at 0.6
};

// The libraries of one monitored folder on page 1 (one per folder section of
// the library list): restores them from the page model or finds them, reads
// their stored records, asks the model to load the rest, checks their render
// and cache sizes once per launch (saving the records whose sizes changed and
// marking each checked library in the store's set for the launch), follows
// storage updates, decides whether a selected library is analysed again and
// reports its list, states and records to its host. The rows are drawn by the
// selector's list model; this decides what they show and what their clicks
// do, without a screen. GUI thread; the folder search, the
// render check and the modification check run on workers and their results
// are dropped once the section, its list or the selection has moved on.
class Page1FolderLibraries : public QObject
{
    Q_OBJECT
public:
    using FileListChanged = std::function<void(const QList<QString> &urls,
                                               const QHash<QString, LibraryAnalysisState> &states,
                                               const QHash<QString, StoredLibraryData> &records)>;

    // The removal question's answer: whether to remove, and whether its
    // "don't ask again" box was ticked.
    struct RemovalAnswer {
        bool remove = false;
        bool dontAskAgain = false;
    };
    // What the part works with. The file-system reads are seams so that tests
    // count and hold them; they run on workers, never on the GUI thread.
    struct Services {
        Page1ViewModel &model;
        MonitoredFoldersManager &folders;
        FCPLibraryStorageManager &store;
        LibraryEventBus &eventBus;
        AppPreferences &preferences;
        Clock &clock;
        AnalysisTaskManager *tasks = nullptr;
        P2RestartProfiler *profiler = nullptr;
        // Where the render and cache check runs ("utility"); null: the global pool.
        QThreadPool *utilityPool = nullptr;
        std::function<FCPLibraryDiscoveryService::LibraryListing(const QString &folder)> discoverLibraries;
        std::function<FCPRenderStats(const QString &library)> renderStats;
        // The bundle's content modification date; invalid when unreadable.
        std::function<QDateTime(const QString &library)> modificationDate;
        // Asks whether to remove the folder (the view's alert) and hands the
        // answer on once the user gives it; empty: no.
        std::function<void(std::function<void(RemovalAnswer)> answered)> askRemoval;
    };

    static constexpr std::chrono::milliseconds kReportDelay{120};
    static constexpr qint64 kUsableVersion = 9;

    Page1FolderLibraries(MonitoredFolder folder, Services services, std::function<void()> onRemoveFolder,
                  FileListChanged onFileListChanged, QObject *parent = nullptr);
    ~Page1FolderLibraries() override;

    const MonitoredFolder &folder() const { return m_folder; }
    // A new value of the folder; a change of its resolved path reloads.
    void setFolder(const MonitoredFolder &folder);

    void appear();
    void disappear();

    const QList<QString> &fileList() const { return m_fileList; }
    const QHash<QString, LibraryAnalysisState> &analysisStates() const { return m_analysisStates; }
    const QHash<QString, StoredLibraryData> &cachedStorageMap() const { return m_cachedStorageMap; }
    // The notice instead of rows: neither accessible nor offline.
    bool showsInaccessibleNotice() const;
    // Why the folder's libraries could not be listed, for the notice shown
    // above its rows (the libraries listed before, if any); empty once a
    // listing succeeded.
    QString listingFailureText() const;
    // The notice row's text: the listing's failure, else the folder's
    // inaccessibility.
    QString noticeText() const;

    LibraryAnalysisState stateOf(const QString &url) const;
    std::optional<StoredLibraryData> recordOf(const QString &url) const;
    LibraryRowInputs rowInputs(const QString &url) const;

    void handleLibraryTap(const QString &url);
    void refreshLibrary(const QString &url);
    void confirmRemoval();

    // For tests: whether work is in flight.
    bool isSearching() const { return m_searchRevision != m_appliedSearchRevision; }
    bool isReportPending() const { return m_reportToken.has_value(); }
    bool isValidating() const { return m_validationToken.has_value(); }

signals:
    // The list or a row's inputs may have changed.
    void rowsChanged();
    // Markers of finished work, for tests.
    void statesLoaded();
    void validationFinished();
    void modificationCheckFinished(bool reanalysed);

private:
    void reloadLibraries();
    void applyFoundLibraries(QStringList libraries);
    void startLoadingStates();
    QCoro::Task<> loadLibraryStates(QList<QString> urls, bool deferred, CancellationToken token);
    void scheduleRenderCacheValidation();
    QCoro::Task<> validateRenderCaches(QList<std::pair<QString, StoredLibraryData>> candidates,
                                       CancellationToken token);
    void handleStorageUpdate(const StorageUpdateEvent &event);
    void resumeLoadingIfNeeded();
    void notifyFileListChanged(bool delayed);
    QCoro::Task<> deliverDelayedReport(CancellationToken token);
    QCoro::Task<> reloadOne(QString url);
    void setFileList(QList<QString> list);
    bool isDeferred() const;

    MonitoredFolder m_folder;
    Services m_services;
    std::function<void()> m_onRemoveFolder;
    FileListChanged m_onFileListChanged;

    QList<QString> m_fileList;
    QSet<QString> m_filePathSet;
    QHash<QString, LibraryAnalysisState> m_analysisStates;
    QHash<QString, StoredLibraryData> m_cachedStorageMap;
    std::optional<CancellationToken> m_analysisToken;
    std::optional<CancellationToken> m_reportToken;
    std::optional<CancellationToken> m_validationToken;
    // A search's result applies only while no later reload started.
    quint64 m_searchRevision = 0;
    quint64 m_appliedSearchRevision = 0;
    QList<QMetaObject::Connection> m_connections;
};

} // namespace rc
