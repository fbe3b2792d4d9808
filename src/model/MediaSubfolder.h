#pragma once

#include "model/MediaFile.h"

#include <QList>

namespace rc {

// One folder below a registered media folder, with its own tree and the file
// counts cached for that tree. Identified by `id` for the life of the tree;
// no equality of its own. Its stored twin is CachedMediaSubfolder.
//
// The lists are implicitly shared: copying a subfolder (or the folder that
// holds it) copies no file; a change detaches only the lists on its path.
struct MediaSubfolder {
    QUuid id;
    QString url;  // absolute path of the subfolder
    QString name;
    QList<MediaSubfolder> subfolders;
    QList<MediaFile> files;
    std::optional<QDateTime> lastModificationDate;
    std::optional<QDateTime> creationDate;
    // Caches: stale after files or subfolders change, until a recount.
    qint64 cachedTotalFileCount = 0;
    qint64 cachedVideoCount = 0;
    qint64 cachedAudioCount = 0;
    qint64 cachedImageCount = 0;

    // Recounts this subfolder's whole tree, children first.
    void recalculateCachedCounts();
};

} // namespace rc
