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

// Where a contribution's volume keys come from: only the cache (the
// start-up build, whose missing keys are completed afterwards for the whole
// index), or also computed for paths the cache has not seen (one library's
// update: a folder analysis may look the file up by its key at once).
enum class VolumeKeys { cachedOnly, computed };

// One library's pairs: originals by their path, links by the file their
// target names (a relative target resolved against the link's folder; links
// without one add no pair), all as usage keys (core/UsageKeys.h), each also
// under its volume key; plus its name-size pairs.
LibraryContribution contribution(const QString &libraryPath, const StoredLibraryData &record,
                                 bool withReferencePairs = true, VolumeKeys volumeKeys = VolumeKeys::cachedOnly);

// The name-size keys of one library, or of every library of a dictionary.
QSet<QString> nameSizeKeys(const StoredLibraryData &record);
QSet<QString> nameSizeKeys(const QHash<QString, StoredLibraryData> &libraries);

// The whole index of a dictionary of libraries.
ReverseIndexData build(const QHash<QString, StoredLibraryData> &libraries);

} // namespace ReverseIndexBuilder
} // namespace rc
