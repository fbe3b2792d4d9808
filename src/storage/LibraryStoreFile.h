#pragma once

// The form of "library_storage.json": one JSON object from library path to
// record. The file of a large installation holds hundreds of megabytes, so
// it is read a chunk at a time and records go straight between bytes and
// values: never a tree of the whole file, nor of one record.

#include "core/JsonDecoded.h"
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

// Decodes the file as it is read from `device`, `chunkSize` bytes at a time,
// the records on several threads (batches of about `chunkSize` bytes).
// Fails as a whole only when the file is not a JSON object (truncated, not
// JSON at all) or cannot be read.
std::expected<LibraryFileContent, json::DecodeError> decodeLibraryFile(QIODevice &device,
                                                                      qint64 chunkSize = 4 * 1024 * 1024);
std::expected<LibraryFileContent, json::DecodeError> decodeLibraryFile(const QByteArray &bytes);

// Compact JSON with the shared encoder's value forms.
std::expected<QByteArray, QString> encodeLibraryFile(const LibraryRecords &records);
// The same text written into `device` as it is made, the records encoded on
// several threads; only a few records' text is held at a time.
std::expected<void, QString> writeLibraryFile(QIODevice &device, const LibraryRecords &records);

// The reference forms, through one JSON tree per record: the readings above
// stream the records straight from and into bytes, and fall back to these
// for any text they do not take whole. Tests hold the two to the same
// results.
std::expected<LibraryFileContent, json::DecodeError> decodeLibraryFileThroughTrees(QIODevice &device);
std::expected<QByteArray, QString> encodeLibraryFileThroughTrees(const LibraryRecords &records);

} // namespace rc
