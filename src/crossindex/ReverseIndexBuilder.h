#pragma once

#include "crossindex/ReverseIndexData.h"
#include "storage/StoredLibraryData.h"

#include <QHash>
#include <QSet>
#include <QString>

namespace rc {

// Turning stored library records into reverse-index content. Reads only its
// arguments, the volume-key cache and the names of the volumes the paths lie
// on (asked once per mount root for the life of the process; no file is
// read), so it runs on any thread.
namespace ReverseIndexBuilder {

// The bundle's name without ".fcpbundle": the last path component of the
// library path with its extension removed.
QString libraryDisplayName(const QString &libraryPath);

// Lower-cased name, U+0000, decimal size; nothing below 1 byte.
std::optional<QString> nameSizeKey(const QString &fileName, qint64 sizeBytes);

// One library's pairs: originals by their path, links by the file their
// target names (a relative target resolved against the link's folder; links
// without one add no pair), all as usage keys (core/UsageKeys.h), each also
// under its volume key: the one the cache holds, else computed from the
// path's text (one volume-name lookup per mount root, nothing cached). A
// folder analysed from the index finds a file on another mount point of its
// volume only by that key, so none may be missing when the index is read.
// Plus its name-size pairs. Without the volume keys (`withVolumeKeys`
// false, for adopting a saved index, whose stable-key dictionary holds
// them): no volume key looked up, no volume-key pair.
LibraryContribution contribution(const QString &libraryPath, const StoredLibraryData &record,
                                 bool withVolumeKeys = true);

// The name-size keys of one library.
QSet<QString> nameSizeKeys(const StoredLibraryData &record);

// The whole index of a dictionary of libraries.
ReverseIndexData build(const QHash<QString, StoredLibraryData> &libraries);

} // namespace ReverseIndexBuilder
} // namespace rc
