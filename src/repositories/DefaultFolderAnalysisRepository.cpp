#include "repositories/DefaultFolderAnalysisRepository.h"

#include "model/MediaFolderEventBus.h"
#include "repositories/MainThreadCheck.h"

#include <QPointer>

namespace rc {

DefaultFolderAnalysisRepository::DefaultFolderAnalysisRepository(FolderAnalysisStorageManager &storageManager,
                                                                 MediaFolderEventBus &eventBus,
                                                                 Page2AnalysisWorker &worker,
                                                                 FileAnalysisService &analyzer, QObject *parent)
    : QObject(parent)
    , m_storageManager(storageManager)
    , m_eventBus(eventBus)
    , m_worker(worker)
    , m_analyzer(analyzer)
{
}

DefaultFolderAnalysisRepository::~DefaultFolderAnalysisRepository()
{
    assertOnMainThread("DefaultFolderAnalysisRepository");
}

QCoro::Task<FolderAnalysisResult> DefaultFolderAnalysisRepository::analyzeFileUsage(QString fileURL)
{
    // Taken before the wait: the bus outlives the repository.
    MediaFolderEventBus &bus = m_eventBus;
    const FolderAnalysisResult result = co_await m_analyzer.analyzeFile(fileURL);
    emit bus.fileAnalysisCompleted(fileURL, result);
    co_return result;
}

} // namespace rc
