#pragma once

// Records that carry registered folders through a rescan and a volume mount.
// Plain values, never stored.

#include "model/CachedMediaFolderStructure.h"
#include "model/MediaFolder.h"

#include <QByteArray>
#include <QString>
#include <QUuid>

namespace rc {

// A folder picked for a rescan by the accessibility refresh: its position in
// the snapshot of the folder list that the refresh works on.
struct ScanTarget {
    qint64 index = 0;
    MediaFolder folder;
    QString volumeKey;
};

// One scanned file handed to duplicate registration.
struct DuplicationCandidate {
    QString path;
    QString name;
    qint64 sizeBytes = 0;
};

// A registered folder found again on a volume that has just been mounted.
struct PreVolumeMatch {
    QUuid folderID;
    CachedMediaFolderStructure cached;
    QString reconstructedURL; // the folder's path on the mounted volume
    QByteArray bookmarkData;  // made for that path
};

// The same folder once its tree has been rebuilt from the stored structure.
struct PreparedMountMatch {
    QUuid folderID;
    QString reconstructedURL;
    QByteArray bookmarkData;
    QList<MediaSubfolder> restoredSubfolders;
    QList<MediaFile> restoredFiles;
    qint64 totalCachedFiles = 0;
};

} // namespace rc
