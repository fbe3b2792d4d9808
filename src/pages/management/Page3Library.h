#pragma once

#include "model/EventGroup.h"
#include "model/FCPMediaFile.h"
#include "model/Page3PreprocessSnapshot.h"
#include "storage/StoredLibraryData.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>

#include <optional>

namespace rc {

// The library page 3 shows: the URL chosen, its stored record, whether it
// is loading, and the lists and name maps its load made of the record
// (currentLibraryPath names the library they are of). The load pipeline
// writes them; every other part reads them. GUI thread.
class Page3Library : public QObject
{
    Q_OBJECT
public:
    explicit Page3Library(QObject *parent = nullptr);

    const std::optional<QString> &selectedLibraryURL() const { return m_selectedLibraryURL; }
    const std::optional<StoredLibraryData> &storedData() const { return m_storedData; }
    bool isLoading() const { return m_isLoading; }
    const QList<FCPMediaFile> &flatFiles() const { return m_flatFiles; }
    const QList<EventGroup> &groupedFiles() const { return m_groupedFiles; }
    // The hash of the record's media lists that a page 3 snapshot carries
    // (Page3PreprocessSnapshot::mediaListSignature); the same in every run.
    static qint64 mediaSignature(const StoredLibraryData &record);
    // The record's media information; none without a record.
    std::optional<FCPMediaInfo> mediaInfo() const;

    // Not published.
    const QHash<QUuid, FCPMediaFile> &fileByID() const { return m_fileByID; }
    const QHash<QString, QString> &eventPathMap() const { return m_eventPathMap; }
    const QHash<QUuid, QString> &fileEventNameMap() const { return m_fileEventNameMap; }
    const QHash<QUuid, QString> &fileVolumeNameMap() const { return m_fileVolumeNameMap; }
    const QHash<QUuid, QString> &symlinkDisplayPathMap() const { return m_symlinkDisplayPathMap; }
    const QHash<QUuid, QString> &originalLibraryNameMap() const { return m_originalLibraryNameMap; }
    const std::optional<QString> &currentLibraryPath() const { return m_currentLibraryPath; }

    // Whether the URL changed (and was announced).
    bool setSelectedLibraryURL(std::optional<QString> url);
    // Every record is announced, an equal one too.
    void setStoredData(std::optional<StoredLibraryData> record);
    void setLoading(bool loading);
    // The lists of a load of the library at `libraryPath`: the maps first,
    // then the grouped and the flat list, each announced.
    void setLists(const Page3PreprocessSnapshot &lists, const QString &libraryPath);
    // Empties the maps and the lists (a list announced only when it had
    // rows); currentLibraryPath stays.
    void clearLists();
    void forgetCurrentLibraryPath() { m_currentLibraryPath.reset(); }

signals:
    void selectedLibraryURLChanged();
    void storedDataChanged();
    void isLoadingChanged();
    void flatFilesChanged();
    void groupedFilesChanged();

private:
    std::optional<QString> m_selectedLibraryURL;
    std::optional<StoredLibraryData> m_storedData;
    bool m_isLoading = false;
    QList<FCPMediaFile> m_flatFiles;
    QList<EventGroup> m_groupedFiles;
    QHash<QUuid, FCPMediaFile> m_fileByID;
    QHash<QString, QString> m_eventPathMap;
    QHash<QUuid, QString> m_fileEventNameMap;
    QHash<QUuid, QString> m_fileVolumeNameMap;
    QHash<QUuid, QString> m_symlinkDisplayPathMap;
    QHash<QUuid, QString> m_originalLibraryNameMap;
    std::optional<QString> m_currentLibraryPath;
};

} // namespace rc
