#pragma once

// How a registered folder's volume is classified for the scan limits and the
// rescan check. Both ask the file system (through the platform's volume
// provider, which reads the mount table) and may block while it answers: call
// them on a worker.

#include <QString>

namespace rc {

struct VolumeMetadata {
    bool isLocal = true;
    // "__internal__" outside the volumes folder; the volume's name on a local
    // volume; "__nas_host_" and the serving host for a network volume whose
    // host is known (all shares of one host share the key), else its name.
    QString volumeKey = QStringLiteral("__internal__");
};

VolumeMetadata computeVolumeMetadata(const QString &folderPath);

// 3.0 for the FAT family (ExFAT, FAT32, MS-DOS), whose folder dates the
// rescan check does not trust; 1.0 for every other format, and when the
// format cannot be read.
double fileSystemWeight(const QString &folderPath);

} // namespace rc
