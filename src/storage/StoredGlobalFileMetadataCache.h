#pragma once

#include "core/JsonDecoded.h"
#include "storage/StoredFileMetadata.h"

#include <QDateTime>
#include <QHash>
#include <QIODevice>
#include <QList>
#include <QString>

#include <expected>
#include <utility>

namespace rc {

// The whole content of "global_file_metadata_cache.json": every record under
// its key, the format version and the time of writing.
struct StoredGlobalFileMetadataCache {
    static constexpr qint64 currentVersion = 1;

    qint64 version = currentVersion;
    QHash<QString, StoredFileMetadata> files;
    QDateTime storedAt;

    // What a decode left behind: the records the file held (those that
    // decoded, or, when only the newest were kept, those with a readable
    // date) and each record that was skipped, with its key.
    struct DecodeReport {
        qsizetype recordsInFile = 0;
        QList<std::pair<QString, json::DecodeError>> skipped;
    };

    QJsonValue toJson() const;

    // The records are independent: one that does not decode costs itself
    // alone and is listed in `report`. "version", "files" and "storedAt" are
    // the file's own members and fail the whole decode. Any version is read.
    static json::Decoded<StoredGlobalFileMetadataCache> fromJson(const QJsonValue &value, const QString &path,
                                                                 DecodeReport *report = nullptr);

    // The file decoded the same way, keeping only the `keepNewest` records
    // with the newest modification dates (all of them when `keepNewest` is
    // negative). The text is read once, in chunks of `chunkSize` bytes, for
    // each record's place and date; it is neither kept nor built into a tree,
    // and only the records kept are read again and decoded in full (the
    // device must be seekable). A record that cannot be ranked (no readable
    // date) or does not decode is skipped; text that is not one JSON object
    // fails the whole decode.
    static json::Decoded<StoredGlobalFileMetadataCache> decodeFile(QIODevice &device, qsizetype keepNewest,
                                                                   DecodeReport *report = nullptr,
                                                                   qsizetype chunkSize = 1 << 20);
    static json::Decoded<StoredGlobalFileMetadataCache> decodeFile(const QByteArray &bytes, qsizetype keepNewest,
                                                                   DecodeReport *report = nullptr);

    // The file's bytes (compact JSON), written record by record without a
    // tree; writeFile() puts the same text into `device` as it is made,
    // through a buffer of about `bufferSize` bytes.
    std::expected<QByteArray, json::EncodeError> encodeFile() const;
    std::expected<void, json::EncodeError> writeFile(QIODevice &device, qsizetype bufferSize = 4 * 1024 * 1024) const;
};

} // namespace rc
