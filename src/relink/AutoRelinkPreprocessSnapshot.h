#pragma once

#include "core/JsonDecoded.h"
#include "model/FCPMediaFile.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QUuid>

namespace rc {

// One provisional link-status row of a library, as its relink snapshot keeps
// it. Every member is required in JSON.
struct PlaceholderData {
    QString fileID; // upper-case UUID text, also the key of resolvedSizesByFileID
    QString currentTargetPath;
    QString currentVolumeName;
    qint64 resolvedSizeBytes = 0;
    QString cachedRelativePath;
    QString cachedSizeString;

    bool operator==(const PlaceholderData &) const = default;
    QJsonValue toJson() const;
    static json::Decoded<PlaceholderData> fromJson(const QJsonValue &value, const QString &path);
};

// What lets the link-status tab show a library's rows at once, before the
// full analysis of its links has run. A missing or mistyped member makes the
// whole snapshot unreadable; any version is read.
struct AutoRelinkPreprocessSnapshot {
    static constexpr qint64 currentVersion = 1;

    QList<PlaceholderData> placeholders;
    QHash<QString, qint64> resolvedSizesByFileID; // sizes above 0 only
    qint64 snapshotVersion = currentVersion;
    QDateTime createdAt;

    bool operator==(const AutoRelinkPreprocessSnapshot &) const = default;
    QJsonValue toJson() const;
    static json::Decoded<AutoRelinkPreprocessSnapshot> fromJson(const QJsonValue &value, const QString &path);
};

// The light rows of a library as the link-status tab shows them before its
// full rows exist: one placeholder per file, in the given order, with its
// target, volume, size (a size in `sizes` above 0 wins over the file's own),
// folder below the volume (as the full rows name it) and size text. Pure;
// any thread.
AutoRelinkPreprocessSnapshot makePreprocessSnapshot(const QList<FCPMediaFile> &files,
                                                    const QHash<QUuid, qint64> &sizes,
                                                    const QDateTime &now = QDateTime::currentDateTimeUtc());

} // namespace rc
