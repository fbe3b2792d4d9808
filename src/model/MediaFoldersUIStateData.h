#pragma once

#include "core/JsonDecoded.h"

#include <QList>
#include <QStringList>
#include <QUuid>

namespace rc {

// The whole of "media_folders_ui_state.json": only its version is stored
// ({"version":1}); the expansion lists are filled when the record is built
// and dropped by the file.
struct MediaFoldersUIStateData {
    qint64 version = 1;
    QList<QUuid> expandedFolderIDs;
    QStringList expandedSubfolderPaths;

    QJsonValue toJson() const;
    static json::Decoded<MediaFoldersUIStateData> fromJson(const QJsonValue &value, const QString &path);
};

} // namespace rc
