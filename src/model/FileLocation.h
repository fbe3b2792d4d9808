#pragma once

#include "core/JsonDecoded.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace rc {

// One place where a file was seen. Owners of location lists match entries
// by `absolutePath`; whole-record equality is for comparing values.
struct FileLocation {
    QString volumeName;
    QString volumeUUID; // made by fromURL: the volume name again
    QString absolutePath;
    bool isAvailable = false;
    QDateTime lastSeen;
    std::optional<QString> contentFingerprint;

    // The location of `path` as seen now: nothing when its volume has no
    // known name. The path is standardized lexically (links kept); whether
    // the file exists is not looked at.
    static std::optional<FileLocation> fromURL(const QString &path,
                                               const std::optional<QString> &fingerprint = std::nullopt,
                                               const QDateTime &now = QDateTime::currentDateTimeUtc());

    bool operator==(const FileLocation &other) const;

    QJsonValue toJson() const;
    static json::Decoded<FileLocation> fromJson(const QJsonValue &value, const QString &path);
    // The same form without a tree (the large store files); `out` is a
    // default-built record.
    void writeJson(json::StreamWriter &out) const;
    static bool readJson(json::PullReader &in, FileLocation &out);
};

size_t qHash(const FileLocation &location, size_t seed = 0) noexcept;

} // namespace rc
