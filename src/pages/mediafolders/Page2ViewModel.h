#pragma once

#include "appservices/AnalyticsEvent.h"
#include "appservices/KeyboardListNavigator.h"
#include "appservices/KeyboardSectionRoutable.h"
#include "core/CancellationToken.h"
#include "core/Clock.h"
#include "core/Collector.h"
#include "core/Debouncer.h"
#include "crossindex/FileDuplicationView.h"
#include "library/FCPQuickScanService.h"
#include "model/LibrarySortOrder.h"
#include "model/SubfolderAnalysisProgress.h"
#include "model/UsageColor.h"
#include "pages/mediafolders/Page2Duplicates.h"
#include "pages/mediafolders/Page2ExistenceChecks.h"
#include "pages/mediafolders/Page2Files.h"
#include "pages/mediafolders/Page2Deletion.h"
#include "pages/mediafolders/Page2FolderOrder.h"
#include "pages/mediafolders/Page2InteractionGate.h"
#include "pages/mediafolders/Page2Invalidation.h"
#include "pages/mediafolders/Page2LibraryMatches.h"
#include "pages/mediafolders/Page2Pipeline.h"
#include "pages/mediafolders/Page2Refresh.h"
#include "pages/mediafolders/Page2Restore.h"
#include "pages/mediafolders/Page2RegisteredFolders.h"
#include "pages/mediafolders/Page2RestoreProgress.h"
#include "pages/mediafolders/Page2Rows.h"
#include "pages/mediafolders/Page2Selection.h"
#include "pages/mediafolders/Page2SelectionAnalysis.h"
#include "pages/mediafolders/Page2StateSync.h"
#include "pages/mediafolders/Page2Types.h"
#include "pages/mediafolders/Page2UsageMarks.h"
#include "pages/mediafolders/Page2UsagePreload.h"
#include "storage/MediaSourceReference.h"
#include "storage/StoredFolderAnalysis.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUuid>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace rc {

class AnalysisTaskManager;
class AppPreferences;
class DefaultFileUsageRepository;
class DefaultMediaFolderRepository;
class FileUsageService;
class FolderAnalysisStorageManager;
class MediaFoldersService;
class P2RestartProfiler;
class Page2EventBus;
class MediaDeletionService;

// The model of page 2, the media folders page: the registered folders and the
// usage state mirrored into one flat list of rows, the selection and the
// analysis pane's lookups, the start-up restore state and the handles of the
// page's tasks. No widgets; the page 2 views read its published properties (a
// getter and a ...Changed signal each) and call its operations.
//
// A QObject of the GUI thread: every field is read and written there. The
// registry and the usage service change many times a second while folders
// are scanned, so their notices only raise flags that one coalesced task per
// kind drains at a pace that slows as the work grows. Coroutines started here
// hold the model through a QPointer and end without effect once it is gone.
class Page2ViewModel : public QObject, public KeyboardSectionRoutable
{
    Q_OBJECT
public:
    // The collaborators, all living at least as long as the model.
    struct Services {
        Clock &clock;
        Page2EventBus &eventBus;
        AppPreferences &preferences;
        DefaultMediaFolderRepository &folderRepository;
        DefaultFileUsageRepository &usageRepository;
        FolderAnalysisStorageManager &analyses;
        AnalysisTaskManager &tasks;
        P2RestartProfiler &profiler;
        // Empty: no event is sent.
        std::function<void(AnalyticsEvent, QVariantMap)> logEvent;
        // Empty: the platform's mounted volumes.
        std::function<QList<FCPQuickScanService::VolumeInfo>()> mountedVolumes;
        // Empty: nothing to cancel.
        std::function<void()> cancelMetadataPreloads;
        // The metadata preloader's jobs of a file's folder to the front
        // (empty: nothing).
        std::function<void(const QString &fileURL)> prioritizeFolder = {};
        // The analysis repository's one-file analysis, which also announces
        // its result on the bus (empty: the empty result).
        std::function<QCoro::Task<FolderAnalysisResult>(QString fileURL)> analyzeFileUsage = {};
        // The cross-library index's media of this lower-cased name and size
        // (empty: none).
        std::function<QList<MediaSourceReference>(const QString &name, qint64 sizeBytes)> libraryUsages = {};
        // The one way this page deletes files (null: nothing is deleted).
        MediaDeletionService *deletion = nullptr;
        // False only for a volume that reports itself as not local (empty:
        // the storage facade's answer).
        std::function<bool(const QString &path)> isPathOnLocalVolume = {};
        // The duplicate tracker's places of each file's identity, keyed by
        // file id text; called off the main thread (empty: a folder shows
        // no duplicates).
        std::function<QHash<QString, QList<FileLocation>>(const QList<FileIdentityEntry> &files)> duplicateLocations =
            {};
    };


    explicit Page2ViewModel(Services services, QObject *parent = nullptr);
    Q_DISABLE_COPY(Page2ViewModel)

