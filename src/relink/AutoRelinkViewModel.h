#pragma once

#include "appservices/AnalyticsEvent.h"
#include "core/CancellationToken.h"
#include "fileops/FileJobControl.h"
#include "core/Clock.h"
#include "fileops/FileJobResult.h"
#include "library/FCPExpectedSizeIndex.h"
#include "model/MediaFolder.h"
#include "model/MediaMetadata.h"
#include "relink/AutoRelinkViewState.h"
#include "relink/CandidateSearch.h"
#include "relink/LinkStatusComponent.h"
#include "relink/LinkStatusLists.h"
#include "relink/RelinkActivityState.h"
#include "relink/RelinkSeams.h"
#include "storage/FileExistenceState.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace rc {

class Throttler;
class Debouncer;
class AppPreferences;
class AutoRelinkSnapshotStorageManager;
class FCPLibraryWatcher;
class FixBrokenApply;
class FixBrokenLoad;
class GlobalFileMetadataCache;
class MediaIndexCache;
class MonitoredFoldersManager;
class LibraryEventBus;
class MediaFolderEventBus;
class VolumeEventService;

// The model behind the manage-media window, one library at a time: the
// published state (one AutoRelinkViewState value; stateChanged names the
// member that changed), the tab switch and search, the lists derived from
// the link-status rows, location validation and volume bars, and the whole
// fix-broken flow: loading the broken links with ranked candidates and their
// durations (FixBrokenLoad), the user's choices, and applying them
// (FixBrokenApply).
//
// Main thread only. Background stages hold the model weakly and publish only
// while their load generation is still current.
class AutoRelinkViewModel : public QObject
{
    Q_OBJECT
public:
    struct Services {
        Clock &clock;
        LibraryEventBus &page1Events;
        MediaFolderEventBus &page2Events;
        VolumeEventService &volumeEvents;
        AppPreferences &preferences;
        MediaIndexCache &mediaIndex;
        AutoRelinkSnapshotStorageManager &snapshots;
        RelinkFileOperations &fileOperations;
        // The duplicate tracker's remembered places; null: none known.
        KnownLocationsSource *knownLocations = nullptr;
        // Null: measured durations and read sizes are not remembered.
        GlobalFileMetadataCache *metadataCache = nullptr;
        FCPLibraryWatcher *libraryWatcher = nullptr;
        MonitoredFoldersManager *monitoredFolders = nullptr;
        // Every owner told about a rename (see PathRenameListener).
        QList<PathRenameListener *> renameListeners;
        // The registry's folders and state revision.
        std::function<QList<MediaFolder>()> mediaFolders;
        std::function<quint64()> mediaFoldersRevision;
        // Sizes the link size loader has for these files.
        std::function<QHash<QUuid, qint64>(const QList<QUuid> &)> loadedSizes;
        // Usage events; empty: none sent.
        std::function<void(AnalyticsEvent, QVariantMap)> logEvent;
        // A duration reading (video or audio); empty: the metadata extractor.
        std::function<QCoro::Task<MediaMetadata>(QString path, bool isVideo)> measureDuration;
        std::function<int()> activeProcessorCount;
    };

    explicit AutoRelinkViewModel(Services services, QObject *parent = nullptr);
    ~AutoRelinkViewModel() override;
    Q_DISABLE_COPY(AutoRelinkViewModel)

    const AutoRelinkViewState &state() const { return m_state; }
    const Services &services() const { return m_services; }

    // Sets one published member and tells the observers.
    template<typename T>
    void publish(T AutoRelinkViewState::*member, T value, AutoRelinkField field)
    {
        m_state.*member = std::move(value);
        emit stateChanged(field);
    }
    // The link-status half; null: the model's own distribution and validation.
    void setLinkStatusComponent(LinkStatusComponent *component) { m_linkStatus = component; }
    LinkStatusComponent *linkStatusComponent() const { return m_linkStatus; }
    // A new link-status load: the next generation, which drops what older
    // loads and their checks would still publish.
    qint64 advanceLinkStatusLoadGeneration() { return ++m_linkStatusLoadGeneration; }
    void cancelLinkStatusValidation();

    // ---- plain state, set by the libraries page ----
    std::optional<QString> currentLibraryPath;
    std::optional<QHash<QString, QList<FileLocation>>> currentStoredLocations;
    std::optional<QHash<QString, QString>> currentStoredOriginalFingerprints;
    std::optional<QHash<QString, FileExistenceState>> currentStoredFileExistence;
    std::optional<QDateTime> lastInWindowReloadAt;
    qint64 linkStatusLoadGeneration() const { return m_linkStatusLoadGeneration; }
    bool fixBrokenNeedsReload() const { return m_fixBrokenNeedsReload; }
    RelinkActivityState &relinkActivity() { return *m_relinkActivity; }
    int subscriptionCount() const { return int(m_connections.size()); }

