#pragma once

#include "repositories/FileAnalysisService.h"

#include <QObject>

namespace rc {

class FolderAnalysisStorageManager;
class Page2AnalysisWorker;
class MediaFolderEventBus;

// Page 2's way to the folder analysis: analysing one file also announces its
// result on page 2's bus. Main thread only.
class DefaultFolderAnalysisRepository : public QObject
{
    Q_OBJECT
public:
    DefaultFolderAnalysisRepository(FolderAnalysisStorageManager &storageManager, MediaFolderEventBus &eventBus,
                                    Page2AnalysisWorker &worker, FileAnalysisService &analyzer,
                                    QObject *parent = nullptr);
    ~DefaultFolderAnalysisRepository() override;
    Q_DISABLE_COPY(DefaultFolderAnalysisRepository)

    // The file's result against the libraries, sent on fileAnalysisCompleted
    // before it is returned.
    QCoro::Task<FolderAnalysisResult> analyzeFileUsage(QString fileURL);

    FolderAnalysisStorageManager &storageManager() const { return m_storageManager; }
    Page2AnalysisWorker &worker() const { return m_worker; }

private:
    FolderAnalysisStorageManager &m_storageManager;
    MediaFolderEventBus &m_eventBus;
    Page2AnalysisWorker &m_worker;
    FileAnalysisService &m_analyzer;
};

} // namespace rc
