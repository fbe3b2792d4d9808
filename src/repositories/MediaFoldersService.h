#pragma once

#include "model/MediaFolder.h"
#include "model/MediaFolderError.h"
#include "model/MediaFolderLightweightState.h"
#include "storage/SubfolderAnalysisSummary.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <expected>
#include <optional>

namespace rc {

// What page 2's folder repository asks of the media folder registry (the
// registry, above this layer, implements it). Main thread. Each published
// value is a getter with its change signal.
class MediaFoldersService : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    virtual QList<MediaFolder> folders() const = 0;
    virtual quint64 stateRevision() const = 0;
    virtual QSet<QUuid> expandedFolderIDs() const = 0;
    virtual QSet<QString> expandedSubfolderPaths() const = 0;
    virtual SubfolderAnalysisSummary subfolderAnalysisSummary() const = 0;
    virtual QList<MediaFolderLightweightState> lightweightStates() const = 0;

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
};

} // namespace rc
