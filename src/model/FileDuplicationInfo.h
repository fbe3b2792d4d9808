#pragma once

#include "core/JsonDecoded.h"
#include "model/FileIdentity.h"
#include "model/FileLocation.h"

#include <QDateTime>
#include <QList>

namespace rc {

// One identity with every place a file of that identity was seen, in the
// order the places were first recorded. No equality and no id: the
// duplicate tracker keys these by an identity key of its own.
struct FileDuplicationInfo {
    FileIdentity identity;
    QList<FileLocation> locations;
    QDateTime createdAt;
    QDateTime lastUpdated;

    // Replaces the first entry with the same path, in place, or appends.
    void upsertLocation(const FileLocation &location, const QDateTime &now = QDateTime::currentDateTimeUtc());

    QJsonValue toJson() const;
    static json::Decoded<FileDuplicationInfo> fromJson(const QJsonValue &value, const QString &path);
    // The same form without a tree (the duplicate tracker's file); `out` is
    // a default-built record.
    void writeJson(json::StreamWriter &out) const;
    static bool readJson(json::PullReader &in, FileDuplicationInfo &out);
};

} // namespace rc
