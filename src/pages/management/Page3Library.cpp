#include "pages/management/Page3Library.h"

#include "core/PublishedField.h"

namespace rc {

Page3Library::Page3Library(QObject *parent) : QObject(parent) {}

qint64 Page3Library::mediaSignature(const StoredLibraryData &record)
{
    return Page3PreprocessSnapshot::mediaListSignature(record.originalFiles.value_or(QList<FCPMediaFile>()),
                                                      record.symbolicLinkFiles.value_or(QList<FCPMediaFile>()));
}

std::optional<FCPMediaInfo> Page3Library::mediaInfo() const
{
    if (!m_storedData)
        return std::nullopt;
    return m_storedData->info.mediaInfo;
}

bool Page3Library::setSelectedLibraryURL(std::optional<QString> url)
{
    return publishIfChanged(this, m_selectedLibraryURL, std::move(url), &Page3Library::selectedLibraryURLChanged);
}

void Page3Library::setStoredData(std::optional<StoredLibraryData> record)
{
    publish(this, m_storedData, std::move(record), &Page3Library::storedDataChanged);
}

void Page3Library::setLoading(bool loading)
{
    publishIfChanged(this, m_isLoading, loading, &Page3Library::isLoadingChanged);
}

void Page3Library::setLists(const Page3PreprocessSnapshot &lists, const QString &libraryPath)
{
    m_eventPathMap = lists.eventPathMap;
    m_fileEventNameMap = lists.fileEventNameMap;
    m_fileVolumeNameMap = lists.fileVolumeNameMap;
    m_symlinkDisplayPathMap = lists.symlinkDisplayPathMap;
    m_originalLibraryNameMap = lists.originalLibraryNameMap;
    m_fileByID = lists.fileByID;
    m_currentLibraryPath = libraryPath;
    publish(this, m_groupedFiles, lists.groupedFiles, &Page3Library::groupedFilesChanged);
    publish(this, m_flatFiles, lists.flatFiles, &Page3Library::flatFilesChanged);
}

void Page3Library::clearLists()
{
    m_eventPathMap.clear();
    m_fileEventNameMap.clear();
    m_fileVolumeNameMap.clear();
    m_symlinkDisplayPathMap.clear();
    m_originalLibraryNameMap.clear();
    m_fileByID.clear();
    if (!m_flatFiles.isEmpty())
        publish(this, m_flatFiles, QList<FCPMediaFile>(), &Page3Library::flatFilesChanged);
    if (!m_groupedFiles.isEmpty())
        publish(this, m_groupedFiles, QList<EventGroup>(), &Page3Library::groupedFilesChanged);
}

} // namespace rc
