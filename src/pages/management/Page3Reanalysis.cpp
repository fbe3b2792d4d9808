// Analysing a changed library again, and showing its new record.
#include "pages/management/Page3Reanalysis.h"

#include "core/PublishedField.h"
#include "pages/management/Page3Library.h"
#include "pages/management/Page3LoadPipeline.h"
#include "relink/AutoRelinkSnapshotStorageManager.h"
#include "storage/FCPLibraryStorageManager.h"
#include "storage/LibraryEventBus.h"
#include "storage/Page3SnapshotStorageManager.h"

#include <QPointer>

namespace rc {

Page3Reanalysis::Page3Reanalysis(Services services, const Page3Library &library, Page3LoadPipeline &loadPipeline,
                                 QObject *parent)
    : QObject(parent), m_services(std::move(services)), m_library(library), m_loadPipeline(loadPipeline)
{
}

void Page3Reanalysis::setReanalyzingLibraryURLs(QSet<QString> urls)
{
    publishIfChanged(this, m_reanalyzingLibraryURLs, std::move(urls), &Page3Reanalysis::reanalyzingLibraryURLsChanged);
}

bool Page3Reanalysis::isReanalysisRunning(const TransferResultData::Reanalysis &reanalysis) const
{
    switch (reanalysis.kind) {
    case TransferResultData::Reanalysis::Kind::library:
        return m_reanalyzingLibraryURLs.contains(reanalysis.libraryURL);
    case TransferResultData::Reanalysis::Kind::global:
        return !m_reanalyzingLibraryURLs.isEmpty();
    case TransferResultData::Reanalysis::Kind::none:
        return false;
    }
    return false;
}

void Page3Reanalysis::setReanalyzing(const QString &libraryURL, bool running)
{
    QSet<QString> urls = m_reanalyzingLibraryURLs;
    if (running)
        urls.insert(libraryURL);
    else
        urls.remove(libraryURL);
    setReanalyzingLibraryURLs(std::move(urls));
}

QCoro::Task<bool> Page3Reanalysis::reanalyzeLibraries(QString libraryURL)
{
    if (!m_services.analyzeLibrary)
        co_return false;
    QPointer<Page3Reanalysis> self(this);
    setReanalyzing(libraryURL, true);
    const std::optional<StoredLibraryData> record = co_await m_services.analyzeLibrary(libraryURL);
    if (!self)
        co_return false;
    setReanalyzing(libraryURL, false);
    if (record && m_library.currentLibraryPath() == libraryURL)
        m_loadPipeline.loadStoredData(*record, true);
    emit reanalysisFinished(libraryURL);
    co_return record.has_value();
}

QCoro::Task<bool> Page3Reanalysis::reanalyzeTransferredLibrary(QString libraryURL, QStringList, QStringList,
                                                          std::optional<TransferMode>)
{
    if (!m_services.analyzeLibrary)
        co_return false;
    QPointer<Page3Reanalysis> self(this);
    setReanalyzing(libraryURL, true);
    const std::optional<StoredLibraryData> record = co_await m_services.analyzeLibrary(libraryURL);
    if (!self)
        co_return false;
    m_services.page3Snapshots.removeSnapshot(libraryURL);
    m_services.relinkSnapshots.removeSnapshot(libraryURL);
    if (record) {
        m_services.libraryStore.saveLibraryData(libraryURL, *record);
        emit m_services.eventBus.storageUpdated(
            StorageUpdateEvent{libraryURL, *record, StorageUpdateSource::page3Self});
        if (m_library.selectedLibraryURL() == libraryURL)
            m_loadPipeline.loadStoredData(*record, false);
    }
    setReanalyzing(libraryURL, false);
    emit reanalysisFinished(libraryURL);
    co_return record.has_value();
}

} // namespace rc
