#pragma once

#include "repositories/MediaFoldersService.h"

#include <QObject>

namespace rc {

class MediaFolderEventBus;

// Page 2's way to the media folder registry. Forwards everything; removing a
// folder also announces the removal on page 2's bus. Main thread only.
class DefaultMediaFolderRepository : public QObject
{
    Q_OBJECT
public:
    DefaultMediaFolderRepository(MediaFoldersService &manager, MediaFolderEventBus &eventBus,
                                 QObject *parent = nullptr);
    ~DefaultMediaFolderRepository() override;
    Q_DISABLE_COPY(DefaultMediaFolderRepository)

    // The registry itself, for what the repository does not forward.
    MediaFoldersService &manager() const { return m_manager; }
    MediaFolderEventBus &eventBus() const { return m_eventBus; }

    QList<MediaFolder> folders() const { return m_manager.folders(); }
    quint64 stateRevision() const { return m_manager.stateRevision(); }
    QSet<QUuid> expandedFolderIDs() const { return m_manager.expandedFolderIDs(); }
    QSet<QString> expandedSubfolderPaths() const { return m_manager.expandedSubfolderPaths(); }
    SubfolderAnalysisSummary subfolderAnalysisSummary() const { return m_manager.subfolderAnalysisSummary(); }
    QList<MediaFolderLightweightState> lightweightStates() const { return m_manager.lightweightStates(); }

    void toggleFolderExpanded(const QUuid &folderId) { m_manager.toggleFolderExpanded(folderId); }
    void toggleSubfolderExpanded(const QString &path) { m_manager.toggleSubfolderExpanded(path); }
    bool isFolderTreeExpanded(const QUuid &folderId) const { return m_manager.isFolderTreeExpanded(folderId); }
    bool isSubfolderTreeExpanded(const QUuid &folderId, const QString &path) const
    {
        return m_manager.isSubfolderTreeExpanded(folderId, path);
    }
    void setFolderTreeExpanded(const QUuid &folderId, bool expanded)
    {
        m_manager.setFolderTreeExpanded(folderId, expanded);
    }
    void setSubfolderTreeExpanded(const QUuid &folderId, const QString &path, bool expanded)
    {
        m_manager.setSubfolderTreeExpanded(folderId, path, expanded);
    }
    void clearNeedsGlobalAnalysis(const QUuid &folderId) { m_manager.setNeedsGlobalAnalysis(folderId, false); }
    void endHighPriorityUIInteraction() { m_manager.setHighPriorityUIInteraction(); }
    QCoro::Task<std::expected<void, MediaFolderError>> refreshFolder(QUuid folderId)
    {
        return m_manager.refreshFolder(folderId);
    }

    // The registry removes the folder first; then page 2 hears of it once.
    void removeFolder(const QUuid &folderId);

signals:
    void foldersChanged();
    void stateRevisionChanged(quint64 revision);
    void expandedFolderIDsChanged();
    void expandedSubfolderPathsChanged();
    void subfolderAnalysisSummaryChanged(const rc::SubfolderAnalysisSummary &summary);

private:
    MediaFoldersService &m_manager;
    MediaFolderEventBus &m_eventBus;
};

} // namespace rc
