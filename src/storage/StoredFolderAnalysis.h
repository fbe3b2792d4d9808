#pragma once

#include "core/JsonDecoded.h"
#include "model/FolderAnalysisResult.h"
#include "model/LibrarySnapshotID.h"

#include <QDateTime>
#include <QHash>
#include <QString>

#include <optional>

namespace rc {

// The stored analysis of one media folder against the editor libraries. A
// change is made by building a new record. Any version is read; only the
// current one passes the store's validity test.
struct StoredFolderAnalysis {
    static constexpr qint64 kCurrentVersion = 4;

    qint64 version = kCurrentVersion;
    std::optional<QString> volumeName;
    std::optional<QString> relativePath; // below the volume root, no leading "/"; "/" for the root
    QString folderPath;
    QDateTime folderModificationDate;
    QDateTime storedAt;
    FolderAnalysisResult analysisResult;
    // The library set the analysis saw; absent on records saved in a batch.
    std::optional<LibrarySnapshotID> librarySnapshotID;

    // Names the folder by its own volume. The volume services may ask the
    // file system: not under a store's lock.
    void describeFolder(const QString &folderURL, const QDateTime &modificationDate);

    QJsonValue toJson() const;
    static json::Decoded<StoredFolderAnalysis> fromJson(const QJsonValue &value, const QString &path);
    // The same form without a tree (the large store files); `out` is a
    // default-built record.
    void writeJson(json::StreamWriter &out) const;
    static bool readJson(json::PullReader &in, StoredFolderAnalysis &out);
};

// Stable key (volume key, or the folder's path) to record.
using StoredFolderAnalyses = QHash<QString, StoredFolderAnalysis>;

} // namespace rc
