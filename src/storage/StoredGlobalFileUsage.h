#pragma once

#include "core/JsonDecoded.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QString>

#include <optional>

namespace rc {

// The one record of "global_file_usage_storage.json": which files the
// libraries use and the folder status map derived from it, with the counts
// the snapshot was computed from. Written and read by the usage tracker.
struct StoredGlobalFileUsage {
    static constexpr qint64 currentVersion = 2;

    qint64 version = currentVersion;
    qint64 libraryCount = 0;
    qint64 mediaFolderCount = 0;
    qint64 totalFileCount = 0;
    QSet<QString> usedFilePaths;
    QHash<QString, bool> cachedFolderStatus; // folder path -> usage status
    QDateTime storedAt;                      // written under "cachedAt"
    // A digest of what the snapshot was computed from (the registered
    // folders' trees and the libraries), written beside the counts: equal
    // counts alone do not show that a file was renamed or a library changed.
    // Absent in snapshots written before it existed.
    std::optional<QString> contentHash;

    bool operator==(const StoredGlobalFileUsage &) const = default;

    // Every member is written, empty ones too. Reading refuses a version of 1
    // or less (a missing version counts as 1) with the version message
    // "저장소 버전 불일치: <v> < 2"; any later version is read.
    QJsonValue toJson() const;
    static json::Decoded<StoredGlobalFileUsage> fromJson(const QJsonValue &value, const QString &path);
    // The same form without a tree (a snapshot holds every used path).
    void writeJson(json::StreamWriter &out) const;
    static bool readJson(json::PullReader &in, StoredGlobalFileUsage &out);
};

} // namespace rc
