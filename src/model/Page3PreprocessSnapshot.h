#pragma once

#include "core/JsonDecoded.h"
#include "model/EventGroup.h"
#include "model/FCPMediaFile.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace rc {

// Everything page 3 needs about one library's media that does not depend on
// the filters, built once per library load and stored per library. Fixed
// once built; no equality. The first ten members are written and required;
// the media signature is optional (snapshots written before it existed).
struct Page3PreprocessSnapshot {
    static constexpr qint64 currentVersion = 2;

    QList<FCPMediaFile> flatFiles;
    QList<EventGroup> groupedFiles;
    QHash<QUuid, FCPMediaFile> fileByID;
    QHash<QString, QString> eventPathMap;            // event folder path -> event name
    QHash<QUuid, QString> fileEventNameMap;
    QHash<QUuid, QString> fileVolumeNameMap;
    QHash<QUuid, QString> symlinkDisplayPathMap;
    QHash<QUuid, QString> originalLibraryNameMap;
    qint64 snapshotVersion = currentVersion;
    QDateTime createdAt;
    // mediaListSignature of the lists the snapshot was built from: a
    // snapshot is shown for a record only when the record's lists still
    // give this value. Absent: it matches no record.
    std::optional<qint64> mediaSignature;

    // A hash of the media lists of a library record that stays the same from
    // run to run: the counts, then per original its id, path and size, then
    // per link its id, path, target (or its absence) and size. Any thread.
    static qint64 mediaListSignature(const QList<FCPMediaFile> &originalFiles, const QList<FCPMediaFile> &linkFiles);

    QJsonValue toJson() const;
    static json::Decoded<Page3PreprocessSnapshot> fromJson(const QJsonValue &value, const QString &path);
    // The same form without a tree (the snapshot file runs to 100 MB; the
    // tree read goes at 17 MB/s); `out` is a default-built record.
    void writeJson(json::StreamWriter &out) const;
    static bool readJson(json::PullReader &in, Page3PreprocessSnapshot &out);
};

} // namespace rc
