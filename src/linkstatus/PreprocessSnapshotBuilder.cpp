#include "linkstatus/PreprocessSnapshotBuilder.h"

#include "core/PathNormalizer.h"
#include "linkstatus/LinkStatusPaths.h"
#include "model/FileSizeFormat.h"
#include "model/VolumeNames.h"

namespace rc {

AutoRelinkPreprocessSnapshot buildPreprocessSnapshot(const QList<FCPMediaFile> &files, const QHash<QUuid, qint64> &sizes,
                                                     const QDateTime &now)
{
    AutoRelinkPreprocessSnapshot snapshot;
    snapshot.snapshotVersion = AutoRelinkPreprocessSnapshot::currentVersion;
    snapshot.createdAt = now;
    snapshot.placeholders.reserve(files.size());
    for (const FCPMediaFile &file : files) {
        PlaceholderData row;
        row.fileID = file.id.toString(QUuid::WithoutBraces).toUpper();
        row.currentTargetPath = absoluteLinkDestination(file.symlinkTarget.value_or(QString()), file.url);
        if (!row.currentTargetPath.isEmpty()) {
            row.currentVolumeName = volumeNameFromPath(row.currentTargetPath);
            row.cachedRelativePath = relativeFolderPath(row.currentTargetPath);
        }
        const qint64 mapped = sizes.value(file.id, 0);
        const qint64 size = mapped >= 1 ? mapped : (file.sizeBytes > 0 ? file.sizeBytes : 0);
        if (size > 0) {
            row.resolvedSizeBytes = size;
            row.cachedSizeString = formatFileSize(size);
            snapshot.resolvedSizesByFileID.insert(row.fileID, size);
        }
        snapshot.placeholders.append(row);
    }
    return snapshot;
}

} // namespace rc
