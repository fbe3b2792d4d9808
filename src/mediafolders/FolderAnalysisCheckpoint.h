#pragma once

#include "core/JsonDecoded.h"
#include "model/FolderLoadState.h"

#include <QDateTime>
#include <QUuid>

namespace rc {

struct MediaFolder;

// Where one registered folder's scan and analysis stood, so that a restart
// shows the folder there and resumes what was unfinished. One per folder in
// "media_folder_analysis_checkpoint.json" (a bare array). Every member is
// required: the file is read whole or not at all.
struct FolderAnalysisCheckpoint {
    QUuid folderId;
    FolderLoadState loadState = FolderLoadState::registered;
    double loadingProgress = 0.0;
    qint64 scannedFileCount = 0;
    qint64 estimatedFileCount = 0;
    QDateTime updatedAt;

    static FolderAnalysisCheckpoint of(const MediaFolder &folder, const QDateTime &now);

    QJsonValue toJson() const;
    static json::Decoded<FolderAnalysisCheckpoint> fromJson(const QJsonValue &value, const QString &path);
};

} // namespace rc
