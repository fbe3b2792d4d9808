#pragma once

#include "model/MediaFolder.h"
#include "model/MediaFolderError.h"
#include "model/MediaFolderLightweightState.h"
#include "model/SubfolderAnalysisProgress.h"
#include "storage/SubfolderAnalysisSummary.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <expected>
#include <functional>
#include <optional>

namespace rc {

// What page 2's folder repository asks of the media folder registry (the
// registry, above this layer, implements it). Main thread. Each published
// value is a getter with its change signal.
class MediaFoldersService : public QObject
{
    Q_OBJECT
public:
    // Called as each folder's structure is restored: (folder id, 0 to 1).
    using FolderRestoreProgress = std::function<QCoro::Task<>(QUuid folderId, double fraction)>;

    using QObject::QObject;

    virtual QList<MediaFolder> folders() const = 0;
    virtual quint64 stateRevision() const = 0;
    virtual QSet<QUuid> expandedFolderIDs() const = 0;
    virtual QSet<QString> expandedSubfolderPaths() const = 0;
    virtual SubfolderAnalysisSummary subfolderAnalysisSummary() const = 0;
    virtual QList<MediaFolderLightweightState> lightweightStates() const = 0;
    virtual bool isFolderStructureRestored() const = 0;
    virtual const QHash<QString, SubfolderAnalysisProgress> &subfolderAnalysisState() const = 0;
    virtual const QSet<QUuid> &pausedTasks() const = 0;
    virtual bool isScanComplete() const = 0;
    virtual const QSet<QUuid> &backgroundAnalysisFolderIds() const = 0;
    // The other registered folders on the given folder's volume, in order.
    virtual QList<MediaFolder> foldersOnSameVolume(const QUuid &folderId) const = 0;
    virtual bool isHighPriorityUIInteractionInProgress() const = 0;
    virtual void beginHighPriorityUIInteraction() = 0;

    // Registers a folder (persisted, scan queued); refuses one already
    // registered (alreadyExists) or whose bookmark cannot be made.
    virtual QCoro::Task<std::expected<MediaFolder, MediaFolderError>> addFolder(QString path) = 0;
    // The full restore of the start-up; reports no errors.
    virtual QCoro::Task<> restoreFull(FolderRestoreProgress progress) = 0;
    virtual void applyLocalVolumeFlags(const QHash<QUuid, bool> &flags) = 0;

    virtual void toggleFolderExpanded(const QUuid &folderId) = 0;
    virtual void toggleSubfolderExpanded(const QString &subfolderPath) = 0;
    virtual bool isFolderTreeExpanded(const QUuid &folderId) const = 0;
    virtual bool isSubfolderTreeExpanded(const QUuid &folderId, const QString &subfolderPath) const = 0;
    virtual void setFolderTreeExpanded(const QUuid &folderId, bool expanded) = 0;
    virtual void setSubfolderTreeExpanded(const QUuid &folderId, const QString &subfolderPath, bool expanded) = 0;
    virtual void setNeedsGlobalAnalysis(const QUuid &folderId, std::optional<bool> needs) = 0;
    virtual void setHighPriorityUIInteraction() = 0;
    // Rescans one folder from scratch; fails when no folder has the id
    // (notFound) or it has no resolved location (bookmarkCreationFailed).
    virtual QCoro::Task<std::expected<void, MediaFolderError>> refreshFolder(QUuid folderId) = 0;
    virtual void removeFolder(const QUuid &folderId) = 0;

signals:
    void foldersChanged();
    void stateRevisionChanged(quint64 revision);
    void expandedFolderIDsChanged();
    void expandedSubfolderPathsChanged();
    void subfolderAnalysisSummaryChanged(const rc::SubfolderAnalysisSummary &summary);
    void subfolderAnalysisStateChanged();
    void pausedTasksChanged();
    void isScanCompleteChanged();
    void isFolderStructureRestoredChanged();
    void backgroundAnalysisFolderIdsChanged();
};

} // namespace rc
