#pragma once

#include "core/JsonCoding.h"
#include "model/FileDuplicationInfo.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

#include <utility>

namespace rc {

// The whole content of "file_duplication_cache.json": every known file
// identity with the places a file of that identity was seen. Written and read
// by the duplication tracker.
//
// Keys are duplication identity keys: the file name without the editor's copy
// suffix, lower-cased, "_", the size in decimal. Older files also hold keys
// made without removing the suffix; they are kept as they are (the tracker
// reads both forms).
struct StoredFileDuplicationCache {
    static constexpr qint64 currentVersion = 2;

    qint64 version = currentVersion;
    QHash<QString, FileDuplicationInfo> duplications;
    QDateTime storedAt;

    QJsonValue toJson() const;

    // Any version is read. "version", "duplications" and "storedAt" fail the
    // whole decode; the entries are independent, so one that does not decode
    // costs that entry alone: it is logged and listed in `skipped`.
    static json::Decoded<StoredFileDuplicationCache> fromJson(
        const QJsonValue &value, const QString &path,
        QList<std::pair<QString, json::DecodeError>> *skipped = nullptr);
};

} // namespace rc
