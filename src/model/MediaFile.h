#pragma once

#include "model/MediaKind.h"

#include <QDateTime>
#include <QString>
#include <QUuid>

#include <optional>

namespace rc {

// One media file found in a registered media folder or below it. Fixed once
// made: a changed file is replaced by a new value. Identified by `id` for the
// life of the tree that holds it (ids are made afresh whenever a tree is
// built); no equality of its own. Its stored twin is CachedMediaFile.
struct MediaFile {
    QUuid id;
    QString url;          // absolute path of the file
    QString name;
    QString size;         // size text as shown
    qint64 sizeBytes = 0;
    MediaKind mediaType = MediaKind::video;
    // Beside the kind, in the room the alignment leaves after it: a scan
    // keeps one record per file, hundreds of thousands of them.
    bool isUsed = false;  // used by at least one library
    QString relativePath; // path below the registered folder (set by the scanner)
    std::optional<QDateTime> creationDate;
    std::optional<QDateTime> modificationDate;
};

} // namespace rc

// Every member moves by its bytes (Qt's shared texts, plain values and
// std::optional of them), so a scanned level's growing list of files is
// reallocated rather than moved one record at a time.
Q_DECLARE_TYPEINFO(rc::MediaFile, Q_RELOCATABLE_TYPE);
