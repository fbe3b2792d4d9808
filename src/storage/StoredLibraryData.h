#pragma once

#include "core/JsonDecoded.h"
#include "model/FCPLibraryInfo.h"
#include "model/FCPMediaFile.h"
#include "model/FileLocation.h"
#include "model/NLEType.h"
#include "storage/FileExistenceState.h"
#include "storage/LinkResolutionSummary.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace rc {

// The cached analysis of one editor library, as the library store keeps it.
// Writers build whole records; the store never edits one. No equality.
//
// The link fields (symbolicLinkFiles .. unmountedVolumeNames) come from one
// resolution of the library's links; link identifiers are the upper-case
// UUID text of the link's FCPMediaFile id.
struct StoredLibraryData {
    static constexpr qint64 kCurrentVersion = 9;
    // Older records fail as a whole; newer ones are read as they are.
    static constexpr qint64 kOldestReadableVersion = 3;

    qint64 version = kCurrentVersion;
    FCPLibraryInfo info;
    QDateTime libraryModificationDate;
    QDateTime storedAt; // "cachedAt" in the file
    std::optional<QList<FCPMediaFile>> originalFiles;
    std::optional<QList<FCPMediaFile>> symbolicLinkFiles;
    std::optional<qint64> validSymlinkCount;
    std::optional<LinkResolutionSummary> resolutionSummary;
    std::optional<QSet<QString>> brokenSymlinkIds;
    std::optional<QSet<QString>> unmountedVolumeSymlinkIds;
    std::optional<QHash<QString, QString>> unmountedVolumeNames;
    std::optional<QHash<QString, QList<FileLocation>>> locationsByFileId;
    std::optional<QHash<QString, QString>> originalFingerprintByFileId;
    std::optional<QHash<QString, FileExistenceState>> fileExistenceMap;
    std::optional<qint64> enrichmentVersion;
    NLEType nleType = NLEType::finalCutPro;

    QJsonValue toJson() const;
    static json::Decoded<StoredLibraryData> fromJson(const QJsonValue &value, const QString &path);
    // The same form without a tree (the large store files); `out` is a
    // default-built record.
    void writeJson(json::StreamWriter &out) const;
    static bool readJson(json::PullReader &in, StoredLibraryData &out);
};

} // namespace rc
