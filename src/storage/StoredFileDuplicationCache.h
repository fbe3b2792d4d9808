#pragma once

#include "core/JsonDecoded.h"
#include "model/CompactDuplicationRecord.h"
#include "model/FileDuplicationInfo.h"

#include <QDateTime>
#include <QHash>
#include <QIODevice>
#include <QList>
#include <QString>

#include <functional>
#include <optional>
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

    // The file read straight from its text, without a tree: nothing when the
    // text is not strict JSON of this form or a record in it does not decode
    // (fromJson of the parsed text then decides, record by record).
    static std::optional<StoredFileDuplicationCache> readWhole(QByteArrayView text);

    // The same JSON as toJson() gives, put into `device` record by record as
    // it is made, through a buffer of about `bufferSize` bytes: no tree and
    // no text of the whole file. The records go in the dictionary's own
    // order (the file's key order is not fixed; readers take any).
    std::expected<void, json::EncodeError> writeFile(QIODevice &device, qsizetype bufferSize = 4 * 1024 * 1024) const;
};

// The same file with its records held packed, as the duplicate tracker holds
// them: read and written record by record, so that neither a tree nor the
// unpacked records of the whole file are ever held.
struct CompactFileDuplicationCache {
    qint64 version = StoredFileDuplicationCache::currentVersion;
    QHash<QString, CompactDuplicationRecord> duplications;
    QDateTime storedAt;

    // As StoredFileDuplicationCache::readWhole; `readUpTo` hears, every few
    // thousand records, up to which offset the text has been read, so that
    // a caller can let that part go.
    static std::optional<CompactFileDuplicationCache> readWhole(QByteArrayView text,
                                                                const std::function<void(qsizetype)> &readUpTo = {});
    std::expected<void, json::EncodeError> writeFile(QIODevice &device, qsizetype bufferSize = 4 * 1024 * 1024) const;
};

} // namespace rc
