#pragma once

// A library's record as the library store's file on the disk holds it now,
// read past the store: what a kill at this moment would leave; and the file
// as an earlier run left it, for a store made after it to read.

#include "storage/StoredLibraryData.h"
#include "storage/FCPLibraryStorageManager.h"
#include "storage/LibraryStoreFile.h"
#include "storage/StorageFacade.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <optional>

namespace rc::test {

inline std::optional<StoredLibraryData> libraryRecordOnDisk(const QString &library)
{
    QFile file(storageFileURL(QString::fromLatin1(FCPLibraryStorageManager::kStorageFileName)));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QJsonObject records = QJsonDocument::fromJson(file.readAll()).object();
    auto record = StoredLibraryData::fromJson(records.value(library), library);
    return record ? std::optional<StoredLibraryData>(std::move(*record)) : std::nullopt;
}

// A record of `library` with these links, whole enough for the store's file
// to give it back.
inline StoredLibraryData storableRecord(const QString &library, const QList<FCPMediaFile> &links = {})
{
    StoredLibraryData record;
    record.info.url = library;
    record.libraryModificationDate = record.storedAt = QDateTime(QDate(2025, 1, 2), QTime(3, 4), Qt::UTC);
    record.symbolicLinkFiles = links;
    return record;
}

// The store's file holding `records` and, under each of `unreadable`, an
// entry this version cannot decode (a record of a library that is lost to
// the store when it reads the file).
inline bool writeLibraryStoreFile(const LibraryRecords &records, const QStringList &unreadable = {})
{
    const auto encoded = encodeLibraryFile(records);
    if (!encoded)
        return false;
    QJsonObject entries = QJsonDocument::fromJson(*encoded).object();
    for (const QString &key : unreadable)
        entries.insert(key, 7);
    const QString path = storageFileURL(QString::fromLatin1(FCPLibraryStorageManager::kStorageFileName));
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(QJsonDocument(entries).toJson()) >= 0;
}

} // namespace rc::test
