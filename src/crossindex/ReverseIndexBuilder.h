#pragma once

#include "crossindex/ReverseIndexData.h"
#include "storage/StoredLibraryData.h"

#include <QHash>
#include <QSet>
#include <QString>

namespace rc {

// Turning stored library records into reverse-index content. Pure: reads
// only its arguments and the volume-key cache (never the file system), so it
// runs on any thread.
namespace ReverseIndexBuilder {

// The bundle's name without ".fcpbundle": the last path component of the
// library path with its extension removed.
QString libraryDisplayName(const QString &libraryPath);

// Lower-cased name, U+0000, decimal size; nothing below 1 byte.
std::optional<QString> nameSizeKey(const QString &fileName, qint64 sizeBytes);

// One library's pairs: originals by their path, links by their recorded
// target (links without one add no pair), each also under the volume key the
// cache already holds for that path; plus its name-size pairs.
LibraryContribution contribution(const QString &libraryPath, const StoredLibraryData &record,
                                 bool withReferencePairs = true);

// The name-size keys of one library, or of every library of a dictionary.
QSet<QString> nameSizeKeys(const StoredLibraryData &record);
QSet<QString> nameSizeKeys(const QHash<QString, StoredLibraryData> &libraries);

// The whole index of a dictionary of libraries.
ReverseIndexData build(const QHash<QString, StoredLibraryData> &libraries);

} // namespace ReverseIndexBuilder
} // namespace rc
