#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace rc {

// One media file of one registered media folder, as the media sync writes it
// into cross_media_asset. Its row id is derived from the folder path and
// absPath whenever it is needed (mediaAssetRowID).
struct MediaAssetInput {
    QString absPath;
    QString relativePathFromRoot;
    std::optional<QString> volumeName;
    std::optional<QString> stableKey;
    QString fileName;
    qint64 sizeBytes = 0;
    std::optional<QDateTime> modDate;
    QString mediaType;
};

// SHA-256 of "<folder path>|<absPath>" as 64 lower-case hex digits: the same
// file under two nested registered folders has two rows.
QString mediaAssetRowID(const QString &folderPath, const QString &absPath);

} // namespace rc
