#pragma once

// The rules every analysis of folder files against library media shares:
// the reuse key, the library's display name, file attributes, and the volume
// keys of many paths resolved with one volume-name lookup per mount root.

#include "core/RealFolderPaths.h"
#include "storage/StoredLibraryData.h"

#include <QDateTime>
#include <QUuid>
#include <QHash>
#include <QSet>
#include <QString>

#include <optional>

namespace rc {

// Library path -> its stored record.
using LibraryRecords = QHash<QString, StoredLibraryData>;

// The lower-cased name, U+0000 and the byte size in decimal: a file that no
// library uses but whose key a library file has could stand in for it.
// Empty for sizes below 1 byte, which never make a key.
QString reuseKey(const QString &fileName, qint64 sizeBytes);

// The library's name as shown: the bundle's last path component without its
// extension ("/Volumes/A/Trip.fcpbundle" is "Trip").
QString libraryDisplayName(const QString &libraryPath);

// The item's modification date and size, read without following a final
// link; nothing when its attributes cannot be read.
std::optional<QDateTime> fileModificationDate(const QString &path);
std::optional<qint64> fileSize(const QString &path);

// Library media inside a bundle are matched by their exact path only.
bool isInsideBundlePath(const QString &path);

// Volume keys as makeVolumeKey makes them, for many paths: each mount root's
// volume name is asked once per resolver, so a million library paths cost a
// million text operations and a handful of name lookups. Not thread-safe;
// one per task.
class VolumeKeyResolver
{
public:
    VolumeKeyResolver();
    std::optional<QString> key(const QString &path);
    // `path` through the real folder when a link stands on its folder's way
    // (RealFolderPaths).
    std::optional<QString> realPath(const QString &path) { return m_realFolders.realPath(path); }

private:
    QString m_volumesPrefix; // the volumes folder and "/", asked once
    QHash<QString, std::optional<QString>> m_nameByRoot;
    RealFolderPaths m_realFolders;
};

// A fresh random id for a match record. From the process's seeded generator,
// not the system's: a batch makes hundreds of thousands of them.
QUuid newMatchId();

// Whether two dates name the same second. Stored dates keep whole seconds,
// so a date read from disk and the same date read back from a store agree
// only at that precision.
bool sameSecond(const QDateTime &a, const QDateTime &b);

} // namespace rc
