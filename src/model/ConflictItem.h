#pragma once

#include "model/FCPMediaFile.h"
#include "model/MediaKind.h"
#include "model/TransferMode.h"

#include <QDateTime>
#include <QString>
#include <QUuid>

#include <optional>

namespace rc {

// A file of the same name already waits in the destination folder of a
// library-to-folder run. Identified by id; only `resolution` changes.
struct ConflictItem {
    QUuid id;                          // the source file's id
    FCPMediaFile sourceFile;
    QString destinationURL;            // destination folder + the source file's name
    qint64 existingFileSize = 0;
    std::optional<QDateTime> existingFileDate;
    qint64 resolvedSourceSize = 0;     // see resolvedSourceSizeOf
    ConflictResolution resolution = ConflictResolution::overwrite;
};

// The size to compare against the existing file: `sizeBytes`, except for a
// link that has not been measured (0 or less) and names a target, where it is
// the target's size when the target can be read (a relative target is taken
// against the link's folder). Reads the file system.
qint64 resolvedSourceSizeOf(const FCPMediaFile &file);

// One row of the conflict sheet, for library transfers and external moves
// alike. Identified by id; only `resolution` changes.
struct ConflictRow {
    QUuid id;
    QString fileName;
    MediaKind mediaType = MediaKind::video;
    qint64 sourceSizeBytes = 0;
    qint64 existingSizeBytes = 0;
    std::optional<QDateTime> existingDate;
    ConflictResolution resolution = ConflictResolution::overwrite;
};

} // namespace rc
