#pragma once

#include "core/JsonCoding.h"
#include "model/EventGroup.h"
#include "model/FCPMediaFile.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QUuid>

namespace rc {

// Everything page 3 needs about one library's media that does not depend on
// the filters, built once per library load and stored per library. Fixed
// once built; no equality. All ten members are written and required.
struct Page3PreprocessSnapshot {
    static constexpr qint64 currentVersion = 2;

    QList<FCPMediaFile> flatFiles;
    QList<EventGroup> groupedFiles;
    QHash<QUuid, FCPMediaFile> fileByID;
    QHash<QString, QString> eventPathMap;            // event folder path -> event name
    QHash<QUuid, QString> fileEventNameMap;
    QHash<QUuid, QString> fileVolumeNameMap;
    QHash<QUuid, QString> symlinkDisplayPathMap;
    QHash<QUuid, QString> originalLibraryNameMap;
    qint64 snapshotVersion = currentVersion;
    QDateTime createdAt;

    QJsonValue toJson() const;
    static json::Decoded<Page3PreprocessSnapshot> fromJson(const QJsonValue &value, const QString &path);
};

} // namespace rc
