#pragma once

// The form of "library_storage.json": one JSON object from library path to
// record. The file of a large installation holds hundreds of megabytes, so
// it is read and written record by record: the JSON tree of one record is
// alive at a time, never a tree of the whole file.

#include "core/JsonCoding.h"
#include "storage/StoredLibraryData.h"

#include <QByteArray>
#include <QHash>
#include <QIODevice>
#include <QList>
#include <QString>

#include <expected>

namespace rc {

using LibraryRecords = QHash<QString, StoredLibraryData>;

struct LibraryFileContent {
    LibraryRecords records;
    // Records that did not decode, each with the path (its key) in the error.
    // The records are independent: one bad record costs itself alone.
    QList<json::DecodeError> skipped;
};

// Decodes the file as it is read from `device`. Fails as a whole only when
// the file is not a JSON object (truncated, not JSON at all) or cannot be read.
std::expected<LibraryFileContent, json::DecodeError> decodeLibraryFile(QIODevice &device);
std::expected<LibraryFileContent, json::DecodeError> decodeLibraryFile(const QByteArray &bytes);

// Compact JSON with the shared encoder's value forms.
std::expected<QByteArray, QString> encodeLibraryFile(const LibraryRecords &records);

} // namespace rc