    // ---- parts ----
    Page2RegisteredFolders &registered() { return m_registered; }
    const Page2RegisteredFolders &registered() const { return m_registered; }
    Page2FolderOrder &order() { return m_order; }
    Page2UsageMarks &usageMarks() { return m_usageMarks; }
    Page2Rows &rows() { return m_rows; }
    const Page2Rows &rows() const { return m_rows; }
    Page2LibraryMatches &libraryMatches() { return m_matches; }
    const Page2LibraryMatches &libraryMatches() const { return m_matches; }
    Page2Selection &selection() { return m_selection; }
    const Page2Selection &selection() const { return m_selection; }
    Page2ExistenceChecks &existence() { return m_existence; }
    Page2Duplicates &duplicates() { return m_duplicates; }
    Page2SelectionAnalysis &analysis() { return m_analysis; }
    Page2Files &files() { return m_files; }
    const Page2Files &files() const { return m_files; }
    Page2RestoreProgress &restoreProgress() { return m_restoreProgress; }
    const Page2RestoreProgress &restoreProgress() const { return m_restoreProgress; }
    Page2UsagePreload &usagePreload() { return m_usagePreload; }
    Page2StateSync &stateSync() { return m_stateSync; }
    const Page2StateSync &stateSync() const { return m_stateSync; }
    Page2InteractionGate &interactionGate() { return m_gate; }
    Page2Invalidation &invalidation() { return m_invalidation; }
    Page2Pipeline &pipeline() { return m_pipeline; }
    Page2Refresh &refresh() { return m_refresh; }
    const Page2Refresh &refresh() const { return m_refresh; }
    Page2Restore &restore() { return m_restore; }
    const Page2Restore &restore() const { return m_restore; }
    Page2Deletion &deletion() { return m_deletion; }

    // ---- published ----
    bool requestFullScreenToggle() const { return m_requestFullScreenToggle; }
    bool togglePlayback() const { return m_togglePlayback; }

    void setRequestFullScreenToggle(bool value);
    void setTogglePlayback(bool value);

    // ---- plain state read by the other half and the views ----
    QSet<QUuid> locallyHandledRemovalIDs;

    // ---- KeyboardSectionRoutable ----
    bool handleArrowKey(ArrowDirection direction, bool extendSelection) override;
    bool handleSpaceKey() override;
    bool hasFullScreenCandidate() const override { return m_selection.cachedFCPMediaFile().has_value(); }
    void toggleFullScreenRequest() override { setRequestFullScreenToggle(!m_requestFullScreenToggle); }
    QList<SettlingNavigator *> settlingNavigators() const override;

    // ---- seams for tests; empty: the model's own operation ----
    // Tests the selection for existence (empty: checkSelectionExists).
    std::function<void(std::optional<QString> fileURL, std::optional<QString> folderURL)> checkSelectionExistsHook;

    // ---- selected folder and its stored analysis ---------------------

    // ---- targets, expansion and the folder list's arrows -------------
    std::optional<SelectedFolderTarget> selectedFolderTarget() const;
    bool isSelectedFolderTreeExpanded() const;
    bool isSelectedFolderExpanded() const;
    void toggleRootFolderTree(const QUuid &folderId);
    void setTreeExpanded(const QString &url, bool expanded);
    void toggleSubfolderExpanded(const QString &url);
    void expandFocusedRow(bool wholeTree);
    void collapseFocusedRow(bool wholeTree);

    // ---- keyboard routing and the match pane -------------
    bool routeArrowKey(ArrowDirection direction, bool shift);

    // ---- files -----------------------------

    // ---- deletion -------------

    // ---- refresh and the interaction gate ---------------------

    // ---- subscriptions and invalidation -------------

    // ---- appearance, restore and preload -----------------------------

    // ---- analysis pane maps -------------

    // ---- pipeline and adding ---------------------

    // ---- removal, toggle, teardown -------------
    void removeFolder(const QUuid &folderId);
    void revalidateSelection();
    void toggleRootFolderExpanded(const QUuid &folderId);
    void cancelAllTasks();

    // ---- rows and orders ---------------------

    // ---- handlers and syncs ---------------------

signals:
    void requestFullScreenToggleChanged();
    void togglePlaybackChanged();
    // Markers of finished work, for tests and views.

private:
    template<typename T, typename Signal>
    void assign(T &field, T value, Signal changed)
    {
        field = std::move(value);
        emit(this->*changed)();
    }

    MediaFoldersService &registry() const;
    FileUsageService &usage() const;
    void subscribePage2Events();
    void observeRegistryAndUsage();
    void configureNavigators();
    void onFolderRowImmediateSelect(const QString &url);
    void onFolderRowSettled(const QString &url);
    void enterLibraryMatches();
    void logEvent(AnalyticsEvent event, QVariantMap parameters = {});

    Services m_services;
    Page2RegisteredFolders m_registered;
    Page2FolderOrder m_order;
    Page2UsageMarks m_usageMarks;
    Page2Rows m_rows;
    Page2LibraryMatches m_matches;
    Page2Selection m_selection;
    Page2ExistenceChecks m_existence;
    Page2Duplicates m_duplicates;
    Page2SelectionAnalysis m_analysis;
    Page2Files m_files;
    Page2RestoreProgress m_restoreProgress;
    Page2UsagePreload m_usagePreload;
    Page2StateSync m_stateSync;
    Page2InteractionGate m_gate;
    Page2Invalidation m_invalidation;
    Page2Pipeline m_pipeline;
    Page2Refresh m_refresh;
    Page2Restore m_restore;
    Page2Deletion m_deletion;

    // 0-32: seen by the views
    bool m_requestFullScreenToggle = false;
    bool m_togglePlayback = false;

    // 38-49: subscriptions and task handles

    // 50-60: throttling and coalescing

    // 61-81: caches
};

} // namespace rc
