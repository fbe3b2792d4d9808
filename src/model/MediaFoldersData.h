#pragma once

#include "model/MediaFolder.h"

#include <QList>
#include <QStringList>

namespace rc {

// The whole of "media_folders.json": the registered folders in the
// registry's order. The expansion lists ride along when the registry builds
// the record but are not part of the file; a record read back has them empty.
struct MediaFoldersData {
    qint64 version = 1;
    QList<MediaFolder> folders;
    QList<QUuid> expandedFolderIDs;
    QStringList expandedSubfolderPaths;

    QJsonValue toJson() const;
    // Strict: one folder that fails to read fails the whole file.
    static json::Decoded<MediaFoldersData> fromJson(const QJsonValue &value, const QString &path);
    // Entry by entry: a folder that fails to read costs that folder alone and
    // lands in `skipped` for the caller's log; the file still fails when its
    // own members ("version", the "folders" array) are missing or mistyped.
    static json::Decoded<MediaFoldersData> fromJsonEachEntry(const QJsonValue &value, const QString &path,
                                                             QList<json::DecodeError> *skipped = nullptr);
};

} // namespace rc
