#pragma once

#include "repositories/FileUsageService.h"

#include <QObject>

namespace rc {

class MediaFolderEventBus;

// Page 2's way to the global file usage; forwards only. Main thread only.
class DefaultFileUsageRepository : public QObject
{
    Q_OBJECT
public:
    DefaultFileUsageRepository(FileUsageService &manager, MediaFolderEventBus &eventBus, QObject *parent = nullptr);
    ~DefaultFileUsageRepository() override;
    Q_DISABLE_COPY(DefaultFileUsageRepository)

    // The usage service itself, for what the repository does not forward.
    FileUsageService &manager() const { return m_manager; }

    void updateUsedPaths(const FolderAnalysisResult &result) { m_manager.updateUsedPaths(result); }
    qint64 cacheVersion() const { return m_manager.cacheVersion(); }

signals:
    void cacheVersionChanged(qint64 version);

private:
    FileUsageService &m_manager;
    MediaFolderEventBus &m_eventBus;
};

} // namespace rc