    // ---- core ----
    void setRelinkMode(RelinkMode mode);
    void setLinkStatusEntries(QList<LinkStatusEntry> rows);
    void setSearchText(const QString &text);
    void setTab1StatusFilter(const QSet<Tab1DisplayState> &filter);
    void setHasPendingIndexChange(bool pending);
    void setLinkStatusFlags(bool loading, bool executing);
    void rebuildDerivedEntryLists();
    void refreshAllFilesDistribution();
    void reloadBrokenFilesFromLinkStatus();
    void subscribeToIndexChanges();

    // ---- link-status rows ----
    void validateLinkStatusLocations(qint64 generation, const QSet<QString> &recheck);
    // The registered media folder holding `path`; none when no folder does.
    std::optional<MediaFolder> mediaFolderContaining(const QString &path) const;
    // A location found missing inside a registered folder: the folder is
    // analysed again (page 2 is told) and the locations in `recheck` are
    // checked again within the current load.
    void refreshFolderOfMissingLocation(const QUuid &folderId, const QSet<QString> &recheck);
    void handleFolderAnalysisCompleted(const QString &folderPath);
    void refreshLinkMountStates();
    void rebuildLinkStatusVolumeBars();
    void rebuildExternalizeVolumeBars();
    void resortLinkStatusEntries();
    ExternalizeSummary externalizeSummary() const;
    int allFilesDistributionTotal() const;

    // ---- fix broken: loading (FixBrokenLoad) ----
    void loadBrokenFiles(const QList<FCPMediaFile> &files, const QSet<QUuid> &brokenIds,
                         const QSet<QUuid> &unmountedIds);
    void markFixBrokenStale();
    void loadCandidateDurations();

    // The rows and known existence as a load would publish them, without a
    // search. Tests.
    void setEntriesForTesting(QList<RelinkEntry> rows, const QHash<QString, bool> &existence);

    // ---- fix broken: choices ----
    void selectRecoveryVolume(const QString &volume);
    void clearRecoveryVolume();
    void selectAlternative(const QUuid &rowId, int index);
    void keepBroken(const QUuid &rowId);
    void setFixBrokenMatchedOnly(bool matchedOnly);
    void rebuildFixBrokenVolumeBars();
    bool isAttributeMatch(const RelinkEntry &row, const AlternativeCandidate &candidate) const;

    // ---- fix broken: applying (FixBrokenApply) ----
    // `job`'s cancel is read between files: the rows it stops go back to
    // ready, their links untouched. Its progress counts the links re-pointed.
    // The result has one item per row of the run (by the row's id and its
    // link's path): re-pointed, failed, or undone.
    QCoro::Task<FileJobResult> applyFixBroken(FileJobControl job);
    // With no owner to cancel it (an overload: a coroutine's defaulted
    // argument is a temporary GCC 12 destroys twice in a co_await).
    QCoro::Task<FileJobResult> applyFixBroken();
    RelinkResult fixBrokenRelinkResult() const;

signals:
    void stateChanged(rc::AutoRelinkField field);
    // After a broken-entries load published its rows (not a superseded one).
    void brokenFilesPublished(qint64 generation);
    // After a duration follow-up measured its last candidate.
    void candidateDurationsFinished(qint64 generation);
    // After a location validation applied (or dropped) its answers.
    void locationValidationFinished(qint64 generation);

private:
    // The parts reach the published state and its derived lists.
    friend class FixBrokenLoad;
    friend class FixBrokenApply;

    void publishEntries(QList<RelinkEntry> entries);
    void afterChoiceChange();
    void makeSubscriptions();
    int processorCount() const;
    QCoro::Task<> runLocationValidation(QList<QString> paths, QSet<QString> known, qint64 generation,
                                        CancellationToken token);

    Services m_services;
    AutoRelinkViewState m_state;
    LinkStatusComponent *m_linkStatus = nullptr;
    std::unique_ptr<RelinkActivityState> m_relinkActivity;
    qint64 m_linkStatusLoadGeneration = 0;
    bool m_fixBrokenNeedsReload = false;
    std::optional<CancellationToken> m_linkStatusValidationTask;
    std::unique_ptr<FixBrokenLoad> m_fixBrokenLoad;
    std::unique_ptr<FixBrokenApply> m_fixBrokenApply;

    // Subscriptions; the latest values the throttles deliver.
    QList<QMetaObject::Connection> m_connections;
    std::unique_ptr<Debouncer> m_indexChangeDebounce;
    std::unique_ptr<Debouncer> m_foldersInvalidatedDebounce;
    std::unique_ptr<Throttler> m_analysisThrottle;
    std::unique_ptr<Throttler> m_storageThrottle;
    std::unique_ptr<Throttler> m_volumeThrottle;
    QString m_latestAnalysedFolder;
    QString m_latestStorageKey;
    bool m_latestFoldersNonEmpty = false;
};

} // namespace rc
