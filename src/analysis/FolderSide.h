#pragma once

#include "analysis/MatchRules.h"
#include "model/FCPMediaFile.h"
#include "model/MediaFile.h"

#include <QHash>
#include <QMultiHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace rc {

// The folder side of a match: the folder files' paths and their volume keys.
// Paths are looked up by their canonical (NFC) text, so that a library
// written on a Mac (NFD names) still finds the file.
struct FolderSide {
    QHash<QString, QString> pathByCanonical; // canonical path -> folder path
    QHash<QString, QString> keyToPath;       // volume key -> folder path (one of them)
    // Byte size -> the lower-cased canonical names of folder files of that size: a
    // library file is tested for reuse by its size first, which rarely hits,
    // instead of building a million reuse keys.
    QMultiHash<qint64, QString> namesBySize;

    static FolderSide make(const QStringList &paths, const QHash<QString, QString> &keysByPath);
    // With the folder files' sizes, for the reuse test.
    void addReuseCandidates(const QList<MediaFile> &files);
    std::optional<QString> folderPath(const QString &libraryPath) const;
    // The folder file a library original names: by its path, then, outside
    // a bundle, by its volume key (another mount point of its volume).
    std::optional<QString> originalFolderPath(const FCPMediaFile &original, VolumeKeyResolver &keys) const;
    // The folder file a link's target names (a relative target resolved
    // against the link's folder, as the link resolution does): by its path,
    // then by its volume key. Nothing for a link without a target.
    std::optional<QString> linkFolderPath(const FCPMediaFile &link, VolumeKeyResolver &keys) const;
    // The reuse key of a library file when a folder file shares it.
    std::optional<QString> sharedReuseKey(const QString &libraryFileName, qint64 sizeBytes) const;
};

// The reuse keys that library files (originals and links) share with the
// folder files `side` was given as reuse candidates: only these can make a
// folder file reusable, and testing each library file by size first costs far
// less than keying every library file.
QSet<QString> sharedReuseKeys(const LibraryRecords &libraries, const FolderSide &side);

} // namespace rc
