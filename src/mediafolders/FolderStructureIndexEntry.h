#pragma once

#include "core/JsonDecoded.h"

#include <QDateTime>
#include <QUuid>

#include <optional>

namespace rc {

struct CachedMediaFolderStructure;

// One stored folder structure as "folder_structure_index.json" lists it.
// Only `folderId` is read back (it names the files a load reads); the rest
// describes the structure for whoever inspects the file.
struct FolderStructureIndexEntry {
    QUuid folderId;
    qint64 fileCount = 0; // the folder's own top-level files, not its subfolders'
    QDateTime lastScanDate;
    std::optional<qint64> rootItemCount;

    static FolderStructureIndexEntry of(const QUuid &folderId, const CachedMediaFolderStructure &structure);

    QJsonValue toJson() const;
    static json::Decoded<FolderStructureIndexEntry> fromJson(const QJsonValue &value, const QString &path);
};

} // namespace rc
