#pragma once

#include "core/Clock.h"
#include "model/MediaFolder.h"
#include "model/SubfolderAnalysisProgress.h"
#include "pages/mediafolders/Page2Types.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUuid>

#include <chrono>
#include <memory>
#include <optional>

namespace rc {

class MediaFoldersService;
class Throttler;

// Page 2's copy of the media-folder registry: the registered folders with
// the registry's scan, pause and subfolder-analysis mirrors, and the lookups
// in their trees. The state sync copies the registry in; while a folder's
// pipeline runs only the folders' status fields are copied, at a pace that
// slows as the analysis grows. A QObject of the GUI thread.
class Page2RegisteredFolders : public QObject
{
    Q_OBJECT
public:
    struct Services {
        MediaFoldersService &registry;
        Clock &clock;
    };

    explicit Page2RegisteredFolders(Services services, QObject *parent = nullptr);
    ~Page2RegisteredFolders() override;
    Q_DISABLE_COPY(Page2RegisteredFolders)

    // ---- published ----
    const QList<MediaFolder> &folders() const { return m_folders; }
    bool isScanComplete() const { return m_isScanComplete; }
    const QSet<QUuid> &pausedTasks() const { return m_pausedTasks; }
    const QHash<QString, SubfolderAnalysisProgress> &subfolderAnalysisState() const { return m_subfolderAnalysisState; }

    // `folders` by id; a later folder with a duplicate id wins.
    const QHash<QUuid, MediaFolder> &foldersById() const { return m_foldersById; }

    // ---- copies from the registry ----
    // Takes the registry's folders when they differ from the ones held;
    // true when it did.
    bool replaceFoldersFromRegistry();
    // The scan-complete flag, the paused scans and, when its summary moved,
    // the subfolder analysis progress.
    void mirrorRegistryFlags();
    // The folders' status fields only, at most once per
    // lightweightSyncInterval; a changed folder list is taken whole.
    void syncLightweightFolderStates();
    std::chrono::milliseconds lightweightSyncInterval() const;
    bool foldersNeedReplacement(const QList<MediaFolder> &registryFolders) const;

    // ---- lookups in the registered trees ----
    bool isInsideOfflineFolder(const QString &path) const;
    // The files directly in a root or subfolder, none when no folder has
    // that path.
    std::optional<QList<MediaFile>> filesInFolder(const QString &folderURL) const;
    std::optional<MediaFile> mediaFile(const QString &fileURL) const;
    // The folder's own files and subfolders; false when no root or
    // subfolder has that URL.
    bool folderContents(const QString &folderURL, QList<MediaFile> &files, QList<MediaSubfolder> &subfolders) const;
    std::optional<qint64> cachedTotalFileCount(const QString &url) const;
    // The folder holding the URL still loads, or its background analysis
    // runs.
    bool isPhase3InProgress(const QString &folderURL) const;
    // A registered root at that URL, else the subfolder of the deepest root
    // that holds it.
    std::optional<SelectedFolderTarget> folderTarget(const QString &url) const;

signals:
    void foldersChanged();
    void isScanCompleteChanged();
    void pausedTasksChanged();
    void subfolderAnalysisStateChanged();

private:
    void replaceFolders(QList<MediaFolder> folders);
    void rebuildFoldersById();

    Services m_services;
    QList<MediaFolder> m_folders;
    QHash<QUuid, MediaFolder> m_foldersById;
    bool m_isScanComplete = false;
    QSet<QUuid> m_pausedTasks;
    QHash<QString, SubfolderAnalysisProgress> m_subfolderAnalysisState;
    quint64 m_lastAppliedSubfolderSummaryRevision = 0;
    std::unique_ptr<Throttler> m_lightweightFolderSync; // a gate: its interval follows the load
};

} // namespace rc
