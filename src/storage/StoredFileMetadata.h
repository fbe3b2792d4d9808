#pragma once

#include "core/JsonDecoded.h"
#include "model/MediaMetadata.h"

#include <QDateTime>
#include <QString>

#include <optional>
#include <string_view>

namespace rc {

// What the metadata cache remembers about one media file: its extracted
// metadata (or none) with the size and modification date the file had when
// the record was made. `filePath` is the record's key in the cache: the
// file's path with symbolic links resolved, standardized.
struct StoredFileMetadata {
    static constexpr qint64 currentVersion = 1;
    // The member the metadata cache's file scan ranks records by.
    static constexpr std::string_view kModificationDateKey = "modificationDate";

    qint64 version = currentVersion;
    QString filePath;
    qint64 sizeBytes = 0;
    QDateTime modificationDate;
    std::optional<MediaMetadata> metadata; // absent: the record only remembers size and date
    QDateTime storedAt;
    QDateTime lastAccessedAt; // set to the creation time; nothing changes it later

    bool operator==(const StoredFileMetadata &) const = default;

    // Whether the record still describes a file of this size and date. The
    // file keeps dates to the whole second, so dates match when they lie
    // less than 1 s apart; sizes must be equal.
    bool matchesFile(qint64 fileSizeBytes, const QDateTime &fileModificationDate) const;

    // Any "version" is accepted when reading; only the writer fixes it to 1.
    QJsonValue toJson() const;
    static json::Decoded<StoredFileMetadata> fromJson(const QJsonValue &value, const QString &path);
    // The same form without a tree (the large store files); `out` is a
    // default-built record.
    void writeJson(json::StreamWriter &out) const;
    static bool readJson(json::PullReader &in, StoredFileMetadata &out);
};

} // namespace rc
