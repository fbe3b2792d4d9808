#pragma once

// A library's record as the library store's file on the disk holds it now,
// read past the store: what a kill at this moment would leave.

#include "storage/StoredLibraryData.h"
#include "storage/FCPLibraryStorageManager.h"
#include "storage/StorageFacade.h"

#include <QFile>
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

} // namespace rc::test
